# What the release build of the Linux program installs, laid out as Debian wants it, and
# the Debian package that cpack makes of it (cpack -G DEB in the build folder): the
# program, the manual page compressed, and in share/doc/pelnocfg the copyright in the
# machine-readable format and the changelog (changelog.gz: the package is native, its
# version is the project's own). The package's dependencies are what
# dpkg-shlibdeps finds the program needs.
set(PELNOCFG_CONTACT "pelnocfg maintainers <maintainers@users.noreply.c-seed-b2336766.example>")
set(PELNOCFG_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/debian)

file(STRINGS ${PELNOCFG_PACKAGING}/changelog PELNOCFG_CHANGELOG_TOP LIMIT_COUNT 1)
string(FIND "${PELNOCFG_CHANGELOG_TOP}" "pelnocfg (${PROJECT_VERSION}) " PELNOCFG_CHANGELOG_AT)
if(NOT PELNOCFG_CHANGELOG_AT EQUAL 0)
  message(FATAL_ERROR "packaging/debian/changelog must start with the entry of version ${PROJECT_VERSION}")
endif()

# gzip -n: no name and no time in the header, so the same text gives the same bytes.
set(PELNOCFG_GZIPPED ${CMAKE_BINARY_DIR}/pelnocfg.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${PELNOCFG_GZIPPED}
  COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/pelnocfg.1 > ${CMAKE_BINARY_DIR}/pelnocfg.1.gz
  COMMAND gzip -9n -c ${PELNOCFG_PACKAGING}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/pelnocfg.1 ${PELNOCFG_PACKAGING}/changelog)
add_custom_target(pelnocfg_package_files ALL DEPENDS ${PELNOCFG_GZIPPED})

# The compiler's name and version in the program tell its user nothing.
add_custom_command(TARGET pelnocfg POST_BUILD COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:pelnocfg>)

install(FILES ${CMAKE_BINARY_DIR}/pelnocfg.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PELNOCFG_PACKAGING}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelnocfg)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelnocfg)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PELNOCFG_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen editor of the settings file of Pelno")
# The summary is the synopsis line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "pelnocfg edits pelno.ini, the settings file of Pelno, a program on a
handheld device with a direction pad, eight buttons and a touch pad. It
creates, renames and deletes the file's profiles and edits each of them on
one screen: the PC key each button of the device sends (set by pressing the
key itself), how the touch pad acts as a mouse, and how Pelno scales and
updates its screen picture.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

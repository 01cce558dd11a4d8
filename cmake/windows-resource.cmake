# pelnocfg.exe's version resource and application manifest (run as the invoker, made for
# Windows 10 and later), from the project's version: 1.05 is 1.5.0.0 in the resource's
# numbers. The linker leaves the time out of the PE header, so a build is the same bytes
# every time.
enable_language(RC)
math(EXPR PELNOCFG_VERSION_MINOR_NUMBER "${PROJECT_VERSION_MINOR}")
set(PELNOCFG_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PELNOCFG_VERSION_MINOR_NUMBER},0,0")
set(PELNOCFG_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PELNOCFG_VERSION_MINOR_NUMBER}.0.0")
set(PELNOCFG_MANIFEST ${CMAKE_BINARY_DIR}/pelnocfg.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/pelnocfg.exe.manifest.in ${PELNOCFG_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/pelnocfg.rc.in ${CMAKE_BINARY_DIR}/pelnocfg.rc @ONLY)
target_sources(pelnocfg PRIVATE ${CMAKE_BINARY_DIR}/pelnocfg.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/pelnocfg.rc PROPERTIES OBJECT_DEPENDS ${PELNOCFG_MANIFEST})
target_link_options(pelnocfg PRIVATE -Wl,--no-insert-timestamp $<$<BOOL:${PELNOCFG_RELEASE}>:-s>)

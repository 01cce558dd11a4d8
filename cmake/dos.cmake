# The DOS program, PELNOCFG.COM: the shared code, the portable platform parts and the DOS
# backend, linked at 0x100 by com.ld and turned into a flat binary of at most 64 KB.
set(DOS_SCRIPT ${CMAKE_SOURCE_DIR}/src/platform/dos/com.ld)
set(CMAKE_CXX_LINK_EXECUTABLE
    "${PELNOCFG_DOS_LLD} --no-check-sections --gc-sections -T ${DOS_SCRIPT} <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

file(GLOB DOS_SOURCES CONFIGURE_DEPENDS src/app/*.cpp src/config/*.cpp src/ui/*.cpp src/platform/common/*.cpp
     src/platform/dos/*.cpp)

function(dos_program name)
  add_executable(${name}.elf ${ARGN})
  target_include_directories(${name}.elf PRIVATE src)
  # Arguments in registers: a call costs a third of the instructions it costs on the stack,
  # and the hot paths of the load and the save are made of small calls.
  target_compile_options(${name}.elf PRIVATE -Os -mregparm=3 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion $<$<BOOL:${PELNOCFG_WERROR}>:-Werror>)
  # The shared code's short comparisons and searches use the 386's string instructions.
  target_compile_definitions(${name}.elf PRIVATE PELNOCFG_STRING_INSTRUCTIONS)
  set_target_properties(${name}.elf PROPERTIES LINK_DEPENDS ${DOS_SCRIPT})
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${name}.COM
    COMMAND ${PELNOCFG_DOS_OBJCOPY} -O binary $<TARGET_FILE:${name}.elf> ${CMAKE_BINARY_DIR}/${name}.COM
    COMMAND ${CMAKE_COMMAND} -DFILE=${CMAKE_BINARY_DIR}/${name}.COM -P ${CMAKE_SOURCE_DIR}/cmake/check-com-size.cmake
    DEPENDS ${name}.elf
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${CMAKE_BINARY_DIR}/${name}.COM)
endfunction()

dos_program(PELNOCFG ${DOS_SOURCES})
# The timing tool of the benchmarks: the configuration code and the platform's common and
# DOS parts, as in PELNOCFG.COM, driven by bench/dos_timing.cpp in place of the program's
# run (the linker drops the screens and keys it does not reach).
file(GLOB DOS_TIMING_SOURCES CONFIGURE_DEPENDS src/config/*.cpp src/platform/common/*.cpp src/platform/dos/*.cpp)
list(APPEND DOS_TIMING_SOURCES bench/dos_timing.cpp)
dos_program(PELBENCH ${DOS_TIMING_SOURCES})
# The tool counts the blocks the allocator's searches look at; the program does not.
target_compile_definitions(PELBENCH.elf PRIVATE PELNOCFG_COUNT_HEAP_VISITS)
# The end-to-end tests learn the emulator's glyphs from this one; with the others they
# set the video mode, look at the mode and vectors a run leaves, and answer as a DOS
# that DOSBox is not.
dos_program(GLYPHS tests/dos/glyphs.cpp)
dos_program(SETMODE tests/dos/setmode.cpp)
dos_program(DOSSTATE tests/dos/dosstate.cpp)
dos_program(FAKEDOS tests/dos/fakedos.cpp)

include(GNUInstallDirs)
install(FILES ${CMAKE_BINARY_DIR}/PELNOCFG.COM DESTINATION ${CMAKE_INSTALL_BINDIR})
# The reader's, the writer's and the text mode's loops run for every line of the file: optimised for
# speed (their code grows by about 2 KB, far within what a .COM holds; the data segment,
# which holds the heap, does not grow).
set_source_files_properties(src/config/writer.cpp src/config/reader.cpp src/platform/common/textmode.cpp
                            PROPERTIES COMPILE_OPTIONS -O2)

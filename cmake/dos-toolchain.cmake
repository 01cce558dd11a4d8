# Real-mode DOS: clang in 16-bit mode, freestanding, linked by ld.lld into a .COM program.
# cmake --preset dos uses this file; the build gives PELNOCFG.COM.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(PELNOCFG_DOS ON CACHE BOOL "Build the DOS program" FORCE)

find_program(PELNOCFG_DOS_CXX NAMES clang++ clang++-16 clang++-15 clang++-14 REQUIRED)
find_program(PELNOCFG_DOS_LLD NAMES ld.lld ld.lld-16 ld.lld-15 ld.lld-14 REQUIRED)
find_program(PELNOCFG_DOS_OBJCOPY NAMES objcopy llvm-objcopy REQUIRED)
set(CMAKE_CXX_COMPILER ${PELNOCFG_DOS_CXX})

# The C++ standard library's headers of a 32-bit target (Debian's g++-multilib) serve
# for their header-only parts; the run time is the program's own.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-use-cxa-atexit -ffunction-sections -fdata-sections")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

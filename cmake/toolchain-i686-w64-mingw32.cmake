# Cross build for 32-bit Windows with Debian's MinGW-w64 compiler (posix threads variant),
# linked statically so that the executables need no DLL beside them, and run under Wine.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ONDREL_MINGW_TRIPLE i686-w64-mingw32)
# The posix variant: the win32-threads one has no std::thread and cannot build GoogleTest.
set(CMAKE_C_COMPILER ${ONDREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ONDREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ONDREL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ONDREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 for the vectorised scan (every x86 processor since 2001 has it).
set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")
# Without -static a missing runtime DLL shows under Wine as exit code 53 and no message.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# A 32-bit program may use 4 GB of address space on a 64-bit system instead of 2.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--large-address-aware")

# Tests, test discovery and build steps run the Windows executables through Wine.
find_program(ONDREL_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ONDREL_WINE})

# Cross build for 32-bit Windows with Debian's mingw-w64 toolchain.
# The -posix variants are needed: GoogleTest wants std::mutex, which the
# win32-thread variant lacks. Tests run under Wine through ctest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KELVANE_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${KELVANE_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVANE_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${KELVANE_TRIPLE}-windres)
set(CMAKE_DLLTOOL      ${KELVANE_TRIPLE}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVANE_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

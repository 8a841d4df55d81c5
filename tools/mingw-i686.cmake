# Cross-building syllabix.x32 for 32-bit Windows with Debian's
# g++-mingw-w64-i686. The win32 threads variant of the compiler is used: its
# runtime needs no libwinpthread, so with -static-libgcc -static-libstdc++
# the module imports only from KERNEL32, USER32 and msvcrt.
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=tools/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(SYLLABIX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${SYLLABIX_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${SYLLABIX_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${SYLLABIX_MINGW_PREFIX}-windres)
set(CMAKE_AR ${SYLLABIX_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${SYLLABIX_MINGW_PREFIX}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${SYLLABIX_MINGW_PREFIX}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${SYLLABIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

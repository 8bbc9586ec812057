# Cross build for Windows with Debian's mingw-w64 (posix threads flavour), for the processor
# that QUILLON_MINGW_ARCH names (i686 or x86_64). Included by the toolchain files.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QUILLON_MINGW_ARCH})

set(QUILLON_MINGW_PREFIX ${QUILLON_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLON_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLON_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLON_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${QUILLON_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLON_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Test programs run in the project's Wine prefix of this arch's build.
set(CMAKE_CROSSCOMPILING_EMULATOR env QUILLON_ARCH=${QUILLON_MINGW_ARCH} ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine)

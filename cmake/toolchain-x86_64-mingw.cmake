# Cross build for 64-bit Windows: the same sources, tested where 32-bit programs cannot run.
set(QUILLON_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)

# minizip's unzip, built from the sources that scripts/setup takes from Debian's zlib
# source package, on top of the mingw-w64 zlib.
set(QUILLON_MINIZIP_DIR ${CMAKE_SOURCE_DIR}/.deps/minizip CACHE PATH "minizip sources")
if(NOT EXISTS ${QUILLON_MINIZIP_DIR}/unzip.c)
  message(FATAL_ERROR "minizip sources missing in ${QUILLON_MINIZIP_DIR}: run scripts/setup")
endif()

find_library(QUILLON_ZLIB NAMES libz.a z REQUIRED)

add_library(minizip STATIC
  ${QUILLON_MINIZIP_DIR}/unzip.c
  ${QUILLON_MINIZIP_DIR}/ioapi.c
  ${QUILLON_MINIZIP_DIR}/iowin32.c)
target_include_directories(minizip SYSTEM PUBLIC ${QUILLON_MINIZIP_DIR})
target_compile_definitions(minizip PRIVATE NOUNCRYPT)
target_compile_options(minizip PRIVATE -O2 -w -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables
  -ffile-prefix-map=${QUILLON_MINIZIP_DIR}=minizip)
target_link_libraries(minizip PUBLIC ${QUILLON_ZLIB})

# minizip's own command-line extractor: the yardstick of scripts/bench-extract.
add_executable(miniunz ${QUILLON_MINIZIP_DIR}/miniunz.c)
target_compile_options(miniunz PRIVATE -O2 -w)
target_link_libraries(miniunz PRIVATE minizip)
target_link_options(miniunz PRIVATE -static -s)
set_target_properties(miniunz PROPERTIES EXCLUDE_FROM_ALL ON)

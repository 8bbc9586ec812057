# Sources whose inner loops run per pixel or per byte of the payload: compiled for speed,
# where the rest of the product code is compiled for size (quillon_product_code). A source's
# options come after its target's on the command line, so this -O2 wins over the -Os.
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/app/install/zip_extract.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/app
  PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O2>)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/ui/core/buffer.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/ui
  PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O2>)

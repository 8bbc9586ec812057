# The payload archives: a ZIP embedded as a stored byte string (see cmake/Embed.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/Embed.cmake)

#   quillon_payload_object(NAME ZIP_FILE)
# makes an OBJECT library NAME that defines PayloadArchiveBytes: the 8-byte header, then
# ZIP_FILE. Link exactly one such library into a program that uses the payload.
function(quillon_payload_object name zip_file)
  add_library(${name} OBJECT)
  quillon_embed_file(${name} PayloadArchiveBytes ${zip_file} BYTESET)
endfunction()

#   quillon_make_zip(OUTPUT FILE ARGS ... DEPENDS ...)
# writes a ZIP deterministically with cmake/make_payload.py.
function(quillon_make_zip)
  cmake_parse_arguments(ZIP "" "OUTPUT" "ARGS;DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${ZIP_OUTPUT}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/make_payload.py
            --out ${ZIP_OUTPUT} ${ZIP_ARGS}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/make_payload.py ${ZIP_DEPENDS}
    COMMENT "Writing ${ZIP_OUTPUT}"
    VERBATIM)
endfunction()

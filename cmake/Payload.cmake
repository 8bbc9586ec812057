# Embedding a ZIP archive as the payload byte string: an 8-byte header (flag 1, then the
# archive's length, both little-endian) followed by the archive, in read-only data.
#
#   quillon_payload_object(NAME ZIP_FILE)
# makes an OBJECT library NAME that defines the symbol PayloadArchiveBytes for ZIP_FILE.
# Link exactly one such library into a program that uses the payload.
function(quillon_payload_object name zip_file)
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${name}.S)
  file(WRITE ${asm}.in [=[
/* Generated: the payload archive behind its 8-byte header. */
    .section .rdata,"dr"
    .balign 4
    .globl _PayloadArchiveBytes
_PayloadArchiveBytes:
    .long 1
    .long archive_end - archive_start
archive_start:
    .incbin "@zip_file@"
archive_end:
]=])
  configure_file(${asm}.in ${asm} @ONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${zip_file})
  # Listing the archive as a source ties its custom command (if any) to this target.
  set_source_files_properties(${zip_file} PROPERTIES HEADER_FILE_ONLY ON)
  add_library(${name} OBJECT ${asm} ${zip_file})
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

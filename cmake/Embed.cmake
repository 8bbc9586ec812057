# Embedding files in read-only data at build time.
#
#   quillon_embed_file(TARGET SYMBOL FILE [BYTESET] [SECTION NAME])
# adds to TARGET an assembler source that places FILE under the C symbols SYMBOL (its first
# byte) and SYMBOL_end (one past its last byte). With BYTESET the bytes are preceded by the
# header of a stored byte string, a reference flag of 1 and the length (both little-endian
# 32-bit), and SYMBOL names the header. With SECTION the bytes get a read-only PE section of
# their own (a name of at most 8 characters) instead of .rdata. FILE may be the output of a
# custom command in the same folder.
function(quillon_embed_file target symbol file)
  cmake_parse_arguments(EMBED "BYTESET" "SECTION" "" ${ARGN})
  set(section .rdata)
  if(EMBED_SECTION)
    set(section ${EMBED_SECTION})
  endif()
  set(header "")
  if(EMBED_BYTESET)
    set(header "    .long 1\n    .long SYMBOL(${symbol}_end) - 1f\n1:\n")
  endif()
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${target}_${symbol}.S)
  # The C compiler's label prefix ("_" on i686, none on x86_64) comes from the preprocessor.
  file(WRITE ${asm}.in "/* Generated: an embedded file. */
#define GLUE2(a, b) a##b
#define GLUE(a, b) GLUE2(a, b)
#define SYMBOL(name) GLUE(__USER_LABEL_PREFIX__, name)
    .section ${section},\"dr\"
    .balign 4
    .globl SYMBOL(${symbol})
    .globl SYMBOL(${symbol}_end)
SYMBOL(${symbol}):
${header}    .incbin \"@file@\"
SYMBOL(${symbol}_end):
")
  configure_file(${asm}.in ${asm} @ONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${file})
  # Listing the file as a source ties its custom command (if any) to the target.
  set_source_files_properties(${file} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${asm} ${file})
endfunction()

#   quillon_embed_picture(TARGET SYMBOL FILE)
# embeds a built-in picture FILE (NAME.png) under SYMBOL, and its drawings for 1.5 and 2
# times 96 DPI (NAME@150.png, NAME@200.png, beside it) under SYMBOL_150 and SYMBOL_200.
function(quillon_embed_picture target symbol file)
  quillon_embed_file(${target} ${symbol} ${file})
  string(REGEX REPLACE "\\.png$" "" stem ${file})
  foreach(percent 150 200)
    quillon_embed_file(${target} ${symbol}_${percent} ${stem}@${percent}.png)
  endforeach()
endfunction()

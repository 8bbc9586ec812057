# Embedding a binary asset (a skin picture) in read-only data.
#
#   quillon_embed_asset(TARGET SYMBOL FILE)
# adds to TARGET an assembler source defining the C symbols SYMBOL (the first byte) and
# SYMBOL_end (one past the last byte) for FILE. Declare them with QUILLON_ASSET (see
# ui/window/embedded_assets.h).
function(quillon_embed_asset target symbol file)
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.S)
  file(WRITE ${asm}.in [=[
/* Generated: an embedded asset. */
    .section .rdata,"dr"
    .balign 4
    .globl _@symbol@
    .globl _@symbol@_end
_@symbol@:
    .incbin "@file@"
_@symbol@_end:
]=])
  configure_file(${asm}.in ${asm} @ONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${asm})
endfunction()

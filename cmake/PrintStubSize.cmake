# Prints the installer's own size: the exe less the embedded archive and its 8-byte header.
file(SIZE ${EXE} exe_size)
file(SIZE ${PAYLOAD} payload_size)
math(EXPR stub_size "${exe_size} - ${payload_size} - 8")
math(EXPR stub_kib "${stub_size} / 1024")
message(STATUS "QuillonSetup.exe: ${exe_size} bytes; installer without payload: ${stub_size} bytes (${stub_kib} KiB)")

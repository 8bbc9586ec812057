#pragma once
// The product archive carried inside the program: an 8-byte header (a reference flag of 1
// and the archive's length, both little-endian 32-bit) followed by the ZIP bytes.
#include "draw/text.h"

// The whole stored constant, header included.
ByteView PayloadByteSet();

// The ZIP archive alone: the bytes after the header, as many as the length field gives.
ByteView PayloadArchive();

// Writes the archive bytes (not the header) to `path`, creating or truncating the file.
// True only when every byte was written; a partly written file is deleted.
bool WritePayloadArchive(const Text& path);

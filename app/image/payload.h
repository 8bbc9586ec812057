#pragma once
// The product archive carried inside the program: an 8-byte header (a reference flag of 1
// and the archive's length, both little-endian 32-bit) followed by the ZIP bytes.
#include "app/system/file_handle.h"
#include "draw/text.h"

// The whole stored constant, header included.
ByteView PayloadByteSet();

// True when the program carries its payload: the header's reference flag is 1. The
// uninstaller, the program's own file with the payload section emptied, reads zeros there.
bool PayloadCarried();

// The ZIP archive alone: the bytes after the header, as many as the length field gives.
ByteView PayloadArchive();

// Writes the archive bytes (not the header) to `path`, creating or truncating the file; an
// existing hidden or read-only file (one left by a killed install) is made normal first.
// Returns the handle that wrote it, still open with read access and read sharing only, so
// nothing can change, rename, swap or delete the file while the handle is held. An invalid
// handle when not every byte was written; a partly written file is deleted.
FileHandle WritePayloadArchive(const Text& path);

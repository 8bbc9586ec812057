#pragma once
// Unpacking the product archive into a folder (minizip reads the directory, zlib inflates).
#include <windows.h>

#include "draw/text.h"

enum ExtractResult : int {
  kExtractFailed = 0,      // not a ZIP, an unsafe, non-GBK or duplicate name, corrupt data, or a file not written
  kExtractDone = 1,        // every entry extracted and checked
  kExtractNoInput = -1,    // a path is empty or the archive file does not exist
};

// Extracts every entry of `archive` under `target`, creating the target folder with its
// parents, replacing existing files (read-only or hidden ones too) and setting each file's
// times from the archive. Entry names are checked before anything is written: one unsafe or
// non-GBK name, or two names that Windows takes for one file, fail the whole archive. The archive is opened with read sharing only, so
// nothing can change it while it is read.
int ExtractArchive(const Text& archive, const Text& target);

// The same, reading through `archive`, a handle opened with read access (the install's own
// handle that wrote the file). Every folder entry is created before any file; files are
// written by `workers` workers (0: one per core, at most two), each streaming its entries
// through its own 16 KiB buffer. A failure stops every worker: the failing entry's file and
// any file a worker was writing for a later entry are removed, and the result is 0.
int ExtractOpenArchive(HANDLE archive, const Text& target, int workers = 0);

// Inflates and CRC-checks every entry in memory, on one thread, writing nothing: the floor
// that extraction is measured against. True when every entry checks.
bool CheckArchiveInMemory(const Text& archive);

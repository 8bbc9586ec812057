#pragma once
// Unpacking the product archive into a folder (minizip on zlib).
#include "draw/text.h"

enum ExtractResult : int {
  kExtractFailed = 0,      // not a ZIP, a hostile name, corrupt data, or a file not written
  kExtractDone = 1,        // every entry extracted
  kExtractNoInput = -1,    // a path is empty or the archive file does not exist
};

// Extracts every entry of `archive` under `target`, creating the target folder with its
// parents, replacing existing files (read-only or hidden ones too) and setting each file's
// times from the archive. Entry names are checked before anything is written: one absolute
// or parent-folder name fails the whole archive. Data streams through a 16 KiB buffer.
int ExtractArchive(const Text& archive, const Text& target);

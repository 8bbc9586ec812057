#pragma once
// Unpacking the product archive into a folder (minizip reads the directory, zlib inflates).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/install/install_cause.h"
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

// What an install adds to an extraction: its own folder creation and file replacement (so
// that it can record each change first), progress, and a cancel check. Empty hooks do what
// ExtractOpenArchive does. They are called from the extraction's threads.
struct ExtractHooks {
  // Creates `folder` with every missing parent; false with the cause.
  std::function<bool(const Text& folder, InstallCause* cause)> create_folder;
  // Runs before the file of an entry is created at `path` (it may move an old file aside);
  // false with the cause stops the extraction.
  std::function<bool(const Text& path, std::uint64_t size, std::uint32_t crc, InstallCause* cause)> before_file;
  // A file was written whole and checked.
  std::function<void(const Text& path, std::uint64_t size)> after_file;
  // `bytes` more were written.
  std::function<void(std::uint64_t bytes)> on_bytes;
  // Asked before each file entry: false cancels the extraction there.
  std::function<bool()> checkpoint;
};

struct ExtractReport {
  int result = kExtractFailed;
  bool cancelled = false;             // a checkpoint said stop
  std::optional<InstallCause> cause;  // why it failed (the failing entry lowest in order)
  std::size_t failed_index = 0;
};

// ExtractOpenArchive with hooks, telling why it failed.
ExtractReport ExtractWithHooks(HANDLE archive, const Text& target, const ExtractHooks& hooks, int workers = 0);

// An entry of an archive as it would be extracted under a target folder.
struct ArchiveEntryInfo {
  Text path;  // the output path
  bool folder = false;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

// Every entry of the ZIP bytes `zip`, checked as the extraction checks them; nothing when
// the archive would not be extracted.
std::optional<std::vector<ArchiveEntryInfo>> ListArchive(ByteView zip, const Text& target);

// Inflates and CRC-checks every entry in memory, on one thread, writing nothing: the floor
// that extraction is measured against. True when every entry checks.
bool CheckArchiveInMemory(const Text& archive);

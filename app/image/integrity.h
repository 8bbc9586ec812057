#pragma once
// The installer's check of its own file. The build stores a CRC-32 of the exe in the trailer
// after its last section (app/image/pe_layout.h, cmake/stamp_crc.py). The sum covers the file
// the way an Authenticode signature hashes it: every byte except the PE CheckSum field, the
// certificate entry of the data directory and the certificate table, so a signature added
// after the build leaves it whole, and a signed installer still checks itself. At start the
// installer computes the same sum over its file as it is on disk: a flipped byte anywhere
// else, in the code, the payload or the trailer, or a truncated file, gives a different sum
// or no trailer at all.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/image/pe_layout.h"
#include "app/system/file_handle.h"
#include "draw/text.h"

// The CRC-32 the build stores for a file whose own bytes end at `end` (SignedEnd): over
// [0, end) leaving out the CheckSum field, the certificate entry and the trailer's CRC field.
// Read in pieces of 64 KiB; nothing when a read fails.
std::optional<std::uint32_t> FileSum(const ReadAt& read, const PeLayout& layout, std::uint64_t end,
                                     const Trailer& trailer);

struct IntegrityResult {
  bool intact = false;
  std::uint32_t stored = 0;    // the sum the build stored
  std::uint32_t computed = 0;  // the sum of the file now
  DWORD error = 0;             // a Windows error that kept the file from being read, or 0
};

// Checks a file of `size` bytes read through `read`.
IntegrityResult CheckRead(const ReadAt& read, std::uint64_t size);

// Checks `file` held in memory.
IntegrityResult CheckImage(ByteView file);

// Reads the file at `path` (read sharing only) in pieces and checks it.
IntegrityResult CheckFile(const std::wstring& path);

// The program's own file, from GetModuleFileNameW; empty when it cannot be had.
std::wstring OwnFilePath();

// A check of the program's own file on a worker thread, so the page is built meanwhile.
class IntegrityCheck {
 public:
  IntegrityCheck() = default;
  IntegrityCheck(const IntegrityCheck&) = delete;
  IntegrityCheck& operator=(const IntegrityCheck&) = delete;
  ~IntegrityCheck() { Wait(); }

  // Starts the worker; when no thread can be made the check runs here and now.
  void Start(const std::wstring& path);
  // Signalled once the worker is done; null when none runs.
  HANDLE Done() const { return thread_.valid() ? thread_.get() : nullptr; }
  // Waits for the worker and returns its result.
  const IntegrityResult& Wait();

 private:
  static DWORD WINAPI Worker(void* self);

  std::wstring path_;
  FileHandle thread_;  // a thread handle: closed the same way as a file's
  IntegrityResult result_;
};

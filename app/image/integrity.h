#pragma once
// The installer's check of its own file. The build stores a CRC-32 of the whole exe in the
// PE optional header's CheckSum field, computed over every byte except that field (the
// loader does not read it for a program). At start the installer computes the same sum
// over its file as it is on disk: a flipped byte anywhere, in the code or in the payload, or
// a truncated file, gives a different sum.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/system/file_handle.h"
#include "draw/text.h"

// Offset of the CheckSum field in the PE file `file`; nothing when it is not a PE file.
std::optional<std::size_t> ChecksumFieldOffset(ByteView file);

// CRC-32 of `file` leaving out the four bytes at `field_offset`.
std::uint32_t CrcWithoutField(ByteView file, std::size_t field_offset);

struct IntegrityResult {
  bool intact = false;
  std::uint32_t stored = 0;    // the sum the build stored
  std::uint32_t computed = 0;  // the sum of the file now
  DWORD error = 0;             // a Windows error that kept the file from being read, or 0
};

// Checks `file` held in memory.
IntegrityResult CheckImage(ByteView file);

// Reads the file at `path` (mapped, read sharing only) and checks it.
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

/*
 * Computes the build's CRC-32 over the program's own file and compares it with the sum stored in
 * the trailer. CheckRead runs ReadPeLayout, SignedEnd, ReadTrailer and FileSum in that order, and
 * returns intact false at the first step that fails. CheckImage and CheckFile only supply the
 * reader. IntegrityCheck runs CheckFile on a worker thread that writes result_, and Wait reads
 * result_ only after joining that thread.
 */
#include "app/image/integrity.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kReadPiece = 64 * 1024;

struct Hole {
  std::uint64_t at;
  std::size_t size;
};

}  // namespace

std::optional<std::uint32_t> FileSum(const ReadAt& read, const PeLayout& layout, std::uint64_t end,
                                     const Trailer& trailer) {
  // Sorting the holes lets one forward pass skip each of them in turn. The certificate entry's 8
  // bytes are left out only when the directory reaches that entry.
  std::vector<Hole> holes = {{layout.checksum_field, 4}, {trailer.at + kTrailerCrcOffset, 4}};
  if (layout.certificate_entry) holes.push_back({*layout.certificate_entry, 8});
  std::sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) { return a.at < b.at; });
  std::vector<std::uint8_t> buffer(kReadPiece);
  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t at = 0;
  auto sum_up_to = [&](std::uint64_t stop) {
    while (at < stop) {
      std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(stop - at, buffer.size()));
      if (!read(at, buffer.data(), piece)) return false;
      crc = crc32(crc, buffer.data(), static_cast<uInt>(piece));
      at += piece;
    }
    return true;
  };
  for (const Hole& hole : holes) {
    if (!sum_up_to(std::min(hole.at, end))) return std::nullopt;
    // Jumps past the hole, clamped to end, and the max keeps the position from moving back.
    // Example: with holes at 100 (4 bytes) and 200 (8 bytes) and end 1000, the pass sums [0,100),
    // [104,200) and [208,1000).
    at = std::max(at, std::min(hole.at + hole.size, end));
  }
  if (!sum_up_to(end)) return std::nullopt;
  return static_cast<std::uint32_t>(crc);
}

IntegrityResult CheckRead(const ReadAt& read, std::uint64_t size) {
  IntegrityResult result;
  std::optional<PeLayout> layout = ReadPeLayout(read, size);
  if (!layout) return result;
  std::optional<std::uint64_t> end = SignedEnd(*layout);
  if (!end) return result;
  std::optional<Trailer> trailer = ReadTrailer(read, *layout, *end);
  if (!trailer) return result;
  result.stored = trailer->crc;
  std::optional<std::uint32_t> sum = FileSum(read, *layout, *end, *trailer);
  if (!sum) return result;
  result.computed = *sum;
  result.intact = result.stored == result.computed;
  return result;
}

IntegrityResult CheckImage(ByteView file) { return CheckRead(ReadFromMemory(file), file.size); }

IntegrityResult CheckFile(const std::wstring& path) {
  IntegrityResult failed;
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size = {};
  if (!file.valid() || !GetFileSizeEx(file.get(), &size)) {
    failed.error = GetLastError();
    return failed;
  }
  DWORD error = 0;
  IntegrityResult result = CheckRead(ReadFromFile(file.get(), &error), static_cast<std::uint64_t>(size.QuadPart));
  // error stays 0 when the check fails on content or on a short file, so a nonzero value means a
  // read itself failed.
  result.error = error;
  return result;
}

std::wstring OwnFilePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    if (buffer.size() >= 32768) return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}

void IntegrityCheck::Start(const std::wstring& path) {
  path_ = path;
  thread_ = FileHandle(CreateThread(nullptr, 0, &IntegrityCheck::Worker, this, 0, nullptr));
  // Without a thread the check runs synchronously, and Done then returns null because thread_
  // stays invalid.
  if (!thread_.valid()) result_ = CheckFile(path_);
}

DWORD WINAPI IntegrityCheck::Worker(void* self) {
  auto* check = static_cast<IntegrityCheck*>(self);
  check->result_ = CheckFile(check->path_);
  return 0;
}

const IntegrityResult& IntegrityCheck::Wait() {
  if (thread_.valid()) {
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.Close();
  }
  return result_;
}

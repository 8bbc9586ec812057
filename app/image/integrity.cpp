#include "app/image/integrity.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kNewHeaderPointer = 0x3C;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kChecksumInOptionalHeader = 64;  // the same for PE32 and PE32+
constexpr std::size_t kFieldSize = 4;

std::uint32_t ReadU32(ByteView file, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, file.data + at, sizeof(value));  // little-endian target
  return value;
}

// zlib takes at most 4 GiB less one a call: feed it in slices.
std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kSlice = 1u << 30;
  while (size > 0) {
    std::size_t part = size < kSlice ? size : kSlice;
    crc = static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(part)));
    data += part;
    size -= part;
  }
  return crc;
}

struct ViewUnmapper {
  void operator()(const void* view) const {
    if (view) UnmapViewOfFile(view);
  }
};

}  // namespace

std::optional<std::size_t> ChecksumFieldOffset(ByteView file) {
  if (file.size < kNewHeaderPointer + 4 || file.data[0] != 'M' || file.data[1] != 'Z') return std::nullopt;
  std::size_t pe = ReadU32(file, kNewHeaderPointer);
  std::size_t field = pe + 4 + kFileHeaderSize + kChecksumInOptionalHeader;
  if (pe > file.size || file.size - pe < 4 || std::memcmp(file.data + pe, "PE\0\0", 4) != 0) return std::nullopt;
  if (field > file.size || file.size - field < kFieldSize) return std::nullopt;
  return field;
}

std::uint32_t CrcWithoutField(ByteView file, std::size_t field_offset) {
  std::uint32_t crc = Crc(0, file.data, field_offset);
  return Crc(crc, file.data + field_offset + kFieldSize, file.size - field_offset - kFieldSize);
}

IntegrityResult CheckImage(ByteView file) {
  IntegrityResult result;
  std::optional<std::size_t> field = ChecksumFieldOffset(file);
  if (!field) return result;
  result.stored = ReadU32(file, *field);
  result.computed = CrcWithoutField(file, *field);
  result.intact = result.stored == result.computed;
  return result;
}

IntegrityResult CheckFile(const std::wstring& path) {
  IntegrityResult failed;
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size = {};
  if (!file.valid() || !GetFileSizeEx(file.get(), &size)) {
    failed.error = GetLastError();
    return failed;
  }
  if (size.QuadPart == 0 || static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX) return failed;
  FileHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.valid()) {
    failed.error = GetLastError();
    return failed;
  }
  std::unique_ptr<const void, ViewUnmapper> view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) {
    failed.error = GetLastError();
    return failed;
  }
  return CheckImage(ByteView{static_cast<const std::uint8_t*>(view.get()), static_cast<std::size_t>(size.QuadPart)});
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

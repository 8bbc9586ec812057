/*
 * Reads the payload constant that the build links in. The header's flag and length fields select
 * the archive bytes, which can be written out to a file that is kept open for reading.
 */
#include "app/image/payload.h"

#include <windows.h>

#include <cstring>

#include "app/system/file_layer.h"
#include "app/system/paths.h"

// Defined by the build: the payload object generated from the archive file.
extern "C" const std::uint8_t PayloadArchiveBytes[];

namespace {

constexpr std::size_t kHeaderSize = 8;

std::uint32_t HeaderField(std::size_t offset) {
  std::uint32_t value = 0;
  // memcpy avoids an unaligned read. Offset 0 holds the flag and offset 4 the length.
  std::memcpy(&value, PayloadArchiveBytes + offset, sizeof(value));  // little-endian target
  return value;
}

}  // namespace

ByteView PayloadByteSet() { return ByteView{PayloadArchiveBytes, kHeaderSize + HeaderField(4)}; }

bool PayloadCarried() { return HeaderField(0) == 1; }

ByteView PayloadArchive() { return ByteView{PayloadArchiveBytes + kHeaderSize, HeaderField(4)}; }

FileHandle WritePayloadArchive(const Text& path) {
  std::wstring wide = WidePath(path);
  if (wide.empty()) return FileHandle();
  FileHandle file(CreateReplacingFile(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ));
  if (!file.valid()) return file;
  ByteView archive = PayloadArchive();
  DWORD written = 0;
  bool complete = WriteFile(file.get(), archive.data, static_cast<DWORD>(archive.size), &written, nullptr) &&
                  written == archive.size;
  if (complete) return file;
  file.Close();
  // A short write leaves a partial archive, so the handle is closed first and the file then
  // deleted. The returned handle is invalid.
  DeleteFileW(wide.c_str());
  return file;
}

/*
 * Gives views of the payload constant linked into the program, both sized by the 32-bit length at
 * header offset 4, and writes the archive part to a file.
 */
#include "app/payload.h"

#include <windows.h>

#include <cstring>

#include "app/file_handle.h"

// Defined by the build: the payload object generated from the archive file.
extern "C" const std::uint8_t PayloadArchiveBytes[];

namespace {

constexpr std::size_t kHeaderSize = 8;

std::uint32_t HeaderField(std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, PayloadArchiveBytes + offset, sizeof(value));  // little-endian target
  return value;
}

}  // namespace

// Header plus archive: a length field of 1000 gives a 1008-byte view.
ByteView PayloadByteSet() { return ByteView{PayloadArchiveBytes, kHeaderSize + HeaderField(4)}; }

ByteView PayloadArchive() { return ByteView{PayloadArchiveBytes + kHeaderSize, HeaderField(4)}; }

bool WritePayloadArchive(const Text& path) {
  if (path.empty()) return false;
  FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  ByteView archive = PayloadArchive();
  DWORD written = 0;
  bool complete = WriteFile(file.get(), archive.data, static_cast<DWORD>(archive.size), &written, nullptr) &&
                  written == archive.size;
  // The file is closed even after a failed write, and a failed close also counts as failure.
  complete &= file.Close();
  // The file is deleted only after the close above.
  if (!complete) DeleteFileA(path.c_str());
  return complete;
}

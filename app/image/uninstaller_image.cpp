#include "app/image/uninstaller_image.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "app/image/integrity.h"
#include "app/system/file_handle.h"

namespace {

constexpr std::size_t kNewHeaderPointer = 0x3C;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kRawSizeField = 16;     // in a section header
constexpr std::size_t kRawPointerField = 20;  // in a section header
constexpr std::size_t kCertificateEntry = 4;  // data directory index

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof(value));  // little-endian target
  return value;
}

std::uint16_t Read16(const std::string& bytes, std::size_t at) {
  std::uint16_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof(value));
  return value;
}

void Write32(std::string& bytes, std::size_t at, std::uint32_t value) { std::memcpy(&bytes[at], &value, sizeof(value)); }

struct Layout {
  std::size_t pe = 0;
  std::size_t sections = 0;  // offset of the section table
  std::size_t count = 0;
  std::size_t directories = 0;  // offset of the data directories
  std::size_t directory_count = 0;
};

std::optional<Layout> ReadLayout(const std::string& bytes) {
  if (bytes.size() < kNewHeaderPointer + 4 || bytes[0] != 'M' || bytes[1] != 'Z') return std::nullopt;
  Layout layout;
  layout.pe = Read32(bytes, kNewHeaderPointer);
  if (layout.pe > bytes.size() || bytes.size() - layout.pe < 24 || bytes.compare(layout.pe, 4, "PE\0\0", 4) != 0) {
    return std::nullopt;
  }
  layout.count = Read16(bytes, layout.pe + 6);
  std::size_t optional = layout.pe + 24;
  std::size_t optional_size = Read16(bytes, layout.pe + 20);
  layout.sections = optional + optional_size;
  if (layout.sections + layout.count * kSectionHeaderSize > bytes.size() || optional_size < 2) return std::nullopt;
  // PE32 keeps its directories at 96, PE32+ at 112; the count stands just before them.
  std::size_t at = Read16(bytes, optional) == 0x20B ? 112 : 96;
  if (optional_size >= at) {
    layout.directories = optional + at;
    layout.directory_count = Read32(bytes, optional + at - 4);
    std::size_t room = (optional_size - at) / 8;
    if (layout.directory_count > room) layout.directory_count = room;
  }
  return layout;
}

// The certificate table is addressed by file offset and covers the file: the copy has none.
void DropCertificate(std::string& bytes, const Layout& layout) {
  if (layout.directory_count <= kCertificateEntry) return;
  std::size_t entry = layout.directories + kCertificateEntry * 8;
  std::uint32_t offset = Read32(bytes, entry);
  if (Read32(bytes, entry + 4) == 0) return;
  if (offset > 0 && offset < bytes.size()) bytes.resize(offset);
  Write32(bytes, entry, 0);
  Write32(bytes, entry + 4, 0);
}

struct ViewUnmapper {
  void operator()(const void* view) const {
    if (view) UnmapViewOfFile(view);
  }
};

}  // namespace

std::optional<std::string> ImageWithoutSection(ByteView exe, const char* name) {
  if (!exe.data) return std::nullopt;
  std::string bytes(reinterpret_cast<const char*>(exe.data), exe.size);
  std::optional<Layout> layout = ReadLayout(bytes);
  if (!layout) return std::nullopt;
  std::size_t found = 0;
  for (std::size_t i = 0; i < layout->count && !found; ++i) {
    std::size_t header = layout->sections + i * kSectionHeaderSize;
    if (std::strncmp(bytes.data() + header, name, 8) == 0) found = header;
  }
  if (!found) return std::nullopt;
  std::size_t start = Read32(bytes, found + kRawPointerField);
  std::size_t size = Read32(bytes, found + kRawSizeField);
  if (size > 0) {
    if (start > bytes.size() || size > bytes.size() - start) return std::nullopt;
    for (std::size_t i = 0; i < layout->count; ++i) {
      std::size_t header = layout->sections + i * kSectionHeaderSize;
      std::size_t other = Read32(bytes, header + kRawPointerField);
      std::size_t other_size = Read32(bytes, header + kRawSizeField);
      if (header == found || other_size == 0) continue;
      if (other < start + size && other + other_size > start) return std::nullopt;  // overlaps the payload
      if (other >= start + size) Write32(bytes, header + kRawPointerField, static_cast<std::uint32_t>(other - size));
    }
    std::size_t symbols = Read32(bytes, layout->pe + 12);  // 0 in a stripped program
    if (symbols >= start + size) Write32(bytes, layout->pe + 12, static_cast<std::uint32_t>(symbols - size));
    std::size_t certificate = layout->directories + kCertificateEntry * 8;
    if (layout->directory_count > kCertificateEntry && Read32(bytes, certificate) >= start + size) {
      Write32(bytes, certificate, static_cast<std::uint32_t>(Read32(bytes, certificate) - size));
    }
    Write32(bytes, found + kRawPointerField, 0);
    Write32(bytes, found + kRawSizeField, 0);
    bytes.erase(start, size);
  }
  DropCertificate(bytes, *layout);
  ByteView view{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  std::optional<std::size_t> field = ChecksumFieldOffset(view);
  if (!field) return std::nullopt;
  Write32(bytes, *field, CrcWithoutField(view, *field));
  return bytes;
}

std::optional<std::string> UninstallerImage() {
  std::wstring path = OwnFilePath();
  if (path.empty()) return std::nullopt;
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size = {};
  if (!file.valid() || !GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > 0x7FFFFFFF) {
    return std::nullopt;
  }
  FileHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.valid()) return std::nullopt;
  std::unique_ptr<const void, ViewUnmapper> view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return std::nullopt;
  return ImageWithoutSection(
      ByteView{static_cast<const std::uint8_t*>(view.get()), static_cast<std::size_t>(size.QuadPart)}, kPayloadSection);
}

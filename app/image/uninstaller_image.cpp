/*
 * Builds the uninstaller's bytes from the installer's own file. The copy has one named section cut
 * out, later file offsets moved up, the CheckSum and certificate entry zeroed, and a new trailer
 * stamped with its CRC-32. UninstallerImage reads the running program's file through a single
 * ReadAt and derives that image. When the installer carries a table before its trailer, the table
 * is attached as the image's certificate table and the PE checksum is recomputed. Each step
 * returns nothing on an inconsistent layout rather than a partly edited image.
 */
#include "app/image/uninstaller_image.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "app/image/integrity.h"
#include "app/system/file_handle.h"

namespace {

constexpr std::size_t kRawSizeField = 16;     // in a section header
constexpr std::size_t kRawPointerField = 20;  // in a section header
constexpr std::size_t kSymbolsField = 12;     // after "PE\0\0"
constexpr std::size_t kAlignment = 8;         // a certificate table starts 8-aligned

// Where the kept bytes end: before the carried table and the trailer, or at the file's own
// end when it has no trailer (a program the build did not stamp).
std::optional<std::uint64_t> BodyEnd(const ReadAt& read, const PeLayout& layout) {
  std::optional<std::uint64_t> end = SignedEnd(layout);
  if (!end) return std::nullopt;
  std::optional<Trailer> trailer = ReadTrailer(read, layout, *end);
  // Example: a trailer at 9000 carrying 4096 bytes gives a body that ends at 4904.
  return trailer ? trailer->at - trailer->carried : *end;
}

const PeSection* FindSection(const PeLayout& layout, const char* name) {
  for (const PeSection& section : layout.sections) {
    if (std::strncmp(section.name, name, sizeof(section.name)) == 0) return &section;
  }
  return nullptr;
}

bool AppendRead(const ReadAt& read, std::uint64_t from, std::uint64_t to, std::string& out) {
  std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(to - from));
  return read(from, reinterpret_cast<std::uint8_t*>(&out[at]), static_cast<std::size_t>(to - from));
}

// Moves the file offsets that lie after the removed bytes [start, start + size) up.
void MoveUp(std::string& bytes, const PeLayout& layout, const PeSection& removed, std::uint64_t start,
            std::uint64_t size) {
  for (const PeSection& section : layout.sections) {
    // Only sections whose data starts at or after the end of the cut move. Overlaps has already
    // ruled out shared bytes, so every other section lies before the cut.
    if (&section == &removed || section.raw_size == 0 || section.raw_at < start + size) continue;
    WriteLe32(bytes, section.header + kRawPointerField, static_cast<std::uint32_t>(section.raw_at - size));
  }
  std::uint32_t symbols = ReadLe32(bytes, layout.pe + kSymbolsField);  // 0 in a stripped program
  // Example: removing 0x2000 bytes at 0x1000 turns a symbol pointer of 0x5000 into 0x3000.
  if (symbols >= start + size) WriteLe32(bytes, layout.pe + kSymbolsField, static_cast<std::uint32_t>(symbols - size));
  WriteLe32(bytes, removed.header + kRawPointerField, 0);
  WriteLe32(bytes, removed.header + kRawSizeField, 0);
}

bool Overlaps(const PeLayout& layout, const PeSection& removed) {
  std::uint64_t start = removed.raw_at, end = start + removed.raw_size;
  for (const PeSection& section : layout.sections) {
    if (&section == &removed || section.raw_size == 0) continue;
    if (section.raw_at < end && std::uint64_t{section.raw_at} + section.raw_size > start) return true;
  }
  return false;
}

// Pads `bytes` to 8 and appends a trailer with the CRC-32 of the result.
bool Stamp(std::string& bytes) {
  // Padding to 8 keeps the trailer 8-aligned, and a table appended after it as well, which
  // AttachCertificateTable requires.
  bytes.resize((bytes.size() + kAlignment - 1) / kAlignment * kAlignment, '\0');
  bytes += TrailerBytes(0, 0);
  ByteView view{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  ReadAt read = ReadFromMemory(view);
  std::optional<PeLayout> layout = ReadPeLayout(read, bytes.size());
  if (!layout) return false;
  // The CRC field is still 0 here, and FileSum skips it, so writing the sum afterwards leaves the
  // sum unchanged.
  Trailer trailer{bytes.size() - kTrailerSize, 0, 0};
  std::optional<std::uint32_t> sum = FileSum(read, *layout, bytes.size(), trailer);
  if (!sum) return false;
  WriteLe32(bytes, static_cast<std::size_t>(trailer.at + kTrailerCrcOffset), *sum);
  return true;
}

}  // namespace

std::optional<std::string> ImageWithoutSection(const ReadAt& read, std::uint64_t size, const char* name) {
  std::optional<PeLayout> layout = ReadPeLayout(read, size);
  if (!layout) return std::nullopt;
  std::optional<std::uint64_t> body_end = BodyEnd(read, *layout);
  const PeSection* section = FindSection(*layout, name);
  // Refusing bodies above 0x7FFFFFFF bytes keeps every offset within the 32-bit fields and the
  // size_t casts below.
  if (!body_end || !section || *body_end > 0x7FFFFFFF) return std::nullopt;
  std::uint64_t start = section->raw_at, removed = section->raw_size;
  // A section with no raw data removes nothing. Setting start to the body end makes the second
  // read empty and the copy whole.
  if (removed == 0) start = *body_end;
  if (removed > 0 && (start + removed > *body_end || Overlaps(*layout, *section))) return std::nullopt;
  std::string bytes;
  if (!AppendRead(read, 0, start, bytes) || !AppendRead(read, start + removed, *body_end, bytes)) return std::nullopt;
  if (removed > 0) MoveUp(bytes, *layout, *section, start, removed);
  // Zeroing the source's CheckSum and certificate entry leaves an unsigned image, which Stamp can
  // sum and AttachCertificateTable can fill in.
  WriteLe32(bytes, layout->checksum_field, 0);
  if (layout->certificate_entry) {
    WriteLe32(bytes, *layout->certificate_entry, 0);
    WriteLe32(bytes, *layout->certificate_entry + 4, 0);
  }
  if (!Stamp(bytes)) return std::nullopt;
  return bytes;
}

std::optional<std::string> ImageWithoutSection(ByteView exe, const char* name) {
  if (!exe.data) return std::nullopt;
  return ImageWithoutSection(ReadFromMemory(exe), exe.size, name);
}

std::optional<std::string> CarriedTable(const ReadAt& read, std::uint64_t size) {
  std::optional<PeLayout> layout = ReadPeLayout(read, size);
  if (!layout) return std::nullopt;
  std::optional<std::uint64_t> end = SignedEnd(*layout);
  if (!end) return std::nullopt;
  std::optional<Trailer> trailer = ReadTrailer(read, *layout, *end);
  std::string table;
  // A missing trailer gives an empty table, which is not a failure. Only a failed read of a
  // trailer's table fails.
  if (trailer && !AppendRead(read, trailer->at - trailer->carried, trailer->at, table)) return std::nullopt;
  return table;
}

bool AttachCertificateTable(std::string& image, const std::string& table) {
  ByteView view{reinterpret_cast<const std::uint8_t*>(image.data()), image.size()};
  std::optional<PeLayout> layout = ReadPeLayout(ReadFromMemory(view), image.size());
  if (!layout || !layout->certificate_entry || image.size() % kAlignment != 0) return false;
  // The table starts at the current end, which is 8-aligned, and runs to the new end, which is
  // what SignedEnd accepts.
  WriteLe32(image, *layout->certificate_entry, static_cast<std::uint32_t>(image.size()));
  WriteLe32(image, *layout->certificate_entry + 4, static_cast<std::uint32_t>(table.size()));
  image += table;
  // The checksum covers the whole file, so it is computed only after the table bytes are appended.
  WriteLe32(image, layout->checksum_field, PeChecksum(image, layout->checksum_field));
  return true;
}

std::optional<std::string> UninstallerImage() {
  std::wstring path = OwnFilePath();
  if (path.empty()) return std::nullopt;
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size = {};
  if (!file.valid() || !GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0) return std::nullopt;
  DWORD error = 0;
  ReadAt read = ReadFromFile(file.get(), &error);
  std::uint64_t file_size = static_cast<std::uint64_t>(size.QuadPart);
  std::optional<std::string> image = ImageWithoutSection(read, file_size, kPayloadSection);
  // Both come from the same open handle. The table taken from the installer's trailer becomes the
  // image's own certificate table.
  std::optional<std::string> table = CarriedTable(read, file_size);
  if (!image || !table) return std::nullopt;
  if (!table->empty() && !AttachCertificateTable(*image, *table)) return std::nullopt;
  return image;
}

/*
 * Parses just enough of a PE file through a ReadAt to find the CheckSum field, the certificate
 * directory entry and the end of the section data. It also reads and writes the trailer that
 * follows the sections. ReadPeLayout feeds SignedEnd, which gives the end of the unsigned bytes,
 * and ReadTrailer reads the 24 bytes that end there. Each of these returns nothing on an
 * inconsistency rather than a partial result. PeChecksum, TrailerBytes and the little-endian
 * helpers work on an image held in a string.
 */
#include "app/image/pe_layout.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kNewHeaderPointer = 0x3C;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kChecksumInOptionalHeader = 64;  // the same for PE32 and PE32+
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kMaxSections = 96;  // Windows loads no file with more
constexpr std::size_t kCertificateIndex = 4;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::uint32_t kCertificateAlignment = 8;
constexpr char kTrailerText[] = "QuillonSetupEnd";  // with its NUL: 16 bytes

std::uint32_t Le32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

std::optional<std::vector<std::uint8_t>> ReadBytes(const ReadAt& read, std::uint64_t offset, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  if (!read(offset, bytes.data(), size)) return std::nullopt;
  return bytes;
}

// Fills in the certificate entry from the optional header `optional` (its bytes).
void ReadCertificateEntry(const std::vector<std::uint8_t>& optional, std::size_t optional_at, PeLayout& layout) {
  // PE32 keeps its directories at 96, PE32+ at 112; the count stands just before them.
  std::size_t at = optional.size() >= 2 && Le16(optional.data()) == 0x20B ? 112 : 96;
  // A header that stops before the directory start has no directory, so certificate_entry stays
  // absent.
  if (optional.size() < at) return;
  std::size_t count = Le32(optional.data() + at - 4);
  std::size_t entry = at + kCertificateIndex * kDirectoryEntrySize;
  // The entry is recorded only when the directory count says it exists and its 8 bytes lie inside
  // the header. Example: a PE32 header with count 16 has its entry at 96 + 4*8 = 128.
  if (count <= kCertificateIndex || optional.size() < entry + kDirectoryEntrySize) return;
  layout.certificate_entry = optional_at + entry;
  layout.certificate_at = Le32(optional.data() + entry);
  layout.certificate_size = Le32(optional.data() + entry + 4);
}

}  // namespace

ReadAt ReadFromMemory(ByteView bytes) {
  return [bytes](std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    // offset > size is tested first so size - offset cannot wrap. Reading 0 bytes at the very end
    // succeeds.
    if (offset > bytes.size || size > bytes.size - offset) return false;
    if (size > 0) std::memcpy(out, bytes.data + offset, size);
    return true;
  };
}

ReadAt ReadFromFile(HANDLE file, DWORD* error) {
  return [file, error](std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    while (size > 0) {
      OVERLAPPED position = {};
      position.Offset = static_cast<DWORD>(offset);
      position.OffsetHigh = static_cast<DWORD>(offset >> 32);
      // Each call reads at most 1 MiB, so the DWORD length never truncates a larger size_t
      // request.
      DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
      DWORD got = 0;
      if (!ReadFile(file, out, piece, &got, &position)) {
        DWORD failure = GetLastError();
        // End of file is not recorded, which leaves error 0, so callers can tell a short file from
        // an I/O failure.
        if (failure != ERROR_HANDLE_EOF) *error = failure;
        return false;
      }
      // A successful read of 0 bytes also means the offset is past the end. Without this check the
      // loop would spin forever.
      if (got == 0) return false;  // the file is shorter
      offset += got;
      out += got;
      size -= got;
    }
    return true;
  };
}

std::optional<PeLayout> ReadPeLayout(const ReadAt& read, std::uint64_t file_size) {
  std::optional<std::vector<std::uint8_t>> dos = ReadBytes(read, 0, kNewHeaderPointer + 4);
  if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z') return std::nullopt;
  PeLayout layout;
  layout.file_size = file_size;
  layout.pe = Le32(dos->data() + kNewHeaderPointer);
  std::optional<std::vector<std::uint8_t>> header = ReadBytes(read, layout.pe, 4 + kFileHeaderSize);
  if (!header || std::memcmp(header->data(), "PE\0\0", 4) != 0) return std::nullopt;
  std::size_t count = Le16(header->data() + 6);
  std::size_t optional_size = Le16(header->data() + 20);
  std::size_t optional_at = layout.pe + 4 + kFileHeaderSize;
  // The optional header must reach past the CheckSum field at offset 64, so 68 bytes is the
  // minimum.
  if (count > kMaxSections || optional_size < kChecksumInOptionalHeader + 4) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> optional = ReadBytes(read, optional_at, optional_size);
  if (!optional) return std::nullopt;
  layout.checksum_field = optional_at + kChecksumInOptionalHeader;
  ReadCertificateEntry(*optional, optional_at, layout);
  std::size_t table_at = optional_at + optional_size;
  std::optional<std::vector<std::uint8_t>> table = ReadBytes(read, table_at, count * kSectionHeaderSize);
  if (!table) return std::nullopt;
  // sections_end starts at the end of the section table, so the headers count even when no section
  // has raw data.
  layout.sections_end = table_at + table->size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = table->data() + i * kSectionHeaderSize;
    PeSection section;
    section.header = table_at + i * kSectionHeaderSize;
    std::memcpy(section.name, entry, sizeof(section.name));
    section.raw_size = Le32(entry + 16);
    section.raw_at = Le32(entry + 20);
    if (section.raw_size > 0) {
      layout.sections_end = std::max<std::uint64_t>(layout.sections_end,
                                                    std::uint64_t{section.raw_at} + section.raw_size);
    }
    layout.sections.push_back(section);
  }
  if (layout.sections_end > file_size) return std::nullopt;  // cut into its sections
  return layout;
}

std::optional<std::uint64_t> SignedEnd(const PeLayout& layout) {
  std::uint64_t at = layout.certificate_at;
  std::uint64_t size = layout.certificate_size;
  // When both values are 0 the file is unsigned, and all of it is the program's own bytes.
  if (at == 0 && size == 0) return layout.file_size;
  if (at == 0 || size < 8 || at % kCertificateAlignment != 0 || at < layout.sections_end ||
      at + size != layout.file_size) {
    return std::nullopt;
  }
  return at;
}

std::optional<Trailer> ReadTrailer(const ReadAt& read, const PeLayout& layout, std::uint64_t end) {
  // The subtraction runs only after the first comparison, so it cannot underflow.
  if (end < layout.sections_end || end - layout.sections_end < kTrailerSize) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes = ReadBytes(read, end - kTrailerSize, kTrailerSize);
  if (!bytes || std::memcmp(bytes->data() + 8, kTrailerText, sizeof(kTrailerText)) != 0) return std::nullopt;
  Trailer trailer;
  trailer.at = end - kTrailerSize;
  trailer.carried = Le32(bytes->data());
  trailer.crc = Le32(bytes->data() + kTrailerCrcOffset);
  // A carried table must be 8-aligned, at most 1 MiB, and fit between the last section and the
  // trailer. Example: with sections_end 4096 and the trailer at 8192, carried 4096 passes and 4104
  // fails.
  if (trailer.carried % kCertificateAlignment != 0 || trailer.carried > kMaxCarriedTable ||
      trailer.at - layout.sections_end < trailer.carried) {
    return std::nullopt;
  }
  return trailer;
}

std::string TrailerBytes(std::uint32_t carried, std::uint32_t crc) {
  std::string bytes(8, '\0');
  WriteLe32(bytes, 0, carried);
  WriteLe32(bytes, kTrailerCrcOffset, crc);
  return bytes.append(kTrailerText, sizeof(kTrailerText));
}

std::uint32_t PeChecksum(const std::string& image, std::size_t field) {
  auto byte = [&](std::size_t at) -> std::uint32_t {
    // Bytes past the end pad an odd length, and the four field bytes count as zero, so the sum
    // does not depend on the value being replaced.
    if (at >= image.size() || (at >= field && at - field < 4)) return 0;
    return static_cast<std::uint8_t>(image[at]);
  };
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at < image.size(); at += 2) {
    sum += byte(at) | byte(at + 1) << 8;
    // Folding the carry back at each step keeps sum close to 16 bits.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  // A final fold catches the carry of the last step before the length is added.
  return static_cast<std::uint32_t>(sum + image.size());
}

std::uint32_t ReadLe32(const std::string& bytes, std::size_t at) {
  return Le32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

void WriteLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

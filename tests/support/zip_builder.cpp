/*
 * Writes ZIP archives byte by byte. Each entry becomes a local header followed by its name and its
 * stored or raw-deflated data, while a matching central directory record is gathered alongside and
 * appended with the end record after all the entries. Put16 and Put32 write every multi-byte field
 * little-endian. Local headers carry no extra field, so EntryDataOffset can work out where each
 * entry's data begins from names and packed sizes alone.
 */
#include "tests/support/zip_builder.h"

#include <zlib.h>

namespace {

// Little-endian, low byte first: 0x1234 is written as 0x34 then 0x12.
void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::string RawDeflate(const std::string& data) {
  z_stream stream = {};
  // Negative window bits make zlib emit raw deflate with no zlib header or checksum, which is the
  // form ZIP method 8 stores. The output is sized by deflateBound, so a single Z_FINISH call
  // completes it.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

bool IsFolder(const ZipEntry& entry) { return !entry.name.empty() && entry.name.back() == '/'; }

std::string Packed(const ZipEntry& entry) {
  // Folder entries are never compressed, even when deflate is set.
  return entry.deflate && !IsFolder(entry) ? RawDeflate(entry.data) : entry.data;
}

// With a time set, builds the NTFS extra field: tag 0x000A and data size 32, a reserved 32-bit
// word, then attribute tag 1 of 24 bytes holding the same FILETIME three times. Without a time the
// field is empty.
std::string NtfsExtra(const ZipEntry& entry) {
  std::string extra;
  if (!entry.ntfs_time) return extra;
  Put16(extra, 0x000A);
  Put16(extra, 32);
  Put32(extra, 0);
  Put16(extra, 1);
  Put16(extra, 24);
  for (int i = 0; i < 3; ++i) {
    Put32(extra, entry.ntfs_time->dwLowDateTime);
    Put32(extra, entry.ntfs_time->dwHighDateTime);
  }
  return extra;
}

std::string LocalHeader(const ZipEntry& entry, const std::string& packed) {
  std::string out;
  // The CRC covers the unpacked data. The size fields are the packed length, then the unpacked
  // length.
  std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size());
  Put32(out, 0x04034b50);
  // Version needed is 10 for folders and 20 otherwise. The method follows the same rule as Packed,
  // 8 when deflated and 0 when stored. Flags and the extra-field length are 0.
  Put16(out, IsFolder(entry) ? 10 : 20);
  Put16(out, 0);
  Put16(out, entry.deflate && !IsFolder(entry) ? 8 : 0);
  Put16(out, entry.dos_time);
  Put16(out, entry.dos_date);
  Put32(out, crc);
  Put32(out, static_cast<std::uint32_t>(packed.size()));
  Put32(out, static_cast<std::uint32_t>(entry.data.size()));
  Put16(out, static_cast<std::uint32_t>(entry.name.size()));
  Put16(out, 0);
  return out + entry.name;
}

}  // namespace

ZipEntry FolderEntry(const std::string& name) {
  ZipEntry entry;
  entry.name = name;
  entry.deflate = false;
  entry.attributes = 0x10;
  return entry;
}

ZipEntry FileEntry(const std::string& name, const std::string& data) {
  ZipEntry entry;
  entry.name = name;
  entry.data = data;
  return entry;
}

std::string BuildZip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  for (const ZipEntry& entry : entries) {
    std::string packed = Packed(entry);
    std::string local = LocalHeader(entry, packed);
    // Offset of this entry's local header, which the central record points back to.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    out += local + packed;
    std::string extra = NtfsExtra(entry);
    Put32(central, 0x02014b50);
    // Version made by is 63. The 22 bytes after the local header's 4-byte signature, from version
    // needed through uncompressed size, are copied so both records agree.
    Put16(central, 63);
    central += local.substr(4, 22);  // version needed .. sizes, as in the local header
    Put16(central, static_cast<std::uint32_t>(entry.name.size()));
    Put16(central, static_cast<std::uint32_t>(extra.size()));
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, entry.attributes);
    Put32(central, offset);
    central += entry.name + extra;
  }
  // The end record holds disk numbers 0, the entry count twice, the central directory's size and
  // start offset, and an empty comment.
  std::uint32_t directory = static_cast<std::uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, directory);
  Put16(out, 0);
  return out;
}

// Sums the 30-byte fixed local header and the name of every entry up to index, plus the packed
// data of the entries before it. For "a.txt" with 10 packed bytes followed by "b", index 1 gives
// 30+5+10+30+1 = 76.
std::size_t EntryDataOffset(const std::vector<ZipEntry>& entries, std::size_t index) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i <= index; ++i) {
    offset += 30 + entries[i].name.size();
    if (i < index) offset += Packed(entries[i]).size();
  }
  return offset;
}

// Fields not set stay zero, so the milliseconds are 0.
FILETIME UtcFileTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME system = {};
  system.wYear = static_cast<WORD>(year);
  system.wMonth = static_cast<WORD>(month);
  system.wDay = static_cast<WORD>(day);
  system.wHour = static_cast<WORD>(hour);
  system.wMinute = static_cast<WORD>(minute);
  system.wSecond = static_cast<WORD>(second);
  FILETIME time = {};
  SystemTimeToFileTime(&system, &time);
  return time;
}

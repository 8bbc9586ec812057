/*
 * Lists entry names by finding the ZIP end-of-central-directory record and walking the central
 * directory records it points to, turning each slash into a backslash.
 */
#include "app/image/payload_names.h"

#include "app/image/payload.h"

namespace {

constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralRecordSize = 46;

std::uint32_t U16(const std::uint8_t* at) { return at[0] | at[1] << 8; }
std::uint32_t U32(const std::uint8_t* at) { return U16(at) | U16(at + 2) << 16; }

}  // namespace

std::vector<Text> ZipEntryNames(ByteView archive) {
  std::vector<Text> names;
  if (archive.size < kEndRecordSize) return names;
  std::size_t end = archive.size - kEndRecordSize;
  while (end > 0 && U32(archive.data + end) != kEndOfDirectory) --end;
  if (U32(archive.data + end) != kEndOfDirectory) return names;
  std::size_t count = U16(archive.data + end + 10), at = U32(archive.data + end + 16);
  for (std::size_t index = 0; index < count; ++index) {
    // A record that runs past the archive or lacks its signature ends the list early.
    if (at > archive.size || archive.size - at < kCentralRecordSize || U32(archive.data + at) != kCentralHeader) break;
    const std::uint8_t* record = archive.data + at;
    std::size_t name_size = U16(record + 28);
    if (archive.size - at - kCentralRecordSize < name_size) break;
    Text name(reinterpret_cast<const char*>(record + kCentralRecordSize), name_size);
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    names.push_back(name);
    // The next record follows the 46 fixed bytes, the name, and the extra-field and comment
    // lengths stored at offsets 30 and 32.
    at += kCentralRecordSize + name_size + U16(record + 30) + U16(record + 32);
  }
  return names;
}

std::vector<Text> PayloadEntryNames() { return ZipEntryNames(PayloadArchive()); }

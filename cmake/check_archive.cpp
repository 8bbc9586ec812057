// check_archive ARCHIVE: refuses, at build time, a product archive that the installer would
// refuse on the user's machine: not a ZIP it accepts, an entry it cannot extract (encrypted,
// or neither stored nor deflated), an entry name that is unsafe or not GBK, or two names that
// Windows takes for one file (differing only in case or trailing dots, or the same twice). Built natively
// from the installer's own name check. Prints what is wrong and exits 1; exits 0 when fine.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/system/entry_name.h"

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;

struct Bytes {
  std::vector<unsigned char> data;
  bool Has(std::size_t at, std::size_t count) const { return at <= data.size() && data.size() - at >= count; }
  std::uint32_t U16(std::size_t at) const { return data[at] | data[at + 1] << 8; }
  std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
};

int Refuse(const char* archive, const std::string& why) {
  std::fprintf(stderr, "error: the product archive %s would be refused by the installer: %s\n", archive, why.c_str());
  return 1;
}

std::string Printable(const std::string& name) {
  std::string text;
  for (unsigned char c : name) {
    char hex[8];
    std::snprintf(hex, sizeof(hex), c < 0x20 || c >= 0x7F ? "\\x%02X" : "%c", c);
    text += hex;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_archive ARCHIVE\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) return Refuse(argv[1], "it cannot be read");
  Bytes zip{std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {})};
  if (!zip.Has(0, 32) || zip.U32(0) != kLocalHeader || static_cast<std::int32_t>(zip.U32(24)) < 1) {
    return Refuse(argv[1], "it is not a ZIP archive that starts with a named entry");
  }
  std::size_t end = zip.data.size() - 22;
  while (end > 0 && zip.U32(end) != kEndOfDirectory) --end;
  if (zip.U32(end) != kEndOfDirectory) return Refuse(argv[1], "it has no end-of-directory record");
  std::size_t count = zip.U16(end + 10), at = zip.U32(end + 16);
  std::vector<std::string> names;
  for (std::size_t index = 0; index < count; ++index) {
    if (!zip.Has(at, 46) || zip.U32(at) != kCentralHeader) return Refuse(argv[1], "its central directory is damaged");
    std::size_t name_size = zip.U16(at + 28), next = at + 46 + name_size + zip.U16(at + 30) + zip.U16(at + 32);
    if (!zip.Has(at + 46, name_size)) return Refuse(argv[1], "its central directory is damaged");
    std::string name(zip.data.begin() + at + 46, zip.data.begin() + at + 46 + name_size);
    if (!IsSafeEntryName(name)) {
      return Refuse(argv[1], "entry name \"" + Printable(name) + "\" is unsafe (absolute, a parent step, a drive, "
                             "a stream or a device) or not GBK");
    }
    std::uint32_t flags = zip.U16(at + 8), method = zip.U16(at + 10);
    if ((flags & 1) || (method != 0 && method != 8)) {
      return Refuse(argv[1], "entry \"" + Printable(name) + "\" is encrypted or neither stored nor deflated");
    }
    names.push_back(name);
    at = next;
  }
  if (auto duplicate = FindDuplicateEntryNames(names)) {
    return Refuse(argv[1], "entry names \"" + Printable(names[duplicate->first]) + "\" and \"" +
                               Printable(names[duplicate->second]) + "\" name the same file on Windows");
  }
  return 0;
}

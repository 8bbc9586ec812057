// libFuzzer target for the archive entry-name check, built natively (scripts/fuzz-names).
//
// The oracle is a small model of how Windows resolves TARGET\name: the name is decoded as GBK
// (code page 936), both "/" and "\" separate steps, each step loses its trailing dots and
// blanks, "." stays and ".." goes up, a drive letter or stream needs ":", and a device name
// (CON, NUL, COM1... with any extension) opens the device instead of a file. For every name
// the check accepts, the model must find a plain path inside the target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/system/entry_name.h"

namespace model {

// The name as characters, a double-byte character as one number; false when not GBK.
bool Decode(const std::string& name, std::vector<unsigned>& chars) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x80) {
      chars.push_back(byte);
      continue;
    }
    if (byte == 0x80 || byte == 0xFF || i + 1 == name.size()) return false;
    unsigned trail = static_cast<unsigned char>(name[++i]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    chars.push_back(byte << 8 | trail);
  }
  return true;
}

std::string Upper(const std::vector<unsigned>& step) {
  std::string text;
  for (unsigned c : step) text += c < 0x80 ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c) : '?';
  return text;
}

bool IsDevice(std::vector<unsigned> step) {
  std::vector<unsigned> base;
  for (unsigned c : step) {
    if (c == '.') break;
    base.push_back(c);
  }
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::string word = Upper(base);
  if (word == "CON" || word == "PRN" || word == "AUX" || word == "NUL" || word == "CONIN$" || word == "CONOUT$") {
    return true;
  }
  return word.size() == 4 && (word.compare(0, 3, "COM") == 0 || word.compare(0, 3, "LPT") == 0) && word[3] >= '0' &&
         word[3] <= '9';
}

// True when TARGET\name resolves to a plain file or folder at or below TARGET.
bool StaysInside(const std::string& name) {
  std::vector<unsigned> chars;
  if (name.empty() || !Decode(name, chars)) return false;
  if (chars[0] == '/' || chars[0] == '\\') return false;  // from the drive's root
  std::vector<std::vector<unsigned>> steps(1);
  for (unsigned c : chars) {
    if (c == ':' || c == 0) return false;  // drive letter, stream, or a cut path
    if (c == '/' || c == '\\') {
      steps.emplace_back();
    } else {
      steps.back().push_back(c);
    }
  }
  int depth = 0;
  for (std::vector<unsigned>& step : steps) {
    std::size_t dots = 0, others = 0;
    for (unsigned c : step) {
      if (c == '.') {
        ++dots;
      } else if (c != ' ') {
        ++others;
      }
    }
    if (others == 0 && dots >= 2) {  // "..", and what Windows trims to it
      if (--depth < 0) return false;
      continue;
    }
    while (!step.empty() && (step.back() == '.' || step.back() == ' ')) step.pop_back();
    if (step.empty()) continue;  // "", "." or blanks: the same folder
    if (IsDevice(step)) return false;
    ++depth;
  }
  return true;
}

}  // namespace model

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string name(reinterpret_cast<const char*>(data), size);
  bool accepted = IsSafeEntryName(name);
  if (accepted && !model::StaysInside(name)) std::abort();  // the check let a hostile name through

  // The GBK walk always moves forward and ends exactly at the end.
  std::size_t at = 0;
  while (at < name.size()) {
    std::size_t next = gbk::NextCharOffset(name, at);
    if (next <= at || next > name.size()) std::abort();
    at = next;
  }
  if (gbk::LastCharOffset(name) > name.size()) std::abort();
  if (accepted && !gbk::IsWellFormed(name)) std::abort();
  return 0;
}

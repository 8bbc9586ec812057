#include "app/system/entry_name.h"

#include <map>

namespace gbk {

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

namespace {

bool IsTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

unsigned char ByteAt(const std::string& text, std::size_t offset) { return static_cast<unsigned char>(text[offset]); }

}  // namespace

std::size_t NextCharOffset(const std::string& text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  std::size_t step = IsLeadByte(ByteAt(text, offset)) && offset + 1 < text.size() ? 2 : 1;
  return offset + step;
}

std::size_t LastCharOffset(const std::string& text) {
  // Trail bytes can look like lead bytes, so the walk must start at the beginning.
  std::size_t last = text.size();
  for (std::size_t at = 0; at < text.size(); at = NextCharOffset(text, at)) last = at;
  return last;
}

bool EndsWithBackslash(const std::string& text) {
  std::size_t last = LastCharOffset(text);
  return last + 1 == text.size() && text[last] == '\\';
}

bool IsWellFormed(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    unsigned char byte = ByteAt(text, at);
    if (byte < 0x80) continue;
    if (!IsLeadByte(byte) || at + 1 >= text.size() || !IsTrailByte(ByteAt(text, at + 1))) return false;
    ++at;
  }
  return true;
}

}  // namespace gbk

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(const std::string& text, const char* word) {
  std::size_t at = 0;
  for (; word[at] != '\0'; ++at) {
    if (at >= text.size() || Upper(text[at]) != word[at]) return false;
  }
  return at == text.size();
}

// A step as Windows sees it: trailing dots and blanks go.
std::string TrimTrailingDotsAndBlanks(std::string step) {
  while (!step.empty() && (step.back() == '.' || step.back() == ' ')) step.pop_back();
  return step;
}

// A step that Windows could resolve to the parent folder: "..", and also ". ." or "...",
// since it trims trailing dots and blanks.
bool IsParentStep(const std::string& step) {
  int dots = 0;
  for (char c : step) {
    if (c == '.') {
      ++dots;
    } else if (c != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

// Windows opens a device for these base names whatever extension follows ("nul.txt") and
// whatever dots and blanks trail them ("con .", "aux  .log").
bool IsDeviceStep(const std::string& step) {
  std::string base = step.substr(0, step.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (EqualsIgnoringCase(base, device)) return true;
  }
  if (base.size() != 4 || base[3] < '0' || base[3] > '9') return false;
  std::string prefix = base.substr(0, 3);
  return EqualsIgnoringCase(prefix, "COM") || EqualsIgnoringCase(prefix, "LPT");
}

bool IsSafeStep(const std::string& step) {
  return !IsParentStep(step) && !IsDeviceStep(TrimTrailingDotsAndBlanks(step));
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || IsSeparator(name[0]) || !gbk::IsWellFormed(name)) return false;
  std::size_t step_start = 0;
  for (std::size_t at = 0;; at = gbk::NextCharOffset(name, at)) {
    bool end = at >= name.size();
    // ':' covers drive letters and alternate data streams; NUL would cut the path short.
    if (!end && (name[at] == ':' || name[at] == '\0')) return false;
    if (end || IsSeparator(name[at])) {
      if (!IsSafeStep(name.substr(step_start, at - step_start))) return false;
      if (end) return true;
      step_start = at + 1;
    }
  }
}

namespace {

// GBK's lower-case letters that have an upper-case partner in GBK, as runs of second bytes
// under one lead byte, with the distance to the partner.
struct CaseRun {
  unsigned char lead, first, last;
  int to_upper;
};
constexpr CaseRun kGbkCaseRuns[] = {
    {0xA2, 0xA1, 0xAA, +0x50},  // small Roman numerals i..x
    {0xA3, 0xE1, 0xFA, -0x20},  // full-width a..z
    {0xA6, 0xC1, 0xD8, -0x20},  // Greek
    {0xA7, 0xD1, 0xF1, -0x30},  // Cyrillic
};

void AppendFolded(std::string& key, const std::string& name, std::size_t at, std::size_t next) {
  if (next - at == 1) {
    key += Upper(name[at]);
    return;
  }
  auto lead = static_cast<unsigned char>(name[at]);
  auto trail = static_cast<unsigned char>(name[at + 1]);
  for (const CaseRun& run : kGbkCaseRuns) {
    if (lead == run.lead && trail >= run.first && trail <= run.last) trail = static_cast<unsigned char>(trail + run.to_upper);
  }
  key += static_cast<char>(lead);
  key += static_cast<char>(trail);
}

}  // namespace

std::string EntryNameKey(const std::string& name) {
  std::string key, step;
  auto close_step = [&] {
    step = TrimTrailingDotsAndBlanks(step);
    if (!step.empty()) key += (key.empty() ? "" : "\\") + step;
    step.clear();
  };
  for (std::size_t at = 0; at < name.size();) {
    std::size_t next = gbk::NextCharOffset(name, at);
    if (next - at == 1 && IsSeparator(name[at])) {
      close_step();
    } else {
      AppendFolded(step, name, at, next);
    }
    at = next;
  }
  close_step();
  return key;
}

std::optional<std::pair<std::size_t, std::size_t>> FindDuplicateEntryNames(const std::vector<std::string>& names) {
  std::map<std::string, std::size_t> seen;
  for (std::size_t index = 0; index < names.size(); ++index) {
    auto [place, added] = seen.emplace(EntryNameKey(names[index]), index);
    if (!added) return std::make_pair(place->second, index);
  }
  return std::nullopt;
}

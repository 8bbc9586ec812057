#include "ui/msgbox/line_breaks.h"

#include <algorithm>
#include <vector>

namespace {

bool IsOneOf(const Text& character, const char* const* set, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (character == set[i]) return true;
  return false;
}

bool IsAsciiDigit(const Text& c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }
bool IsBlank(const Text& c) { return c == " "; }
// One ASCII character other than a blank: letters, digits and the signs inside words,
// switches and paths ("QuillonSetup.exe", "/LOG=", "D:\Apps").
bool IsAsciiWordCharacter(const Text& c) {
  return c.size() == 1 && static_cast<unsigned char>(c[0]) > ' ' && static_cast<unsigned char>(c[0]) < 0x80;
}

// The characters of a line, each one GBK character.
std::vector<Text> CharactersOf(const Text& line) {
  std::vector<Text> characters;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t next = std::max(NextCharOffset(line, at), at + 1);
    characters.push_back(line.substr(at, next - at));
    at = next;
  }
  return characters;
}

Text Join(const std::vector<Text>& characters, std::size_t from, std::size_t to) {
  Text joined;
  for (std::size_t i = from; i < to; ++i) joined += characters[i];
  return joined;
}

// The line [from, to) without the blanks it ends with.
Text LineText(const std::vector<Text>& characters, std::size_t from, std::size_t to) {
  while (to > from && IsBlank(characters[to - 1])) --to;
  return Join(characters, from, to);
}

// Whether the line may break before characters[at]: the rules for the two characters, and a
// number stays with what follows its blanks (a unit, or the text it numbers).
bool MayBreakAt(const std::vector<Text>& characters, std::size_t at) {
  if (!MayBreakBetween(characters[at - 1], characters[at])) return false;
  if (!IsBlank(characters[at - 1])) return true;
  std::size_t word = at - 1;
  while (word > 0 && IsBlank(characters[word - 1])) --word;
  return word == 0 || !IsAsciiDigit(characters[word - 1]);
}

// Breaks one line (no LF in it) into lines no wider than `width`.
void BreakOneLine(const std::vector<Text>& characters, int width, const LineMeasure& measure, Text& out) {
  std::size_t start = 0;
  const std::size_t count = characters.size();
  bool first = true;
  while (start < count) {
    if (!first) {
      while (start < count && IsBlank(characters[start])) ++start;  // a break's blanks go
      if (start == count) break;
      out += '\n';
    }
    first = false;
    if (measure(LineText(characters, start, count)) <= width) {
      out += LineText(characters, start, count);
      return;
    }
    // The furthest place the rules allow whose line still fits; widths grow with the line.
    std::vector<std::size_t> places;
    for (std::size_t at = start + 1; at < count; ++at)
      if (MayBreakAt(characters, at)) places.push_back(at);
    auto fits = [&](std::size_t at) { return measure(LineText(characters, start, at)) <= width; };
    std::size_t end = 0;
    std::size_t low = 0, high = places.size();  // places[0, low) fit
    while (low < high) {
      std::size_t middle = (low + high) / 2;
      if (fits(places[middle])) low = middle + 1;
      else high = middle;
    }
    if (low > 0) end = places[low - 1];
    if (end == 0) {
      // Nothing the rules allow fits: the longest run of characters that does, one at least.
      std::size_t lo = start + 1, hi = count;  // [start, lo) fits or is one character
      while (lo < hi) {
        std::size_t middle = (lo + hi + 1) / 2;
        if (fits(middle)) lo = middle;
        else hi = middle - 1;
      }
      end = lo;
    }
    out += LineText(characters, start, end);
    start = end;
  }
}

}  // namespace

bool IsClosingPunctuation(const Text& character) {
  static const char* const kClosing[] = {"，", "、", "。", "．", "；", "：", "！", "？", "）", "》", "〉", "」",
                                         "』", "】", "〕", "］", "｝", "”", "’", "…", "％", "·",
                                         ",",  ".",  ";",  ":",  "!",  "?",  ")",  "]",  "}",  "%"};
  return IsOneOf(character, kClosing, sizeof(kClosing) / sizeof(kClosing[0]));
}

bool IsOpeningBracket(const Text& character) {
  static const char* const kOpening[] = {"（", "《", "〈", "「", "『", "【", "〔", "［", "｛", "“", "‘", "(", "[", "{"};
  return IsOneOf(character, kOpening, sizeof(kOpening) / sizeof(kOpening[0]));
}

bool MayBreakBetween(const Text& before, const Text& after) {
  if (IsClosingPunctuation(after) || IsOpeningBracket(before)) return false;
  if (IsBlank(after)) return false;  // a break comes after the blanks, which then go
  if (IsBlank(before)) return true;
  if (IsAsciiWordCharacter(before) && IsAsciiWordCharacter(after)) return before == "\\";
  return true;
}

Text BreakLines(const Text& text, int width, const LineMeasure& measure) {
  Text out;
  out.reserve(text.size() + 32);
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == Text::npos) end = text.size();
    BreakOneLine(CharactersOf(text.substr(start, end - start)), width, measure, out);
    if (end == text.size()) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

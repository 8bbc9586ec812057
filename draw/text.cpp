#include "draw/text.h"

#include <windows.h>

bool IsLeadByteAt(const Text& text, std::size_t offset) {
  return offset < text.size() && IsDBCSLeadByteEx(kTextCodePage, static_cast<BYTE>(text[offset]));
}

std::size_t NextCharOffset(const Text& text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  // A lead byte with no trail byte after it (a cut-off string) counts as one character.
  std::size_t step = IsLeadByteAt(text, offset) && offset + 1 < text.size() ? 2 : 1;
  return offset + step;
}

std::size_t LastCharOffset(const Text& text) {
  // Trail bytes can look like lead bytes, so the walk must start at the beginning.
  std::size_t last = text.size();
  for (std::size_t at = 0; at < text.size(); at = NextCharOffset(text, at)) last = at;
  return last;
}

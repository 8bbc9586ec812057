#pragma once
// Text and byte strings shared by every layer.
//
// Text is NUL-free GBK text (code page 936), whatever the system's ANSI code page is:
// lengths and positions count bytes, and no operation may split a double-byte character.
// A ByteSet is a counted byte string, such as a skin picture or the payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Text = std::string;

// The code page of every Text, named in every conversion: the system's ANSI code page
// (CP_ACP) may be another one, and the text must read the same there.
constexpr unsigned kTextCodePage = 936;
using ByteSet = std::vector<std::uint8_t>;

// A read-only view of bytes that live elsewhere (stored constants, buffers).
struct ByteView {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// True when the byte at `text[offset]` starts a double-byte character of code page 936.
bool IsLeadByteAt(const Text& text, std::size_t offset);

// Offset of the character after the one starting at `offset` (never past the end).
std::size_t NextCharOffset(const Text& text, std::size_t offset);

// Offset where the last character of `text` starts; text.size() when it is empty.
std::size_t LastCharOffset(const Text& text);

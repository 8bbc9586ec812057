#pragma once
// GBK text on the clipboard: copied as CF_TEXT (the GBK bytes) and CF_UNICODETEXT (the same
// text converted from code page 936), and read back as GBK on any system code page.
#include <windows.h>

#include <cstddef>

#include "draw/text.h"

// False when the clipboard cannot be opened or neither format could be placed. A block
// the clipboard has taken is never freed here; one it refused is.
bool PutClipboardText(HWND owner, const Text& text);
// The clipboard's text as GBK: CF_TEXT where the system's ANSI code page is 936, else
// CF_UNICODETEXT converted to code page 936. Empty when there is none.
Text GetClipboardText(HWND owner);
// The text of a CF_TEXT block of `size` bytes: it ends at the first NUL or at the block's
// end, and lone lead bytes (such as a last byte cut from its trail) are dropped.
Text TextFromClipboardBlock(const char* bytes, std::size_t size);

/*
 * Copies GBK text to the clipboard in two formats and reads it back as GBK. PutClipboardText opens
 * the clipboard through the OpenedClipboard guard and empties it. It then places the raw bytes as
 * CF_TEXT and their wide conversion as CF_UNICODETEXT, each copied into its own movable global
 * block by PlaceBlock. GetClipboardText picks one format by the system's ANSI code page, and
 * ReadBlock hands the locked bytes and the block size to a callback that stops at the first NUL.
 */
#include "ui/controls/text_clipboard.h"

#include <cstring>

#include "draw/drawing_object.h"
#include "ui/controls/edit_text.h"

namespace {

// Copies `size` bytes into a new movable block and hands it to the clipboard.
bool PlaceBlock(UINT format, const void* data, std::size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return false;
  void* target = GlobalLock(block);
  if (!target) {
    GlobalFree(block);
    return false;
  }
  std::memcpy(target, data, size);
  GlobalUnlock(block);
  if (SetClipboardData(format, block)) return true;  // the clipboard owns the block now
  GlobalFree(block);
  return false;
}

// Closes the clipboard on every path.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool IsOpen() const { return open_; }

 private:
  bool open_;
};

// The locked bytes of a clipboard format, copied out with the block's size.
template <class Read>
bool ReadBlock(UINT format, Read read) {
  HANDLE block = GetClipboardData(format);
  if (!block) return false;
  // GlobalSize can be larger than the data written, so the callbacks bound their scan by it and
  // stop at the first NUL.
  const std::size_t size = GlobalSize(block);
  const void* data = GlobalLock(block);
  if (!data) return false;
  read(data, size);
  GlobalUnlock(block);
  return true;
}

}  // namespace

bool PutClipboardText(HWND owner, const Text& text) {
  OpenedClipboard clipboard(owner);
  if (!clipboard.IsOpen() || !EmptyClipboard()) return false;
  // The +1 carries the terminating NUL: text of 5 bytes goes out as a 6-byte block.
  const bool ansi = PlaceBlock(CF_TEXT, text.c_str(), text.size() + 1);
  const WideText wide = TextToWide(text);
  // Sizes are in bytes: 3 wide characters plus the NUL take (3 + 1) * 2 = 8.
  const bool unicode = PlaceBlock(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  return ansi || unicode;
}

Text TextFromClipboardBlock(const char* bytes, std::size_t size) {
  const void* end = std::memchr(bytes, 0, size);
  const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes) : size;
  return SanitizeGbk(Text(bytes, length));
}

Text GetClipboardText(HWND owner) {
  OpenedClipboard clipboard(owner);
  if (!clipboard.IsOpen()) return {};
  Text text;
  // CF_TEXT is taken as is only when the system's ANSI code page is kTextCodePage; otherwise the
  // Unicode form is read and converted.
  if (GetACP() == kTextCodePage) {
    ReadBlock(CF_TEXT, [&](const void* data, std::size_t size) {
      text = TextFromClipboardBlock(static_cast<const char*>(data), size);
    });
    return text;
  }
  ReadBlock(CF_UNICODETEXT, [&](const void* data, std::size_t size) {
    const auto* units = static_cast<const wchar_t*>(data);
    std::size_t count = 0;
    while (count < size / sizeof(wchar_t) && units[count] != 0) ++count;
    text = WideToGbk(WideText(units, count));
  });
  return text;
}

// GBK text on the real clipboard: both formats written, and what a paste reads back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "ui/controls/text_clipboard.h"

namespace {

// Puts raw bytes on the clipboard as CF_TEXT only, as another program might.
void PutRawText(const char* bytes, std::size_t size) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
}

TEST(TextClipboard, CopyWritesGbkAndUtf16) {
  ASSERT_TRUE(PutClipboardText(nullptr, "a\xD6\xD0"));  // a中
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE ansi = GetClipboardData(CF_TEXT);
  ASSERT_NE(ansi, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(ansi)), "a\xD6\xD0");
  GlobalUnlock(ansi);
  HANDLE wide = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(wide, nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(wide)), L"a\x4E2D");
  GlobalUnlock(wide);
  CloseClipboard();
  EXPECT_EQ(GetClipboardText(nullptr), "a\xD6\xD0");
}

TEST(TextClipboard, PasteStopsAtNulAndDropsALoneLeadByte) {
  PutRawText("ab\xD6", 4);
  EXPECT_EQ(GetClipboardText(nullptr), "ab");
  PutRawText("x\0yz", 4);
  EXPECT_EQ(GetClipboardText(nullptr), "x");
  EXPECT_EQ(TextFromClipboardBlock("abc", 2), "ab") << "no NUL inside the block: its size ends it";
  EXPECT_EQ(TextFromClipboardBlock("a\xD6", 2), "a");
}

}  // namespace

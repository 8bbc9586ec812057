// Path joining and name checks on GBK text, where a double-byte character may end in the
// byte of a backslash.
#include <gtest/gtest.h>

#include "app/system/paths.h"
#include "tests/support/test_files.h"

namespace {

struct JoinCase {
  Text folder, name, joined;
};

TEST(JoinPath, InsertsExactlyOneBackslash) {
  const JoinCase cases[] = {
      {"D:\\", "quill.zip", "D:\\quill.zip"},
      {"D:\\Games", "quill.zip", "D:\\Games\\quill.zip"},
      {"D:\\Games\\", "quillsuite\\quill.exe", "D:\\Games\\quillsuite\\quill.exe"},
      // "乗" is 0x81 0x5C in GBK: its trail byte is not a backslash.
      {"D:\\软件乗", "quill.zip", "D:\\软件乗\\quill.zip"},
      {"D:\\软件乗\\", "quill.zip", "D:\\软件乗\\quill.zip"},
  };
  for (const JoinCase& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder;
}

TEST(EndsWithBackslash, DecidesOnCharactersNotBytes) {
  EXPECT_TRUE(EndsWithBackslash("D:\\"));
  EXPECT_TRUE(EndsWithBackslash("D:\\乗\\"));
  EXPECT_FALSE(EndsWithBackslash("D:\\乗"));
  EXPECT_FALSE(EndsWithBackslash(""));
  EXPECT_FALSE(EndsWithBackslash("D:"));
}

TEST(IsSafeEntryName, AcceptsOnlyNamesThatStayInside) {
  const char* safe[] = {"quillsuite/", "quillsuite/quill.exe", "a/b/c.txt", "a..b/c", "...x", "乗/表乗.txt",
                        "a\\b.txt", "console.txt", "nul1", "com10", "lpt", "a/auxiliary/b", "comx.txt", "x/con-1"};
  const char* unsafe[] = {"",         "/abs",          "\\abs",        "C:x",        "C:/x",       "a/b:c",
                          "..",       "../x",          "a/../../x",    "a\\..\\x",   "a/..",       ".. /x",
                          "a/. ./x"};
  for (const char* name : safe) EXPECT_TRUE(IsSafeEntryName(name)) << name;
  for (const char* name : unsafe) EXPECT_FALSE(IsSafeEntryName(name)) << name;
  EXPECT_FALSE(IsSafeEntryName(Text("a\0/../x", 7)));
}

TEST(IsSafeEntryName, RefusesDeviceNamesInAnyStep) {
  // Device names are matched in any case, with any extension, with trailing dots or blanks, in any
  // step of the path, and also after a double-byte step.
  const char* devices[] = {"nul",       "NUL",      "con",       "prn",        "aux",        "com1",
                           "COM9",      "lpt1",     "LPT9",      "com0",       "conin$",     "CONOUT$",
                           "nul.txt",   "Con.tar.gz", "aux.",    "prn. . ",    "nul .txt",   "com3 ",
                           "a/nul",     "a\\lpt2.log/", "quillsuite/CON/readme.txt", "软件/aux.dll"};
  for (const char* name : devices) EXPECT_FALSE(IsSafeEntryName(name)) << name;
}

TEST(IsSafeEntryName, RefusesNamesThatAreNotGbk) {
  // Each of these byte runs falls outside GBK's lead or trail ranges, so the whole name is
  // refused.
  const Text not_gbk[] = {"\x80.txt", "a\xff", "a/\x81", "\x81\x7f.txt", "\x81\x30", "\xfe\xff", "x\xc8"};
  for (const Text& name : not_gbk) EXPECT_FALSE(IsSafeEntryName(name)) << name;
  EXPECT_TRUE(IsSafeEntryName("\x81\x40/\xfe\xfe.txt"));  // the edges of GBK's ranges
}

TEST(Gbk, WalksCharactersByGbkRangesWhateverTheSystemCodePage) {
  Text text = "a乗\\";  // 61, 81 5C, 5C
  EXPECT_EQ(gbk::NextCharOffset(text, 0), 1u);
  // Offset 1 holds a lead byte, so the next character starts two bytes on, at 3.
  EXPECT_EQ(gbk::NextCharOffset(text, 1), 3u);
  // The last character is the single backslash at 3, not the 0x5C that ends the character before
  // it.
  EXPECT_EQ(gbk::LastCharOffset(text), 3u);
  EXPECT_TRUE(gbk::EndsWithBackslash(text));
  EXPECT_FALSE(gbk::EndsWithBackslash("a乗"));
  // A lead byte with nothing after it moves the walk on by one byte only, so the walk never steps
  // past the end.
  EXPECT_EQ(gbk::NextCharOffset("\x81", 0), 1u);  // a lead byte cut off at the end
}

TEST(WideFromGbk, ConvertsWithCodePage936AndRefusesInvalidText) {
  EXPECT_EQ(WideFromGbk("软件乗"), std::wstring(L"\u8F6F\u4EF6\u4E57"));
  EXPECT_EQ(WideFromGbk(""), std::wstring());
  // A lead byte cut off at the end makes the whole conversion fail rather than drop the byte.
  EXPECT_FALSE(WideFromGbk("a\x81").has_value());
  // A path holding a NUL gives an empty wide string, not the part before the NUL.
  EXPECT_EQ(WidePath(Text("a\0b", 3)), std::wstring());
}

TEST(CreateFolderTree, CreatesEveryMissingParentAndFailsUnderAFile) {
  ScratchFolder scratch("paths");
  EXPECT_TRUE(CreateFolderTree(scratch / "乗\\b\\c"));
  EXPECT_TRUE(PathExists(scratch / "乗\\b\\c"));
  EXPECT_TRUE(CreateFolderTree(scratch / "乗\\b\\c\\"));  // exists already

  ASSERT_TRUE(WriteFileBytes(scratch / "file.txt", "x"));
  // A file in the path makes creation fail instead of being passed through as a folder.
  EXPECT_FALSE(CreateFolderTree(scratch / "file.txt\\sub"));
  EXPECT_FALSE(CreateFolderTree(""));
}

}  // namespace

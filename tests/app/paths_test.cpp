// Path joining and name checks on GBK text, where a double-byte character may end in the
// byte of a backslash.
#include <gtest/gtest.h>

#include "app/paths.h"
#include "tests/support/test_files.h"

namespace {

// Each case gives a folder, a name to add under it, and the single path expected from joining
// them.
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
  // The last byte here is 0x5C, yet it is the trail of a double-byte character, so the path does
  // not end in a separator.
  EXPECT_FALSE(EndsWithBackslash("D:\\乗"));
  EXPECT_FALSE(EndsWithBackslash(""));
  EXPECT_FALSE(EndsWithBackslash("D:"));
}

TEST(IsSafeEntryName, AcceptsOnlyNamesThatStayInside) {
  const char* safe[] = {"quillsuite/", "quillsuite/quill.exe", "a/b/c.txt", "a..b/c", "...x", "乗/表乗.txt",
                        "a\\b.txt"};
  // Refused here: rooted names, drive names, a colon anywhere, and steps of "..", also where a
  // blank sits among the dots.
  const char* unsafe[] = {"",         "/abs",          "\\abs",        "C:x",        "C:/x",       "a/b:c",
                          "..",       "../x",          "a/../../x",    "a\\..\\x",   "a/..",       ".. /x",
                          "a/. ./x"};
  for (const char* name : safe) EXPECT_TRUE(IsSafeEntryName(name)) << name;
  for (const char* name : unsafe) EXPECT_FALSE(IsSafeEntryName(name)) << name;
  // The explicit length keeps the NUL and the bytes after it; as a plain C string only "a" would
  // be checked, and that is accepted.
  EXPECT_FALSE(IsSafeEntryName(Text("a\0/../x", 7)));
}

TEST(CreateFolderTree, CreatesEveryMissingParentAndFailsUnderAFile) {
  ScratchFolder scratch("paths");
  EXPECT_TRUE(CreateFolderTree(scratch / "乗\\b\\c"));
  EXPECT_TRUE(PathExists(scratch / "乗\\b\\c"));
  // Running it on a tree that exists, with a trailing backslash, still reports success.
  EXPECT_TRUE(CreateFolderTree(scratch / "乗\\b\\c\\"));  // exists already

  ASSERT_TRUE(WriteFileBytes(scratch / "file.txt", "x"));
  EXPECT_FALSE(CreateFolderTree(scratch / "file.txt\\sub"));
  EXPECT_FALSE(CreateFolderTree(""));
}

}  // namespace

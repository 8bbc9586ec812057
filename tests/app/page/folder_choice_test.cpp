// The folder the page offers at start, and the checks a folder from the folder dialog must
// pass: a path that GBK can hold, and one under which every installed path fits MAX_PATH.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/page/folder_choice.h"
#include "app/system/paths.h"
#include "tests/support/zip_builder.h"

namespace {

constexpr char kNotGbk[] = "目录名含有无法使用的字符";
constexpr char kTrailingDot[] = "目录名的某一级以点或空格结尾，Windows 会把它们去掉，请换一个目录名";

struct ChoiceCase {
  const wchar_t* path;
  const char* folder;   // the GBK folder the field receives; nullptr when refused
  const char* refusal;  // refused: how the refusal begins
  const char* named;    // refused: how it names the folder ("?" for what GBK lacks), or nullptr
};

TEST(CheckChosenFolder, TakesOnlyPathsThatGbkHoldsAndNamesTheFolderItRefuses) {
  const ChoiceCase cases[] = {
      {L"D:\\Games", "D:\\Games", "", nullptr},
      {L"D:\\\x8F6F\x4EF6", "D:\\软件", "", nullptr},
      {L"D:\\\x4E57\\", "D:\\乗\\", "", nullptr},  // a GBK trail byte of 0x5C is no separator
      {L"D:\\Fran\xE7" L"ais", nullptr, kNotGbk, "D:\\Fran?ais"},   // no best fit to "c"
      {L"D:\\\xE9t\xE9", "D:\\été", "", nullptr},  // pinyin letters are GBK
      {L"D:\\Espa\xF1" L"a", nullptr, kNotGbk, "D:\\Espa?a"},
      {L"D:\\Spiele\\\xD83D\xDE00", nullptr, kNotGbk, "D:\\Spiele\\?"},  // outside the BMP
      {L"D:\\\x0E44\x0E17\x0E22", nullptr, kNotGbk, "D:\\???"},
      // A step typed into the dialog's field with a dot or a blank at its end: Windows
      // would install elsewhere than the field says.
      {L"D:\\Dot.", nullptr, kTrailingDot, nullptr},
      {L"D:\\a \\b", nullptr, kTrailingDot, nullptr},
      {L"D:\\a/b", "D:\\a\\b", "", nullptr},
  };
  for (const ChoiceCase& c : cases) {
    FolderChoice choice = CheckChosenFolder(c.path, 30);
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    if (c.folder) {
      ASSERT_TRUE(choice.folder.has_value()) << c.folder;
      EXPECT_EQ(*choice.folder, c.folder);
    } else {
      EXPECT_FALSE(choice.folder.has_value());
      EXPECT_EQ(choice.refusal.rfind(c.refusal, 0), 0u) << choice.refusal;
      if (c.named) EXPECT_NE(choice.refusal.find(Text("\n") + c.named), Text::npos) << choice.refusal;
    }
  }
}

TEST(CheckChosenFolder, RefusesAFolderWhoseInstalledPathsPassTheLimitAndNamesIt) {
  const std::size_t reach = 30;
  // "D:\" and letters up to a total of 259 characters with the separator and the reach.
  std::wstring longest_fit = L"D:\\" + std::wstring(kLongestSystemPath - reach - 1 - 3, L'a');
  EXPECT_TRUE(CheckChosenFolder(longest_fit, reach).folder.has_value());
  EXPECT_TRUE(CheckChosenFolder(longest_fit.substr(0, longest_fit.size() - 1) + L"\\", reach).folder.has_value());
  const std::wstring too_long[] = {longest_fit + L"a", longest_fit + L"a\\", std::wstring(278, L'b'),
                                   L"D:\\" + std::wstring(240, L'\x8F6F')};
  for (const std::wstring& path : too_long) {
    FolderChoice choice = CheckChosenFolder(path, reach);
    EXPECT_FALSE(choice.folder.has_value()) << path.size();
    EXPECT_NE(choice.refusal.find("259"), Text::npos) << choice.refusal;
    EXPECT_NE(choice.refusal.find("MAX_PATH 260"), Text::npos) << choice.refusal;
  }
}

TEST(InstalledTreeReach, IsTheLongestFileOrFolderWithRoomBelowIt) {
  std::string files = BuildZip({FolderEntry("q/"), FileEntry("q/abcdefghijklmnopqrstuvwxyz.txt", "x")});
  EXPECT_EQ(InstalledTreeReach({reinterpret_cast<const std::uint8_t*>(files.data()), files.size()}), 32u);
  std::string folders = BuildZip({FolderEntry("quillsuite/"), FolderEntry("quillsuite/signatures/"),
                                  FileEntry("quillsuite/signatures/s.dat", "x")});
  EXPECT_EQ(InstalledTreeReach({reinterpret_cast<const std::uint8_t*>(folders.data()), folders.size()}), 21u + 12u);
  std::string gbk = BuildZip({FileEntry("软件乗.txt", "x")});  // characters, not bytes
  EXPECT_EQ(InstalledTreeReach({reinterpret_cast<const std::uint8_t*>(gbk.data()), gbk.size()}), 7u);
  EXPECT_EQ(InstalledTreeReach({}), 0u);
}

TEST(InstalledTreeReach, OfTheCarriedPayloadIsItsLongestName) {
  // The fixture: "quillsuite/", "quillsuite/quill.exe", "quillsuite/Uninst.exe".
  EXPECT_EQ(PayloadTreeReach(), 22u);
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t old[MAX_PATH] = {};
    had_ = GetEnvironmentVariableW(name, old, MAX_PATH) > 0;
    old_ = old;
    SetEnvironmentVariableW(name, value);
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::wstring old_;
  bool had_ = false;
};

TEST(DefaultInstallFolder, KeepsAWritableFixedDriveAndOtherwiseOffersTheProgramFolder) {
  EXPECT_EQ(DefaultInstallFolder(L"C:\\"), "C:\\");
  {
    ScopedVariable programs(L"ProgramFiles", L"C:\\Program Files");
    // No drive is mapped to Q: (a machine without that drive).
    ASSERT_EQ(GetDriveTypeW(L"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(DefaultInstallFolder(L"Q:\\"), "C:\\Program Files\\");
  }
  {
    ScopedVariable programs(L"ProgramFiles", L"C:\\\x8F6F\x4EF6\\");
    EXPECT_EQ(DefaultInstallFolder(L"Q:\\"), "C:\\软件\\");
  }
  {
    // A program folder that GBK cannot name: the system drive's root.
    ScopedVariable programs(L"ProgramFiles", L"C:\\Programm\xE7");
    ScopedVariable drive(L"SystemDrive", L"C:");
    EXPECT_EQ(DefaultInstallFolder(L"Q:\\"), "C:\\");
  }
}

TEST(DefaultInstallFolder, OnThisMachineIsDOnlyWhereDIsAFixedDrive) {
  Text folder = DefaultInstallFolder();
  if (GetDriveTypeW(L"D:\\") == DRIVE_FIXED) {
    EXPECT_EQ(folder, "D:\\");
  } else {
    EXPECT_NE(folder, "D:\\");
  }
}

}  // namespace

// The uninstaller's removal on a small fixture: a folder tree, its journal records, a marker
// file and a registry key, as an install leaves them. What the user added or changed stays,
// folders go only when empty, a failure keeps the entry, a damaged journal is refused; and
// the uninstaller's own file, the program without its payload section, still loads.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "app/image/integrity.h"
#include "app/image/payload.h"
#include "app/image/uninstaller_image.h"
#include "app/install/install_journal.h"
#include "app/install/product_layout.h"
#include "app/install/uninstall_entry.h"
#include "app/system/file_layer.h"
#include "app/system/security.h"
#include "app/uninstall/uninstall.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "zlib.h"

namespace {

constexpr char kTestKey[] = "SOFTWARE\\QuillonUninstallTest";

JournalRecord FileRecord(const Text& path, const std::string& bytes) {
  JournalRecord record = JournalRecord::Of(JournalKind::File, path);
  record.size = bytes.size();
  record.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                                static_cast<uInt>(bytes.size())));
  return record;
}

bool KeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// An install of two folders, three files, a marker and a key, recorded as the install
// records them (parents before children).
class UninstallFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"app", "app\\sub"}) {
      ASSERT_TRUE(CreateDirectoryA((scratch_ / folder).c_str(), nullptr));
      Add(JournalRecord::Of(JournalKind::Folder, scratch_ / folder));
    }
    Write("app\\a.txt", "alpha");
    Write("app\\sub\\b.txt", "bravo");
    Write("app\\Uninst.exe", "the uninstaller");
    ASSERT_TRUE(WriteFileBytes(scratch_ / "marker.ini", "[sftc]\r\ntc=1\r\n"));
    Add(JournalRecord::Of(JournalKind::Marker, scratch_ / "marker.ini"));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    Add(JournalRecord::Of(JournalKind::Key, kTestKey));
  }
  void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTestKey); }

  void Add(const JournalRecord& record) { records_.push_back(record); }
  void Write(const Text& name, const std::string& bytes) {
    ASSERT_TRUE(WriteFileBytes(scratch_ / name, bytes));
    Add(FileRecord(scratch_ / name, bytes));
  }

  ScratchFolder scratch_{"uninstall"};
  std::vector<JournalRecord> records_;
};

TEST_F(UninstallFixture, RemovesWhatWasInstalledAndKeepsTheUsersFiles) {
  ASSERT_TRUE(WriteFileBytes(scratch_ / "app\\sub\\b.txt", "bravo, edited by the user"));
  ASSERT_TRUE(WriteFileBytes(scratch_ / "app\\notes.txt", "the user's own"));
  RemovalReport report = RemoveInstalled(records_, {});
  EXPECT_TRUE(report.Complete());
  EXPECT_EQ(report.changed, std::vector<Text>{scratch_ / "app\\sub\\b.txt"});
  // The changed file keeps its folder, the added one keeps the top folder; both are named.
  EXPECT_EQ(report.spared, (std::vector<Text>{scratch_ / "app\\sub", scratch_ / "app"}));
  // What went is listed, for the log: the unchanged files, then the marker and the key.
  EXPECT_EQ(report.removed, (std::vector<Text>{scratch_ / "app\\Uninst.exe", scratch_ / "app\\a.txt",
                                               scratch_ / "marker.ini", Text("HKEY_LOCAL_MACHINE\\") + kTestKey}));
  EXPECT_EQ(ListTree(scratch_.path()), "app\\\napp\\notes.txt\napp\\sub\\\napp\\sub\\b.txt\n");
  EXPECT_FALSE(KeyExists());
}

TEST_F(UninstallFixture, FoldersGoDeepestFirstAndTheUninstallerIsLeftForLast) {
  Text self = scratch_ / "app\\Uninst.exe";
  RemovalReport report = RemoveInstalled(records_, {self});
  EXPECT_TRUE(report.Complete());
  EXPECT_TRUE(report.changed.empty());
  // "sub" is empty and goes; "app" holds the uninstaller and waits for its helper.
  EXPECT_EQ(ListTree(scratch_.path()), "app\\\napp\\Uninst.exe\n");
  EXPECT_EQ(RecordedFoldersAbove(records_, self), std::vector<Text>{scratch_ / "app"});
  EXPECT_FALSE(KeyExists());
  EXPECT_FALSE(PathExists(scratch_ / "marker.ini"));
}

TEST_F(UninstallFixture, AFileThatCannotBeRemovedIsNamedAndTheEntryStays) {
  HANDLE held = CreateFileA((scratch_ / "app\\a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RemovalReport report = RemoveInstalled(records_, {});
  CloseHandle(held);
  EXPECT_EQ(report.remaining, std::vector<Text>{scratch_ / "app\\a.txt"});
  EXPECT_TRUE(PathExists(scratch_ / "app\\a.txt"));
  EXPECT_TRUE(KeyExists()) << "the uninstall entry must stay for another try";
  EXPECT_TRUE(PathExists(scratch_ / "marker.ini"));
}

TEST_F(UninstallFixture, TheJournalIsReadOnlyWhenWhole) {
  Text journal = scratch_ / "uninst.dat";
  std::vector<JournalRecord> read;
  EXPECT_EQ(LoadFinishedJournal(journal, &read), JournalState::Missing);
  std::string whole = FinishedJournal(records_);
  std::string flipped = whole;
  flipped[flipped.find("a.txt")] = 'c';
  const struct {
    const char* name;
    std::string bytes;
    JournalState state;
  } cases[] = {
      {"whole", whole, JournalState::Ready},
      {"a byte changed", flipped, JournalState::Damaged},
      {"the end line cut", whole.substr(0, whole.rfind("end\t")), JournalState::Damaged},
      {"cut inside a record", whole.substr(0, whole.size() / 2), JournalState::Damaged},
      {"empty", std::string(), JournalState::Damaged},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileBytes(journal, c.bytes));
    read.clear();
    EXPECT_EQ(LoadFinishedJournal(journal, &read), c.state) << c.name;
    EXPECT_EQ(read.size(), c.state == JournalState::Ready ? records_.size() : 0u) << c.name;
  }
  // Nothing was touched on the way.
  EXPECT_EQ(ListTree(scratch_.path()),
            "app\\\napp\\Uninst.exe\napp\\a.txt\napp\\sub\\\napp\\sub\\b.txt\nmarker.ini\nuninst.dat\n");
  EXPECT_TRUE(KeyExists());
}

TEST_F(UninstallFixture, ARunningProgramOfTheInstallIsNamed) {
  Text program = scratch_ / "app\\quill.exe";
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "..\\product\\quill.exe").c_str(), program.c_str(), FALSE));
  std::string bytes = ReadFileBytes(program);
  Add(FileRecord(program, bytes));
  EXPECT_TRUE(RunningPrograms(records_).empty());
  {
    ChildProcess running("\"" + program + "\"");
    ASSERT_TRUE(running.started());
    ASSERT_NE(WaitForWindow(running.id(), nullptr, 20000), nullptr);
    EXPECT_EQ(RunningPrograms(records_), std::vector<Text>{program});
  }
  EXPECT_TRUE(RunningPrograms(records_).empty());
}

// A journal is a file the user may write: only what an install may touch is accepted.
TEST(UninstallJournal, ReachesNoFurtherThanTheInstall) {
  const Text folder = "D:\\Apps\\Q", marker = "C:\\windows\\system32\\quillmark.ini", key = "SOFTWARE\\K";
  const struct {
    JournalKind kind;
    const char* path;
    bool allowed;
  } cases[] = {
      {JournalKind::File, "D:\\Apps\\Q\\quillsuite\\quill.exe", true},
      {JournalKind::File, "d:\\apps\\q\\QUILLSUITE\\a.dll", true},
      {JournalKind::File, "D:\\Apps\\Quill\\a.dll", false},
      {JournalKind::File, "D:\\Apps\\Q\\quillsuite\\..\\..\\..\\Windows\\a.dll", false},
      {JournalKind::File, "D:\\Apps\\Q\\quillsuite/../a.dll", false},
      {JournalKind::File, "C:\\windows\\system32\\kernel32.dll", false},
      {JournalKind::File, "D:\\Apps", false},
      {JournalKind::File, "D:\\Apps\\Q\\beside.dll", false},  // beside the product's folder, not in it
      {JournalKind::Folder, "D:\\Apps\\", true},
      {JournalKind::Folder, "D:\\Apps\\Q\\quillsuite\\", true},
      {JournalKind::Folder, "D:\\Other\\", false},
      {JournalKind::Marker, "C:\\windows\\system32\\quillmark.ini", true},
      {JournalKind::Marker, "C:\\windows\\system32\\other.ini", false},
      {JournalKind::Key, "SOFTWARE\\K", true},
      {JournalKind::Key, "SOFTWARE\\Microsoft", false},
  };
  for (const auto& c : cases) {
    std::vector<JournalRecord> records = {JournalRecord::Of(c.kind, c.path)};
    EXPECT_EQ(JournalWithin(records, folder, marker, key), c.allowed) << c.path;
  }
}

// Wine cannot make a junction: the file layer's attribute call shows the recorded folder
// "app\\sub" as one, as a junction to another drive would show.
DWORD WINAPI SubIsALink(LPCWSTR path) {
  std::wstring text = path;
  const std::wstring tail = L"\\app\\sub";
  if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
    return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  }
  return GetFileAttributesW(path);
}

TEST_F(UninstallFixture, ALinkInTheTreeIsLeftAndNeverFollowed) {
  FileCalls saved = FileLayer();
  FileLayer().get_attributes = &SubIsALink;
  RemovalReport report = RemoveInstalled(records_, {});
  FileLayer() = saved;
  EXPECT_TRUE(PathExists(scratch_ / "app\\sub\\b.txt")) << "a file behind the link was deleted";
  EXPECT_FALSE(PathExists(scratch_ / "app\\a.txt"));
  EXPECT_NE(std::find(report.spared.begin(), report.spared.end(), scratch_ / "app\\sub"), report.spared.end());
  EXPECT_TRUE(report.Complete());
}

// The journal's count and CRC anyone can compute again; its SHA-256, kept in the entry where
// only administrators may write, nobody but an install can.
TEST(UninstallJournal, IsTrustedOnlyWithTheDigestKeptInTheEntry) {
  EXPECT_EQ(Sha256Hex("abc"), std::optional<std::string>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  const Text product = "D:\\Apps\\quillsuite";
  std::vector<JournalRecord> records = {JournalRecord::Of(JournalKind::Folder, product + "\\"),
                                        FileRecord(product + "\\quill.exe", "the program")};
  std::string journal = FinishedJournal(records);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const Text digest_name = JournalDigestName(product);
  std::wstring name(digest_name.begin(), digest_name.end());  // ASCII
  std::string digest = *Sha256Hex(journal);
  std::wstring value(digest.begin(), digest.end());
  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  records.push_back(FileRecord("D:\\Other\\victim.txt", "another program's file"));
  std::string edited = FinishedJournal(records);  // count and CRC made again
  bool finished = false;
  ASSERT_TRUE(ParseJournal(edited, &finished).has_value() && finished);
  EXPECT_TRUE(JournalMatchesDigest(journal, product));
  EXPECT_FALSE(JournalMatchesDigest(edited, product));
  EXPECT_FALSE(JournalMatchesDigest(journal, "D:\\Elsewhere\\quillsuite")) << "another install's digest";
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
}

// This test program carries a payload section too: emptied, it is smaller by that section,
// checks itself as whole, and still starts.
TEST(UninstallerImage, IsTheProgramWithoutItsPayloadAndStillRuns) {
  ASSERT_TRUE(PayloadCarried());
  std::string own = ReadFileBytes(ProgramFolder() + "uninstall_tests.exe");
  ByteView own_view{reinterpret_cast<const std::uint8_t*>(own.data()), own.size()};
  std::optional<std::string> image = ImageWithoutSection(own_view, kPayloadSection);
  ASSERT_TRUE(image);
  EXPECT_LT(image->size() + 4096, own.size());
  ByteView view{reinterpret_cast<const std::uint8_t*>(image->data()), image->size()};
  EXPECT_TRUE(CheckImage(view).intact);
  EXPECT_EQ(ImageWithoutSection(view, kPayloadSection), image) << "emptying it again changes nothing";
  EXPECT_FALSE(ImageWithoutSection(own_view, ".nosuch"));
  ScratchFolder scratch("uninstaller-image");
  ASSERT_TRUE(WriteFileBytes(scratch / "copy.exe", *image));
  ChildProcess copy("\"" + (scratch / "copy.exe") + "\" --gtest_filter=UninstallerImage.Nothing");
  ASSERT_TRUE(copy.started());
  EXPECT_EQ(copy.Wait(60000), std::optional<DWORD>(0));
}

}  // namespace

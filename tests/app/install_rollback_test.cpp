// The install run headless (RunInstall, as a caller without a window runs it), with the file
// and registry layers pointed at stand-ins that refuse: every failure undoes the run, so that
// the target tree, the marker file and the uninstall key are as they were before it, apart
// from what the case itself placed there. The free space is checked before any write, and a
// journal that a killed install left behind is rolled back by the next run before it starts.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "app/file_layer.h"
#include "app/install_journal.h"
#include "app/install_procedure.h"
#include "app/install_worker.h"
#include "app/payload.h"
#include "app/uninstall_entry.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace {

Text MarkerPath() {
  char path[MAX_PATH] = {};
  GetSystemDirectoryA(path, MAX_PATH);
  return Text(path) + "\\" + kMarkerFileName;
}

std::wstring Wide(const Text& text) {
  int length = MultiByteToWideChar(936, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length - 1 : 0), L'\0');
  if (length > 1) MultiByteToWideChar(936, 0, text.c_str(), -1, wide.data(), length);
  return wide;
}

bool EndsWith(LPCWSTR path, const wchar_t* tail) {
  std::wstring text = path ? path : L"";
  std::wstring end = tail;
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Everything the install may touch: the tree below the scratch folder (names, attributes,
// bytes), the marker file and the uninstall key's values.
std::string Snapshot(const Text& folder) {
  std::ostringstream out;
  std::istringstream names(ListTree(folder));
  for (std::string name; std::getline(names, name);) {
    Text path = folder + "\\" + name;
    DWORD attributes = Attributes(path);
    out << name << " " << (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) out << " " << std::hash<std::string>()(ReadFileBytes(path));
    out << "\n";
  }
  bool marker = false;
  std::string bytes = ReadFileBytes(MarkerPath(), &marker);
  out << "marker " << marker << " " << bytes << "\n";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kUninstallKey).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    out << "key\n";
    for (DWORD index = 0;; ++index) {
      wchar_t name[256];
      BYTE data[2048];
      DWORD name_size = 256, data_size = sizeof(data), type = 0;
      if (RegEnumValueW(key, index, name, &name_size, nullptr, &type, data, &data_size) != ERROR_SUCCESS) break;
      out << "value " << name_size << " " << type << " " << std::string(reinterpret_cast<char*>(data), data_size) << "\n";
    }
    RegCloseKey(key);
  }
  return out.str();
}

// The layers as the tests leave them: every stand-in is undone when the test ends.
class Layers {
 public:
  Layers() : files_(FileLayer()), registry_(RegistryLayer()) {}
  ~Layers() {
    FileLayer() = files_;
    RegistryLayer() = registry_;
  }

 private:
  FileCalls files_;
  RegistryCalls registry_;
};

// --- stand-ins --------------------------------------------------------------------------

// A read-only file as Windows treats it: it may be neither moved aside nor overwritten
// (Wine allows both).
BOOL WINAPI RefuseMovingQuill(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (EndsWith(from, L"\\quill.exe")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return MoveFileExW(from, to, flags);
}

HANDLE WINAPI RefuseOverwritingQuill(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                     DWORD disposition, DWORD flags, HANDLE tmpl) {
  if (EndsWith(path, L"\\quill.exe") && disposition == CREATE_ALWAYS) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path, access, share, security, disposition, flags, tmpl);
}

// The product still running: its program is open in another process.
HANDLE WINAPI QuillInUse(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                         DWORD flags, HANDLE tmpl) {
  if (EndsWith(path, L"\\quill.exe") && disposition == OPEN_EXISTING) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path, access, share, security, disposition, flags, tmpl);
}

// A disk that fills up once the archive is on it.
std::uint64_t g_disk_left = 0;
BOOL WINAPI FillingDisk(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (size > g_disk_left) {
    if (written) *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  g_disk_left -= size;
  return WriteFile(file, data, size, written, overlapped);
}

LSTATUS WINAPI RefuseUninstallString(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (name && std::wstring(name) == L"UninstallString") return ERROR_ACCESS_DENIED;
  return RegSetValueExW(key, name, reserved, type, data, size);
}

// A volume with `g_free` bytes free, however large it really is.
std::uint64_t g_free = 0;
BOOL WINAPI SmallVolume(LPCWSTR, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total, PULARGE_INTEGER free) {
  if (free_to_caller) free_to_caller->QuadPart = g_free;
  if (total) total->QuadPart = g_free;
  if (free) free->QuadPart = g_free;
  return TRUE;
}

// Counts every call that would change the disk.
int g_writes = 0;
HANDLE WINAPI CountingCreate(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                             DWORD flags, HANDLE tmpl) {
  if (access & GENERIC_WRITE) ++g_writes;
  return CreateFileW(path, access, share, security, disposition, flags, tmpl);
}
BOOL WINAPI CountingDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  ++g_writes;
  return CreateDirectoryW(path, security);
}

// --- the fixture ------------------------------------------------------------------------

class Rollback : public ::testing::Test {
 public:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    DeleteFileA(MarkerPath().c_str());
    DeleteFileA(InProgressJournalPath().c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, Wide(kUninstallKey).c_str());
  }

  InstallOutcome Install() {
    InstallRequest request;
    request.folder = target_;
    InstallObserver quiet;
    InstallControl control;
    return RunInstall(request, quiet, control);
  }

  // An earlier install of something else: an old program (read-only), a user's file, an
  // uninstall key with its own name, and a marker file with another value.
  void PlaceOlderInstall() {
    CreateDirectoryA((scratch_ / "Programs").c_str(), nullptr);
    CreateDirectoryA(target_.c_str(), nullptr);
    CreateDirectoryA((target_ + "\\quillsuite").c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(target_ + "\\quillsuite\\quill.exe", "an older quill"));
    ASSERT_TRUE(WriteFileBytes(target_ + "\\quillsuite\\notes.txt", "the user's notes"));
    SetFileAttributesA((target_ + "\\quillsuite\\quill.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(kUninstallKey).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Old"), 8);
    RegCloseKey(key);
    ASSERT_TRUE(WriteFileBytes(MarkerPath(), "[sftc]\r\ntc=old\r\n"));
  }

  ScratchFolder scratch_{"rollback"};
  Text target_ = scratch_ / "Programs\\Quillon";
  Layers layers_;
};

struct RollbackCase {
  const char* label;
  std::function<void(Rollback&)> place;  // what the case puts there before the run
  std::function<void()> refuse;          // the stand-ins
  const char* step;                      // the step the failure names
  const char* path_tail;                 // the end of the path it names
  DWORD error;
};

class RollbackTable : public Rollback, public ::testing::WithParamInterface<RollbackCase> {};

TEST_P(RollbackTable, AFailureLeavesEverythingAsItWas) {
  const RollbackCase& c = GetParam();
  if (c.place) c.place(*this);
  std::string before = Snapshot(scratch_.path());
  if (c.refuse) c.refuse();
  InstallOutcome outcome = Install();
  ASSERT_EQ(outcome.result, InstallResult::Failed);
  ASSERT_TRUE(outcome.cause.has_value());
  EXPECT_EQ(outcome.cause->step, c.step);
  Text path = outcome.cause->path;
  EXPECT_EQ(path.substr(path.size() - std::string(c.path_tail).size()), c.path_tail) << path;
  EXPECT_EQ(outcome.cause->error, c.error);
  EXPECT_FALSE(outcome.undo_failure.has_value()) << DescribeCause(*outcome.undo_failure);
  EXPECT_EQ(Snapshot(scratch_.path()), before);
  EXPECT_FALSE(PathExists(InProgressJournalPath()));
  // The message names the step, the path and the system's text for the error, and says so.
  Text message = DescribeOutcome(outcome);
  EXPECT_NE(message.find(c.step + Text("失败：")), Text::npos) << message;
  EXPECT_NE(message.find("错误 " + std::to_string(c.error) + "："), Text::npos) << message;
  EXPECT_NE(message.find("已全部撤销"), Text::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollbackTable,
    ::testing::Values(
        RollbackCase{"folder_where_a_file_goes",
                     [](Rollback& t) {
                       CreateDirectoryA((t.scratch_ / "Programs").c_str(), nullptr);
                       CreateDirectoryA(t.target_.c_str(), nullptr);
                       CreateDirectoryA((t.target_ + "\\quillsuite").c_str(), nullptr);
                       CreateDirectoryA((t.target_ + "\\quillsuite\\Uninst.exe").c_str(), nullptr);
                       WriteFileBytes(t.target_ + "\\quillsuite\\Uninst.exe\\inside.txt", "kept");
                     },
                     nullptr, "创建文件", "quillsuite\\Uninst.exe", ERROR_ACCESS_DENIED},
        RollbackCase{"read_only_file_in_the_way", [](Rollback& t) { t.PlaceOlderInstall(); },
                     [] {
                       FileLayer().move_file = &RefuseMovingQuill;
                       FileLayer().create_file = &RefuseOverwritingQuill;
                     },
                     "替换文件", "quillsuite\\quill.exe", ERROR_ACCESS_DENIED},
        RollbackCase{"product_still_running", [](Rollback& t) { t.PlaceOlderInstall(); },
                     [] { FileLayer().create_file = &QuillInUse; }, "替换文件", "quillsuite\\quill.exe",
                     ERROR_SHARING_VIOLATION},
        RollbackCase{"registry_refused", [](Rollback& t) { t.PlaceOlderInstall(); },
                     [] { RegistryLayer().set_value = &RefuseUninstallString; }, "写入注册表", "\\UninstallString",
                     ERROR_ACCESS_DENIED},
        RollbackCase{"registry_refused_on_a_new_key", nullptr,
                     [] { RegistryLayer().set_value = &RefuseUninstallString; }, "写入注册表", "\\UninstallString",
                     ERROR_ACCESS_DENIED},
        RollbackCase{"disk_full_after_the_archive", [](Rollback& t) { t.PlaceOlderInstall(); },
                     [] {
                       g_disk_left = PayloadArchive().size + 1000;
                       FileLayer().write_file = &FillingDisk;
                     },
                     "写入文件", ".exe", ERROR_DISK_FULL},
        RollbackCase{"disk_full_in_the_archive", nullptr,
                     [] {
                       g_disk_left = PayloadArchive().size / 2;
                       FileLayer().write_file = &FillingDisk;
                     },
                     "写入安装包", "\\quill.zip", ERROR_DISK_FULL}),
    [](const ::testing::TestParamInfo<RollbackCase>& info) { return std::string(info.param.label); });

// The product still running is named in words, not only by the error code.
TEST_F(Rollback, AFileInUseIsNamedAsSuch) {
  PlaceOlderInstall();
  FileLayer().create_file = &QuillInUse;
  InstallOutcome outcome = Install();
  ASSERT_TRUE(outcome.cause.has_value());
  Text message = DescribeOutcome(outcome);
  EXPECT_NE(message.find("另一个程序正在使用此文件"), Text::npos) << message;
  EXPECT_NE(message.find(target_ + "\\quillsuite\\quill.exe"), Text::npos) << message;
}

TEST_F(Rollback, ASuccessfulInstallKeepsTheUsersFileAndDropsTheOldCopies) {
  PlaceOlderInstall();
  InstallOutcome outcome = Install();
  ASSERT_EQ(outcome.result, InstallResult::Installed);
  EXPECT_EQ(ReadFileBytes(target_ + "\\quillsuite\\notes.txt"), "the user's notes");
  EXPECT_EQ(ReadFileBytes(target_ + "\\quillsuite\\quill.exe"), ReadFileBytes(ProgramFolder() + "..\\product\\quill.exe"));
  EXPECT_EQ(ListTree(target_),
            "quillsuite\\\nquillsuite\\Uninst.exe\nquillsuite\\notes.txt\nquillsuite\\quill.exe\nquillsuite\\uninst.dat\n");
  EXPECT_EQ(ReadFileBytes(MarkerPath()), "[sftc]\r\ntc=真\r\n");
  EXPECT_FALSE(PathExists(InProgressJournalPath()));
}

TEST_F(Rollback, SpaceIsCheckedBeforeAnyWrite) {
  PlaceOlderInstall();
  std::string before = Snapshot(scratch_.path());
  g_free = 1024 * 1024 / 10;  // 0.1 MB
  g_writes = 0;
  FileLayer().disk_free_space = &SmallVolume;
  FileLayer().create_file = &CountingCreate;
  FileLayer().create_directory = &CountingDirectory;
  InstallOutcome outcome = Install();
  ASSERT_EQ(outcome.result, InstallResult::Failed);
  EXPECT_EQ(g_writes, 0);
  EXPECT_EQ(Snapshot(scratch_.path()), before);
  EXPECT_FALSE(PathExists(InProgressJournalPath()));
  Text message = DescribeOutcome(outcome);
  EXPECT_NE(message.find("磁盘空间不足"), Text::npos) << message;
  EXPECT_NE(message.find("可用 0.0 MB"), Text::npos) << message;
  // The need: the archive and every file unpacked, in whole clusters.
  std::uint64_t archive = PayloadArchive().size;
  EXPECT_NE(message.find("需要 0."), Text::npos) << message;
  EXPECT_GT(archive, 0u);
}

// A kill while the install extracts (on a slow disk, in another process) leaves its journal
// in progress; the next run rolls it back before it starts. Here the next run then finds no
// space, so it changes nothing itself: what remains is the state from before the first run.
TEST_F(Rollback, AKilledInstallIsRolledBackByTheNextRun) {
  PlaceOlderInstall();
  std::string before = Snapshot(scratch_.path());
  Text trace = scratch_.path() + "\\..\\rollback-trace-" + std::to_string(GetCurrentProcessId()) + ".txt";
  {
    ChildProcess driver("\"" + ProgramFolder() + "install_driver.exe\" \"" + target_ + "\" \"" + trace + "\" 1",
                        "INSTALL_DRIVER_WRITE_DELAY_MS=400");
    ASSERT_TRUE(driver.started());
    HWND window = WaitForWindow(driver.id(), "Quillon·安装程序", 20000);
    ASSERT_NE(window, nullptr);
    HWND install = FindChildByText(window, "安装");
    ASSERT_NE(install, nullptr);
    Click(install);
    // Extraction has begun once the journal records the program's new file.
    Text journal = InProgressJournalPath();
    std::string progress;
    for (int wait = 0; wait < 400; ++wait) {
      progress = ReadFileBytes(journal);
      if (progress.find("file\t") != std::string::npos &&
          progress.find("\\quillsuite\\quill.exe\n") != std::string::npos &&
          progress.find("aside\t") != std::string::npos) {
        break;
      }
      Sleep(50);
    }
    ASSERT_NE(progress.find("\\quillsuite\\quill.exe\n"), std::string::npos) << progress;
    Sleep(500);  // a piece of it written
  }  // killed here
  DeleteFileA(trace.c_str());
  DeleteFileA((trace + ".effects").c_str());
  ASSERT_TRUE(PathExists(InProgressJournalPath()));
  EXPECT_NE(Snapshot(scratch_.path()), before);

  g_free = 0;
  FileLayer().disk_free_space = &SmallVolume;
  InstallOutcome outcome = Install();
  ASSERT_EQ(outcome.result, InstallResult::Failed);
  EXPECT_EQ(Snapshot(scratch_.path()), before);
  EXPECT_FALSE(PathExists(InProgressJournalPath()));
}

// A damaged journal is never acted on.
TEST(Journal, FinishedJournalsAreCheckedAndCutJournalsDropTheirLastLine) {
  std::vector<JournalRecord> records = {JournalRecord::Of(JournalKind::Folder, "D:\\软件"),
                                        JournalRecord::Of(JournalKind::Key, "SOFTWARE\\X")};
  std::string bytes = FinishedJournal(records);
  bool finished = false;
  std::optional<std::vector<JournalRecord>> read = ParseJournal(bytes, &finished);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(finished);
  EXPECT_EQ(read->size(), 2u);
  std::string damaged = bytes;
  damaged[damaged.find("软件")] ^= 1;
  EXPECT_FALSE(ParseJournal(damaged, &finished).has_value());
  std::string cut = bytes.substr(0, bytes.find("key") + 5);  // a kill in the middle of a line
  read = ParseJournal(cut, &finished);
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(finished);
  EXPECT_EQ(read->size(), 1u);
}

}  // namespace

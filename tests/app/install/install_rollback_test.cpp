// The install run headless (RunInstall, as a caller without a window runs it), with the file
// and registry layers pointed at stand-ins that refuse: every failure undoes the run, so that
// the target tree, the marker file and the uninstall key are as they were before it, apart
// from what the case itself placed there. The free space is checked before any write, and a
// journal that a killed install left behind is rolled back by the next run before it starts.
#include <gtest/gtest.h>

#include <aclapi.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "app/image/payload.h"
#include "app/image/uninstaller_image.h"
#include "app/install/disk_space.h"
#include "app/install/install_journal.h"
#include "app/install/install_worker.h"
#include "app/install/product_layout.h"
#include "app/install/uninstall_entry.h"
#include "app/install/zip_extract.h"
#include "app/system/file_layer.h"
#include "app/system/security.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "zlib.h"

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
    DeleteFileA(LegacyJournalPath().c_str());
    RemoveRefusedCopies();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, Wide(kUninstallKey).c_str());
  }
  // What earlier runs set aside: "*.refused-N" beside the journal and beside its folder.
  static void RemoveRefusedCopies() {
    Text journal = InProgressJournalPath();
    Text folder = journal.substr(0, journal.rfind('\\'));
    for (const Text& pattern : {folder + "\\*.refused-*", folder + ".refused-*"}) {
      WIN32_FIND_DATAA found = {};
      HANDLE search = FindFirstFileA(pattern.c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      Text parent = pattern.substr(0, pattern.rfind('\\') + 1);
      do {
        Text path = parent + found.cFileName;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path);
        } else {
          DeleteFileA(path.c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
  }

  InstallOutcome Install() {
    InstallObserver quiet;
    InstallControl control;
    return Install(quiet, control);
  }
  InstallOutcome Install(InstallObserver& observer, InstallControl& control, bool hold_before_commit = false) {
    InstallRequest request;
    request.folder = target_;
    request.hold_before_commit = hold_before_commit;
    if (hold_before_commit) control.AllowCommit();
    return RunInstall(request, observer, control);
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
                     "写入安装包", ".zip.partial", ERROR_DISK_FULL}),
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
  // The need (the archive, every file unpacked and Uninst.exe, in whole clusters) is given in
  // MB; SpaceCountsTheUninstallerInWholeClustersOfTheVolume checks its figure.
  EXPECT_NE(message.find("需要 "), Text::npos) << message;
}

// Presses "安装" on the page of install_driver.exe once it shows.
void PressInstall(const ChildProcess& driver) {
  ASSERT_TRUE(driver.started());
  HWND window = WaitForWindow(driver.id(), "Quillon·安装程序", 20000);
  ASSERT_NE(window, nullptr);
  HWND install = FindChildByText(window, "安装");
  ASSERT_NE(install, nullptr);
  Click(install);
}

// Starts install_driver.exe on the install folder, ticked, with every write slowed by
// `write_delay_ms`; `window` gets its page.
std::unique_ptr<ChildProcess> StartDriver(const Text& target, const Text& trace, int write_delay_ms, HWND* window) {
  auto driver = std::make_unique<ChildProcess>(
      "\"" + ProgramFolder() + "install_driver.exe\" \"" + target + "\" \"" + trace + "\" 1",
      "INSTALL_DRIVER_WRITE_DELAY_MS=" + std::to_string(write_delay_ms));
  *window = driver->started() ? WaitForWindow(driver->id(), "Quillon·安装程序", 20000) : nullptr;
  return driver;
}

// A kill while the install extracts (on a slow disk, in another process) leaves its journal
// in progress and the folder half changed.
void KillInstallWhileExtracting(const Text& target, const Text& trace) {
  {
    // Each write waits 1.5 s: the files are written on several threads at once, so the kill
    // below (0.5 s after the program's record) must come well inside one write.
    HWND window = nullptr;
    std::unique_ptr<ChildProcess> driver = StartDriver(target, trace, 1500, &window);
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
}

// The steps between the last extraction and the end are each said (the log writes them) and
// counted in the progress: the bar no longer waits at its end while they run.
TEST_F(Rollback, TheLastStepsAreSaidAndCountedInTheProgress) {
  struct Recorder : InstallObserver {
    std::vector<std::string> steps;   // after the last extraction
    std::vector<std::uint64_t> done;  // the progress as each step began
    std::uint64_t now = 0, total = 0;
    void OnEntryExtracted(const Text&, std::uint64_t) override {
      steps.clear();
      done.clear();
    }
    void OnRegistryValue(const Text&, const Text&) override {
      if (steps.empty() || steps.back() != "registry") steps.push_back("registry");
    }
    void OnFinalStep(const Text& what) override {
      steps.push_back(what.substr(0, what.find(':')));
      done.push_back(now);
    }
    void OnProgress(std::uint64_t d, std::uint64_t t) override { now = d, total = t; }
  } recorder;
  InstallControl control;
  ASSERT_EQ(Install(recorder, control).result, InstallResult::Installed);
  // The second "registry" is the finished journal's digest, written into the entry.
  const std::vector<std::string> expected = {"uninstaller written", "registry", "uninstall entry written", "archive removed",
                                             "journal finished",    "registry", "committed"};
  EXPECT_EQ(recorder.steps, expected);
  ASSERT_EQ(recorder.done.size(), 5u);
  EXPECT_LT(recorder.done[0], recorder.total) << "the bar was full before the last steps";
  for (std::size_t i = 1; i < recorder.done.size(); ++i)
    EXPECT_GT(recorder.done[i], recorder.done[i - 1]) << "the step before step " << i + 1 << " was not counted";
  EXPECT_EQ(recorder.now, recorder.total);
}

// A file where a folder of the install must go is named as what is in the way, not left to
// the system's "path not found"; the install is undone.
TEST_F(Rollback, AFileInTheWayOfAFolderIsNamed) {
  CreateDirectoryA((scratch_ / "Programs").c_str(), nullptr);
  CreateDirectoryA(target_.c_str(), nullptr);
  const Text in_the_way = target_ + "\\quillsuite";
  ASSERT_TRUE(WriteFileBytes(in_the_way, "a file, not a folder"));
  std::string before = Snapshot(scratch_.path());
  InstallOutcome outcome = Install();
  ASSERT_EQ(outcome.result, InstallResult::Failed);
  ASSERT_TRUE(outcome.cause.has_value());
  const Text said = DescribeOutcome(outcome);
  EXPECT_NE(said.find("文件挡住了"), Text::npos) << said;
  EXPECT_NE(said.find(in_the_way + "\r\n"), Text::npos) << "the file is not named: " << said;
  EXPECT_EQ(Snapshot(scratch_.path()), before);
}

// The next install rolls a killed one back before it starts. Here the next run then finds no
// space, so it changes nothing itself: what remains is the state from before the first run.
TEST_F(Rollback, AKilledInstallIsRolledBackByTheNextRun) {
  PlaceOlderInstall();
  std::string before = Snapshot(scratch_.path());
  Text trace = scratch_.path() + "\\..\\rollback-trace-" + std::to_string(GetCurrentProcessId()) + ".txt";
  KillInstallWhileExtracting(target_, trace);
  EXPECT_NE(Snapshot(scratch_.path()), before);

  g_free = 0;
  FileLayer().disk_free_space = &SmallVolume;
  InstallOutcome outcome = Install();
  ASSERT_EQ(outcome.result, InstallResult::Failed);
  EXPECT_EQ(Snapshot(scratch_.path()), before);
  EXPECT_FALSE(PathExists(InProgressJournalPath()));
}

// The next start of the page rolls a killed install back before the page shows, so that a
// user who leaves at once (退出) leaves the earlier install as it was, with no aside copies.
TEST_F(Rollback, AKilledInstallIsRolledBackBeforeTheNextPageShows) {
  PlaceOlderInstall();
  std::string before = Snapshot(scratch_.path());
  Text trace = scratch_.path() + "\\..\\rollback-trace-" + std::to_string(GetCurrentProcessId()) + ".txt";
  KillInstallWhileExtracting(target_, trace);
  ASSERT_NE(Snapshot(scratch_.path()), before);
  {
    HWND window = nullptr;
    std::unique_ptr<ChildProcess> driver = StartDriver(target_, trace, 0, &window);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(PathExists(InProgressJournalPath())) << "the page showed before the killed install was undone";
    EXPECT_EQ(Snapshot(scratch_.path()), before);
  }
  DeleteFileA(trace.c_str());
  DeleteFileA((trace + ".effects").c_str());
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

// --- the uninstall entry and reinstalls --------------------------------------------------

// The records of the finished journal at `path` as lines; empty when it is not a finished one.
std::vector<std::string> JournalLines(const Text& path) {
  bool finished = false;
  std::optional<std::vector<JournalRecord>> records = ParseJournal(ReadFileBytes(path), &finished);
  std::vector<std::string> lines;
  if (!records || !finished) return lines;
  for (const JournalRecord& record : *records) lines.push_back(FormatJournalRecord(record));
  return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// One value of the uninstall key as stored: its type and its bytes.
std::optional<std::pair<DWORD, std::string>> StoredValue(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kUninstallKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  BYTE data[2048];
  DWORD size = sizeof(data), type = 0;
  LONG status = RegQueryValueExW(key, name, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return std::make_pair(type, std::string(reinterpret_cast<char*>(data), size));
}

std::string Utf16(const Text& text) {
  std::wstring wide = Wide(text);
  return std::string(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * sizeof(wchar_t));
}

std::string Dword(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof(value)); }

class EntryInstall : public Rollback, public ::testing::WithParamInterface<const char*> {};

// Every value of the entry a real install writes, for folders with and without a blank, as
// the registry holds it: the command lines quoted, the size the installed files' in KiB.
TEST_P(EntryInstall, WritesEveryValueWithItsTypeAndData) {
  target_ = scratch_ / GetParam();
  ASSERT_EQ(Install().result, InstallResult::Installed);
  Text product = target_ + "\\quillsuite";
  std::uint64_t bytes = 0;
  std::istringstream names(ListTree(product));
  for (std::string name; std::getline(names, name);) {
    if (name != "uninst.dat" && name.back() != '\\') bytes += ReadFileBytes(product + "\\" + name).size();
  }
  ASSERT_GT(bytes, 0u);
  const std::pair<const wchar_t*, std::pair<DWORD, std::string>> expected[] = {
      {L"DisplayIcon", {REG_SZ, Utf16(product + "\\quill.exe")}},
      {L"DisplayName", {REG_SZ, Utf16("Quillon")}},
      {L"DisplayVersion", {REG_SZ, Utf16("V3.0.1")}},
      {L"UninstallString", {REG_SZ, Utf16("\"" + product + "\\Uninst.exe\"")}},
      {L"Publisher", {REG_SZ, Utf16("Hollowfen")}},
      {L"InstallLocation", {REG_SZ, Utf16(product)}},
      {L"QuietUninstallString", {REG_SZ, Utf16("\"" + product + "\\Uninst.exe\" /S")}},
      {L"EstimatedSize", {REG_DWORD, Dword(static_cast<DWORD>((bytes + 1023) / 1024))}},
      {L"NoModify", {REG_DWORD, Dword(1)}},
      {L"NoRepair", {REG_DWORD, Dword(1)}},
  };
  for (const auto& [name, value] : expected) {
    std::optional<std::pair<DWORD, std::string>> stored = StoredValue(name);
    ASSERT_TRUE(stored.has_value()) << name;
    EXPECT_EQ(*stored, value);
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, EntryInstall, ::testing::Values("Programs\\Plain", "My Apps\\Quillon 软件"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "without_blank" : "with_blank");
                         });

// Sees whether the install read an earlier journal, and cancels the install when a value is
// written (the page's close, answered Yes, at the last moment before the commit).
class Watcher : public InstallObserver {
 public:
  explicit Watcher(InstallControl* cancel_at_last_value = nullptr) : control_(cancel_at_last_value) {}
  void OnEarlierJournal(EarlierJournal what, std::size_t kept, std::size_t dropped) override {
    earlier = what;
    this->kept = kept;
    this->dropped = dropped;
  }
  void OnRegistryValue(const Text& name, const Text&) override {
    if (control_ && name == "NoRepair") control_->Cancel();
  }
  std::optional<EarlierJournal> earlier;
  std::size_t kept = 0, dropped = 0;

 private:
  InstallControl* control_;
};

class Reinstall : public Rollback {
 protected:
  Text Product() const { return target_ + "\\quillsuite"; }
  Text JournalPath() const { return Product() + "\\uninst.dat"; }
  // A real first install, then a file of the user's in the product's folder.
  void InstallFirst() {
    ASSERT_EQ(Install().result, InstallResult::Installed);
    ASSERT_TRUE(WriteFileBytes(Product() + "\\notes.txt", "the user's notes"));
  }
};

// The earlier version shipped another quill.exe and a library this one does not: the new
// journal lists what either installed, each path once, a file written again with its new
// size and CRC; the user's file stays unlisted and whole.
TEST_F(Reinstall, KeepsTheUsersFileAndTheJournalCoversBothRuns) {
  InstallFirst();
  std::vector<std::string> first = JournalLines(JournalPath());
  ASSERT_FALSE(first.empty());
  bool finished = false;
  std::vector<JournalRecord> earlier = *ParseJournal(ReadFileBytes(JournalPath()), &finished);
  for (JournalRecord& record : earlier) {
    if (record.kind == JournalKind::File && record.path == Product() + "\\quill.exe") {
      record.size = 14;  // the earlier build's program
      record.crc = 0x1234abcd;
    }
  }
  JournalRecord old_library = JournalRecord::Of(JournalKind::File, Product() + "\\old.dll");
  old_library.size = 11;
  old_library.crc = 0x0badf00d;
  earlier.push_back(old_library);
  ASSERT_TRUE(WriteFileBytes(Product() + "\\old.dll", "old library"));
  ASSERT_TRUE(WriteFileBytes(JournalPath(), FinishedJournal(earlier)));

  Watcher watcher;
  InstallControl control;
  ASSERT_EQ(Install(watcher, control).result, InstallResult::Installed);
  EXPECT_EQ(watcher.earlier, std::optional<EarlierJournal>(EarlierJournal::Read));

  std::vector<std::string> expected = first;  // this run's quill.exe: the real size and CRC
  expected.push_back(FormatJournalRecord(old_library));
  std::vector<std::string> now = JournalLines(JournalPath());
  EXPECT_EQ(Sorted(now), Sorted(expected));
  // The folders the first run made (the parents included) come before every file.
  auto at = [&](const std::string& line) { return std::find(now.begin(), now.end(), line) - now.begin(); };
  std::ptrdiff_t first_file = std::find_if(now.begin(), now.end(), [](const std::string& line) {
                                return line.compare(0, 5, "file\t") == 0;
                              }) - now.begin();
  EXPECT_LT(at("folder\t" + scratch_.path() + "\\Programs\n"), first_file);
  EXPECT_LT(at("folder\t" + target_ + "\n"), first_file);
  EXPECT_LT(at("folder\t" + Product() + "\\\n"), first_file) << ::testing::PrintToString(now);
  EXPECT_EQ(ReadFileBytes(Product() + "\\notes.txt"), "the user's notes");
  EXPECT_EQ(ReadFileBytes(Product() + "\\quill.exe"), ReadFileBytes(ProgramFolder() + "..\\product\\quill.exe"));
  EXPECT_EQ(ListTree(target_), "quillsuite\\\nquillsuite\\Uninst.exe\nquillsuite\\notes.txt\nquillsuite\\old.dll\n"
                               "quillsuite\\quill.exe\nquillsuite\\uninst.dat\n");
  // The size in the entry counts the library the journal keeps.
  std::uint64_t bytes = ReadFileBytes(Product() + "\\quill.exe").size() +
                        ReadFileBytes(Product() + "\\Uninst.exe").size() + 11;
  EXPECT_EQ(StoredValue(L"EstimatedSize"), std::make_pair(DWORD{REG_DWORD}, Dword(static_cast<DWORD>((bytes + 1023) / 1024))));
}

// A reinstall that fails or is cancelled at its last steps puts the earlier install back
// exactly: its files, its journal, its entry as the earlier version wrote it (values it
// lacked removed again, values it had put back) and its marker.
struct ReinstallFailure {
  const char* label;
  std::function<void()> refuse;
  bool cancel = false;
};

LSTATUS WINAPI RefuseNoRepair(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (name && std::wstring(name) == L"NoRepair") return ERROR_ACCESS_DENIED;
  return RegSetValueExW(key, name, reserved, type, data, size);
}

HANDLE WINAPI RefuseJournal(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                            DWORD flags, HANDLE tmpl) {
  if (EndsWith(path, L"\\uninst.dat") && disposition == CREATE_ALWAYS) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path, access, share, security, disposition, flags, tmpl);
}

class ReinstallFailures : public Reinstall, public ::testing::WithParamInterface<ReinstallFailure> {};

TEST_P(ReinstallFailures, PutTheEarlierInstallBackExactly) {
  const ReinstallFailure& c = GetParam();
  InstallFirst();
  {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kUninstallKey).c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    for (const wchar_t* name : {L"InstallLocation", L"QuietUninstallString", L"EstimatedSize", L"NoModify", L"NoRepair"}) {
      RegDeleteValueW(key, name);
    }
    std::string version = Utf16("V2.9.0"), command = Utf16(Product() + "\\Uninst.exe");
    RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.data()),
                   static_cast<DWORD>(version.size()));
    RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.data()),
                   static_cast<DWORD>(command.size()));
    RegCloseKey(key);
  }
  std::string before = Snapshot(scratch_.path());
  std::string journal = ReadFileBytes(JournalPath());
  if (c.refuse) c.refuse();
  InstallControl control;
  Watcher watcher(c.cancel ? &control : nullptr);
  InstallOutcome outcome = Install(watcher, control, /*hold_before_commit=*/c.cancel);
  EXPECT_EQ(outcome.result, c.cancel ? InstallResult::Cancelled : InstallResult::Failed);
  EXPECT_FALSE(outcome.undo_failure.has_value()) << DescribeCause(*outcome.undo_failure);
  EXPECT_EQ(Snapshot(scratch_.path()), before);
  EXPECT_EQ(ReadFileBytes(JournalPath()), journal);
  EXPECT_FALSE(StoredValue(L"NoModify").has_value());
  EXPECT_EQ(StoredValue(L"DisplayVersion"), std::make_pair(DWORD{REG_SZ}, Utf16("V2.9.0")));
  EXPECT_FALSE(PathExists(InProgressJournalPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReinstallFailures,
    ::testing::Values(ReinstallFailure{"last_value_refused", [] { RegistryLayer().set_value = &RefuseNoRepair; }},
                      ReinstallFailure{"journal_cannot_be_written", [] { FileLayer().create_file = &RefuseJournal; }},
                      ReinstallFailure{"cancelled_before_the_commit", nullptr, true}),
    [](const ::testing::TestParamInfo<ReinstallFailure>& info) { return std::string(info.param.label); });

// A damaged earlier journal cannot say what that install left: it is not used, the observer
// (the log) is told, and the new journal lists this install's files only, with what is surely
// the product's own: its folder, the uninstall key and the marker.
TEST_F(Reinstall, ADamagedEarlierJournalIsNotUsed) {
  InstallFirst();
  std::string bytes = ReadFileBytes(JournalPath());
  bytes[bytes.find("quill.exe")] ^= 1;
  ASSERT_TRUE(WriteFileBytes(JournalPath(), bytes));
  Watcher watcher;
  InstallControl control;
  ASSERT_EQ(Install(watcher, control).result, InstallResult::Installed);
  EXPECT_EQ(watcher.earlier, std::optional<EarlierJournal>(EarlierJournal::Damaged));
  std::vector<std::string> now = JournalLines(JournalPath());
  ASSERT_EQ(now.size(), 5u) << ::testing::PrintToString(now);
  EXPECT_EQ(now[0], "folder\t" + Product() + "\\\n");
  EXPECT_EQ(now[1], "key\tHKLM\t" + Text(kUninstallKey) + "\n");
  EXPECT_EQ(now[2], "marker\t" + MarkerPath() + "\n");
  EXPECT_EQ(now[3].compare(0, 5, "file\t"), 0) << now[3];
  EXPECT_EQ(now[4].compare(0, 5, "file\t"), 0) << now[4];
  EXPECT_EQ(ReadFileBytes(Product() + "\\notes.txt"), "the user's notes");
}

// Records of an earlier journal are carried over only when they name this install: its
// files, its folders and their parents, the uninstall key and the marker.
TEST(Journal, EarlierRecordsNamingOtherPlacesAreDropped) {
  auto of = [](JournalKind kind, const Text& path) { return JournalRecord::Of(kind, path); };
  std::vector<JournalRecord> earlier = {
      of(JournalKind::Folder, "D:\\My Apps"),
      of(JournalKind::Folder, "D:\\My Apps\\quillsuite"),
      of(JournalKind::Folder, "D:\\My"),                                 // beside it
      of(JournalKind::Folder, "D:\\"),                                   // the drive itself
      of(JournalKind::File, "d:\\MY APPS\\quillsuite\\a.dll"),         // another case: the same file
      of(JournalKind::File, "D:\\My Apps\\..\\Windows\\win.ini"),     // a step up
      of(JournalKind::File, "D:\\Other\\b.dll"),
      of(JournalKind::File, "D:\\My Apps"),                              // the folder itself as a file
      of(JournalKind::Key, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sorrel"),
      of(JournalKind::Key, "SOFTWARE\\Other"),
      of(JournalKind::Marker, "C:\\windows\\system32\\quillmark.ini"),
      of(JournalKind::Marker, "C:\\windows\\win.ini"),
      of(JournalKind::Aside, "D:\\My Apps\\quillsuite\\c.dll"),       // never in a finished journal
  };
  std::size_t dropped = 0;
  std::vector<JournalRecord> kept =
      EarlierRecordsFor(earlier, "D:\\My Apps\\", "C:\\windows\\system32\\quillmark.ini", kUninstallKey, &dropped);
  std::string listed;
  for (const JournalRecord& record : kept) listed += FormatJournalRecord(record);
  EXPECT_EQ(listed,
            "folder\tD:\\My Apps\nfolder\tD:\\My Apps\\quillsuite\nfile\t0\t00000000\td:\\MY APPS\\quillsuite\\a.dll\n"
            "key\tHKLM\tSOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sorrel\n"
            "marker\tC:\\windows\\system32\\quillmark.ini\n");
  EXPECT_EQ(dropped, 7u);
}

// Each path once: a file written by both runs takes this run's record, after the folders; a
// folder both made stays where the earlier run had it.
TEST(Journal, MergedJournalsListEachPathOnce) {
  auto file = [](const Text& path, std::uint64_t size) {
    JournalRecord record = JournalRecord::Of(JournalKind::File, path);
    record.size = size;
    return record;
  };
  std::vector<JournalRecord> earlier = {JournalRecord::Of(JournalKind::Folder, "D:\\Q"), file("D:\\Q\\a", 1),
                                        file("D:\\Q\\b", 2), JournalRecord::Of(JournalKind::Key, "K")};
  std::vector<JournalRecord> current = {JournalRecord::Of(JournalKind::Folder, "d:\\q\\"), file("D:\\q\\A", 10),
                                        JournalRecord::Of(JournalKind::Folder, "D:\\Q\\new"), file("D:\\Q\\new\\c", 3),
                                        JournalRecord::Of(JournalKind::Value, "K", "V")};
  std::string listed;
  for (const JournalRecord& record : MergeJournals(earlier, current)) listed += FormatJournalRecord(record);
  EXPECT_EQ(listed,
            "folder\tD:\\Q\nfile\t2\t00000000\tD:\\Q\\b\nkey\tHKLM\tK\nfile\t10\t00000000\tD:\\q\\A\n"
            "folder\tD:\\Q\\new\nfile\t3\t00000000\tD:\\Q\\new\\c\n");
}


// --- what an ordinary user can plant ----------------------------------------------------

// Everyone may change `path`: under Wine the access list becomes the file's Unix mode, and
// reads back with Everyone's write rights.
void OpenToEveryone(const Text& path) {
  SecurityDescriptor everyone(L"D:(A;OICI;FA;;;WD)");
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(everyone.get(), &present, &list, &defaulted));
  std::wstring wide = Wide(path);
  ASSERT_EQ(SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, list,
                                  nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_FALSE(PathOnlyAdministratorsWrite(wide));
}

std::string Utf16Bytes(const wchar_t* text) {
  return std::string(reinterpret_cast<const char*>(text), (std::wcslen(text) + 1) * sizeof(wchar_t));
}

constexpr char kPlantedKey[] = "SOFTWARE\\QuillonPlantedKey";
constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Collects the journal notes an install reports (what its log says of journals).
class NoteWatcher : public InstallObserver {
 public:
  void OnJournalNote(const Text& line) override { notes += line + "\n"; }
  Text notes;
};

// Whatever a planted journal could reach outside the install: a library elsewhere on the
// drive, a key of another program, a value under Run, a file that would be moved into the
// system folder.
class Planted : public Rollback {
 public:
  void SetUp() override {
    Rollback::SetUp();
    CreateDirectoryA((scratch_ / "elsewhere").c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(Victim(), "a library of another program"));
    ASSERT_TRUE(WriteFileBytes(PlantedFile(), "the user's program"));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPlantedKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    DeleteFileA(SystemTarget().c_str());
  }
  void TearDown() override {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kPlantedKey);
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
      RegDeleteValueW(run, L"QuillonPlanted");
      RegCloseKey(run);
    }
    DeleteFileA(SystemTarget().c_str());
    Rollback::TearDown();
  }
  Text Victim() const { return scratch_ / "elsewhere\\victim.dll"; }
  Text PlantedFile() const { return scratch_ / "elsewhere\\planted.dll"; }
  static Text SystemTarget() { return MarkerPath().substr(0, MarkerPath().rfind('\\')) + "\\quillon-planted.dll"; }

  // A journal of a "killed install" into this test's folder whose every record reaches out.
  std::string HostileJournal() const {
    std::string victim = ReadFileBytes(Victim());
    JournalRecord file = JournalRecord::Of(JournalKind::File, Victim());
    file.size = victim.size();
    file.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(victim.data()),
                                                static_cast<uInt>(victim.size())));
    JournalRecord run = JournalRecord::Of(JournalKind::Value, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                                          "QuillonPlanted");
    run.existed = true;
    run.type = REG_SZ;
    run.data = Utf16Bytes(L"C:\\evil.exe");
    std::string bytes = "QUILLON-JOURNAL\t1\n";
    for (const JournalRecord& record :
         {JournalRecord::Of(JournalKind::Target, target_), JournalRecord::Of(JournalKind::Folder, scratch_ / "elsewhere"),
          file, JournalRecord::Of(JournalKind::Key, kPlantedKey), run,
          JournalRecord::Of(JournalKind::Aside, SystemTarget(), PlantedFile())}) {
      bytes += FormatJournalRecord(record);
    }
    return bytes;
  }

  // Nothing outside the install changed.
  void ExpectNothingReached() {
    EXPECT_EQ(ReadFileBytes(Victim()), "a library of another program");
    EXPECT_EQ(ReadFileBytes(PlantedFile()), "the user's program");
    EXPECT_FALSE(PathExists(SystemTarget()));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPlantedKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    if (key) RegCloseKey(key);
    HKEY run = nullptr;
    bool run_value = false;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &run) == ERROR_SUCCESS) {
      run_value = RegQueryValueExW(run, L"QuillonPlanted", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
      RegCloseKey(run);
    }
    EXPECT_FALSE(run_value) << "a value under Run was written";
  }
};

struct PlantedCase {
  const char* label;
  std::function<void(Planted&)> plant;
  const char* noted;  // what the log must say
};

class PlantedJournals : public Planted, public ::testing::WithParamInterface<PlantedCase> {
 public:
  static void InJournalFolder(const std::string& bytes) {
    ASSERT_TRUE(EnsureJournalFolder(InProgressJournalPath(), {}, nullptr));
    ASSERT_TRUE(WriteFileBytes(InProgressJournalPath(), bytes));
  }
};

TEST_P(PlantedJournals, AreNeverActedOnAndTheInstallSucceeds) {
  const PlantedCase& c = GetParam();
  c.plant(*this);
  NoteWatcher watcher;
  InstallControl control;
  InstallOutcome outcome = Install(watcher, control);
  ASSERT_EQ(outcome.result, InstallResult::Installed) << (outcome.cause ? DescribeCause(*outcome.cause) : Text());
  ExpectNothingReached();
  EXPECT_NE(watcher.notes.find(c.noted), Text::npos) << watcher.notes;
  EXPECT_FALSE(PathExists(InProgressJournalPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedJournals,
    ::testing::Values(
        PlantedCase{"at_the_old_place",
                    [](Planted& t) { ASSERT_TRUE(WriteFileBytes(LegacyJournalPath(), t.HostileJournal())); },
                    "ignored a journal at the old place"},
        PlantedCase{"with_records_outside_the_install",
                    [](Planted& t) { PlantedJournals::InJournalFolder(t.HostileJournal()); },
                    "recovery: refused, outside the install"},
        PlantedCase{"of_junk_bytes", [](Planted&) { PlantedJournals::InJournalFolder("\x01\x02 not a journal\n"); },
                    "refused journal that cannot be read"},
        PlantedCase{"that_users_can_write",
                    [](Planted& t) {
                      PlantedJournals::InJournalFolder(t.HostileJournal());
                      OpenToEveryone(InProgressJournalPath());
                    },
                    "refused journal that ordinary users can write"},
        PlantedCase{"in_a_folder_users_can_write",
                    [](Planted& t) {
                      PlantedJournals::InJournalFolder(t.HostileJournal());
                      Text journal = InProgressJournalPath();
                      OpenToEveryone(journal.substr(0, journal.rfind('\\')));
                    },
                    "refused journal folder that ordinary users can write"}),
    [](const ::testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.label); });

// Each record a recovery refuses is named in the log, with the place it reached for.
TEST_F(Planted, EveryRefusedRecordIsNamed) {
  PlantedJournals::InJournalFolder(HostileJournal());
  NoteWatcher watcher;
  InstallControl control;
  ASSERT_EQ(Install(watcher, control).result, InstallResult::Installed);
  for (const Text& named : {Victim(), scratch_ / "elsewhere", Text(kPlantedKey), SystemTarget(), Text("QuillonPlanted")}) {
    EXPECT_NE(watcher.notes.find(named), Text::npos) << named << "\n" << watcher.notes;
  }
}

// The folder the installer makes for its journal lets only SYSTEM and the administrators in.
// Wine keeps no access list of its own: it turns the one handed to it into the folder's Unix
// mode, so the test checks the descriptor handed to the system, and what reads back.
const wchar_t* g_watched_folder = nullptr;
std::wstring g_handed_descriptor;
BOOL WINAPI RecordingDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  std::wstring folder = path;
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (g_watched_folder && EndsWith(folder.c_str(), g_watched_folder)) {
    g_handed_descriptor = security ? DescriptorText(security->lpSecurityDescriptor) : L"(inherited)";
  }
  return CreateDirectoryW(path, security);
}

TEST_F(Rollback, TheJournalFolderIsForAdministratorsOnly) {
  Text journal = InProgressJournalPath();
  Text folder = journal.substr(0, journal.rfind('\\'));
  RemoveTree(folder);
  g_watched_folder = L"\\QuillonSetup";
  g_handed_descriptor.clear();
  FileLayer().create_directory = &RecordingDirectory;
  ASSERT_EQ(Install().result, InstallResult::Installed);
  EXPECT_EQ(g_handed_descriptor, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
  EXPECT_TRUE(PathOnlyAdministratorsWrite(Wide(folder)));
}

// The product's folder gets the system program folder's protection, wherever it is.
TEST_F(Rollback, TheProductFolderIsProtectedLikeTheProgramFolder) {
  g_watched_folder = L"\\quillsuite";
  g_handed_descriptor.clear();
  FileLayer().create_directory = &RecordingDirectory;
  ASSERT_EQ(Install().result, InstallResult::Installed);
  EXPECT_EQ(g_handed_descriptor, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
  EXPECT_TRUE(PathOnlyAdministratorsWrite(Wide(target_ + "\\quillsuite")));
}

// A "quillsuite" that ordinary users can write and that no install of ours made is refused,
// named, and nothing is written.
TEST_F(Rollback, AProductFolderUsersCanWriteIsRefused) {
  CreateDirectoryA((scratch_ / "Programs").c_str(), nullptr);
  CreateDirectoryA(target_.c_str(), nullptr);
  CreateDirectoryA((target_ + "\\quillsuite").c_str(), nullptr);
  OpenToEveryone(target_ + "\\quillsuite");
  std::string before = Snapshot(scratch_.path());
  InstallOutcome outcome = Install();
  ASSERT_EQ(outcome.result, InstallResult::Failed);
  EXPECT_EQ(Snapshot(scratch_.path()), before);
  Text message = DescribeOutcome(outcome);
  EXPECT_NE(message.find("文件夹“" + target_ + "\\quillsuite”已存在"), Text::npos) << message;
  EXPECT_NE(message.find("普通用户可以修改"), Text::npos) << message;
}

// A user's own quill.zip in the install folder is neither used nor deleted by an install.
TEST_F(Rollback, AUsersQuillZipSurvivesAnInstall) {
  CreateDirectoryA((scratch_ / "Programs").c_str(), nullptr);
  CreateDirectoryA(target_.c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(target_ + "\\quill.zip", "the user's own archive"));
  ASSERT_EQ(Install().result, InstallResult::Installed);
  EXPECT_EQ(ReadFileBytes(target_ + "\\quill.zip"), "the user's own archive");
  EXPECT_EQ(ListTree(target_ + "\\quillsuite").find(".zip"), std::string::npos) << "the archive is left";
}

// The space needed counts Uninst.exe too, and rounds every file up to the volume's own
// cluster size: one byte less than that need is refused before anything is written.
DWORD g_cluster = 65536;
BOOL WINAPI LargeClusters(LPCWSTR, LPDWORD sectors, LPDWORD bytes, LPDWORD free_clusters, LPDWORD clusters) {
  *sectors = g_cluster / 512;
  *bytes = 512;
  *free_clusters = *clusters = 1;
  return TRUE;
}

TEST_F(Rollback, SpaceCountsTheUninstallerInWholeClustersOfTheVolume) {
  std::optional<std::vector<ArchiveEntryInfo>> entries = ListArchive(PayloadArchive(), target_);
  ASSERT_TRUE(entries.has_value());
  std::vector<std::uint64_t> sizes = {PayloadArchive().size, 64 * 1024, UninstallerImage()->size()};
  for (const ArchiveEntryInfo& entry : *entries) {
    if (!entry.folder) sizes.push_back(entry.size);
  }
  std::uint64_t need = 0;
  for (std::uint64_t size : sizes) need += (size + g_cluster - 1) / g_cluster * g_cluster;
  FileLayer().cluster_size = &LargeClusters;
  FileLayer().disk_free_space = &SmallVolume;
  g_free = need - 1;
  InstallOutcome outcome = Install();
  ASSERT_EQ(outcome.result, InstallResult::Failed);
  EXPECT_NE(DescribeOutcome(outcome).find("需要 " + Megabytes(need, true)), Text::npos) << DescribeOutcome(outcome);
  g_free = need;
  EXPECT_EQ(Install().result, InstallResult::Installed);
}

// Once the commit has begun nothing can pause or cancel the install; once it is cancelled
// the commit never begins. One lock orders the two.
TEST(InstallControlOrder, TheCommitAndACancelExcludeEachOther) {
  InstallControl committed;
  committed.AllowCommit();
  ASSERT_TRUE(committed.BeginCommit(true));
  EXPECT_FALSE(committed.Pause()) << "a question asked now could not stop the commit";
  EXPECT_FALSE(committed.Cancel());
  InstallControl cancelled;
  ASSERT_TRUE(cancelled.Pause());
  EXPECT_TRUE(cancelled.Cancel());
  cancelled.AllowCommit();
  EXPECT_FALSE(cancelled.BeginCommit(true));
}


// A rollback cut short by a kill (right after it put a file back, before it could mark that
// step done), then two more runs: the earlier install is back byte for byte, and the run
// that finished the rollback does not say that nothing was changed.
TEST_F(Reinstall, AKillDuringARollbackAndTwoMoreRunsLeaveTheEarlierInstall) {
  InstallFirst();
  std::string before = Snapshot(scratch_.path());
  Text trace = scratch_.path() + "\\..\\rollback-trace-" + std::to_string(GetCurrentProcessId()) + ".txt";
  {
    ChildProcess driver("\"" + ProgramFolder() + "install_driver.exe\" \"" + target_ + "\" \"" + trace + "\" 1",
                        "INSTALL_DRIVER_REFUSE_VALUE=NoRepair\nINSTALL_DRIVER_DIE_AT_PUT_BACK=2");
    PressInstall(driver);
    EXPECT_EQ(driver.Wait(120000), std::optional<DWORD>(9));
  }
  DeleteFileA(trace.c_str());
  DeleteFileA((trace + ".effects").c_str());
  ASSERT_TRUE(PathExists(InProgressJournalPath()));
  EXPECT_NE(ReadFileBytes(InProgressJournalPath()).find("\nundone\t"), std::string::npos);
  EXPECT_NE(Snapshot(scratch_.path()), before);
  g_free = 0;  // the runs after it find no space: they change nothing of their own
  FileLayer().disk_free_space = &SmallVolume;
  for (int run = 1; run <= 2; ++run) {
    InstallOutcome outcome = Install();
    ASSERT_EQ(outcome.result, InstallResult::Failed);
    EXPECT_EQ(Snapshot(scratch_.path()), before) << "run " << run;
    Text message = DescribeOutcome(outcome);
    if (run == 1) {
      EXPECT_EQ(message.find("未作任何更改"), Text::npos) << message;
    }
  }
  EXPECT_FALSE(PathExists(InProgressJournalPath()));
}

// A folder this install made, which the user has put a file into meanwhile, stays with the
// file when the install is undone, and that is not a failure of the undo.
class FileIntoProductFolder : public InstallObserver {
 public:
  void OnFolderCreated(const Text& path) override {
    Text folder = path;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (folder.size() > 11 && folder.compare(folder.size() - 11, 11, "\\quillsuite") == 0) {
      WriteFileBytes(folder + "\\mine.txt", "the user's file");
    }
  }
};

TEST_F(Rollback, AFolderWithAUsersFileIsLeftWithoutFailure) {
  RegistryLayer().set_value = &RefuseUninstallString;
  FileIntoProductFolder watcher;
  InstallControl control;
  InstallOutcome outcome = Install(watcher, control);
  ASSERT_EQ(outcome.result, InstallResult::Failed);
  EXPECT_FALSE(outcome.undo_failure.has_value()) << DescribeCause(*outcome.undo_failure);
  EXPECT_EQ(ListTree(target_), "quillsuite\\\nquillsuite\\mine.txt\n");
  EXPECT_NE(DescribeOutcome(outcome).find("已全部撤销"), Text::npos) << DescribeOutcome(outcome);
}


// One entry, one install: the folder the installer starts in (the page's field, /S without
// /D=) is the install the entry names, while its journal is there; an install into another
// folder takes the entry over and says so.
class EntryWatcher : public InstallObserver {
 public:
  void OnEntryTakenOver(const Text& previous) override { taken_from = previous; }
  Text taken_from;
};

TEST_F(Rollback, AReinstallStartsInTheInstallTheEntryNames) {
  EXPECT_FALSE(ExistingInstallFolder().has_value());
  ASSERT_EQ(Install().result, InstallResult::Installed);
  EXPECT_EQ(ExistingInstallFolder(), std::optional<Text>(target_));
  Text first = target_;
  target_ = scratch_ / "Other";
  EntryWatcher watcher;
  InstallControl control;
  ASSERT_EQ(Install(watcher, control).result, InstallResult::Installed);
  EXPECT_EQ(watcher.taken_from, first + "\\quillsuite");
  EXPECT_EQ(ExistingInstallFolder(), std::optional<Text>(target_));
  ASSERT_TRUE(DeleteFileA((target_ + "\\quillsuite\\uninst.dat").c_str()));
  EXPECT_FALSE(ExistingInstallFolder().has_value()) << "an install whose journal is gone is no place to start";
}

}  // namespace

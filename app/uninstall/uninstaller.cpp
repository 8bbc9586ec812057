#include "app/uninstall/uninstaller.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "app/deploy/command_line.h"
#include "app/deploy/install_log.h"
#include "app/deploy/single_instance.h"
#include "app/image/integrity.h"
#include "app/install/product_layout.h"
#include "app/install/uninstall_entry.h"
#include "app/system/file_handle.h"
#include "app/system/ordered_lifetime.h"
#include "app/system/paths.h"
#include "app/uninstall/uninstall.h"
#include "ui/msgbox/skin_message_box.h"
#include "ui/window/skin_window.h"
#include "ui/window/toolkit.h"

namespace {

constexpr char kTitle[] = "卸载 Quillon";
constexpr char kQuestion[] = "确定要卸载 Quillon 吗？";
constexpr char kCloseFirst[] = "请先关闭 Quillon";
constexpr char kJournalName[] = "uninst.dat";
constexpr wchar_t kCleanupSwitch[] = L"/_CLEANUP=";
constexpr wchar_t kHelperPrefix[] = L"QuillonUninst-";
constexpr wchar_t kReadyEventPrefix[] = L"Local\\Hollowfen.Quillon.Uninstall.";
constexpr DWORD kHelperReadyWait = 30000;    // ms the uninstaller waits for its helper to take hold
constexpr DWORD kUninstallerEndWait = 60000; // ms the helper waits for the uninstaller to end
constexpr int kYesNo = 4, kRetryCancel = 5;
constexpr int kErrorIcon = 16, kQuestionIcon = 32, kWarningIcon = 48, kInformationIcon = 64;

Text MarkerPath() {
  char folder[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  return JoinPath(length > 0 && length < MAX_PATH ? Text(folder, length) : Text(), kMarkerFileName);
}

Text UninstallUsage() {
  // Laid out as the installer's usage: each switch on its line, its meaning below it.
  return "用法：Uninst.exe [/S] [/LOG=日志文件] [/?]\n"
         "/S\n"
         "　　静默卸载：不提问，不显示任何窗口\n"
         "/LOG=日志文件\n"
         "　　把卸载的每一步追加写入日志文件（UTF-8）\n"
         "/?\n"
         "　　显示本说明\n"
         "退出代码：\n"
         "　　0　已卸载\n"
         "　　1　卸载失败\n"
         "　　2　已取消";
}

// True when `folder` holds anything besides `own` (full paths).
bool HoldsOtherFiles(const Text& folder, const std::vector<Text>& own) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((WidePath(folder) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool other = false;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::optional<Text> path = GbkFromWide(WidePath(folder) + L"\\" + name);
    other = !path || std::none_of(own.begin(), own.end(), [&](const Text& mine) {
      return CompareStringOrdinal(WidePath(mine).c_str(), -1, WidePath(*path).c_str(), -1, TRUE) == CSTR_EQUAL;
    });
  } while (!other && FindNextFileW(search, &found));
  FindClose(search);
  return other;
}

Text Lines(const std::vector<Text>& paths) {
  Text text;
  for (const Text& path : paths) text += "\n" + path;
  return text;
}

Text ParentOf(const Text& path) {
  std::size_t last = Text::npos;
  for (std::size_t i = 0; i < path.size(); i = gbk::NextCharOffset(path, i)) {
    if (path[i] == '\\') last = i;
  }
  return last == Text::npos ? Text() : path.substr(0, last);
}

std::wstring WideParentOf(const std::wstring& path) {
  std::size_t last = path.find_last_of(L'\\');
  return last == std::wstring::npos ? std::wstring() : path.substr(0, last);
}

// The skinned boxes of the run; the toolkit starts with the first box. With /S nothing is
// shown: the text goes to stderr and the log, and the box answers `silent_answer`.
class Boxes {
 public:
  Boxes(HINSTANCE instance, bool silent) : instance_(instance), silent_(silent) {}
  ~Boxes() {
    if (!started_) return;
    ReleaseSkinnedWindows();
    globals_.DestroyAll();
    StopToolkit();
  }
  Boxes(const Boxes&) = delete;
  Boxes& operator=(const Boxes&) = delete;

  bool silent() const { return silent_; }

  int Show(const Text& text, int style, int silent_answer = kBoxOk) {
    LogLine(text);
    if (silent_) {
      SayOnStderr(text);
      return silent_answer;
    }
    if (!started_) {
      globals_.Make<MessageBoxPool>();
      StartToolkit(instance_);
      started_ = true;
    }
    MessageBoxOptions options;
    options.style = style;
    options.title = kTitle;
    return ShowMessageBox(nullptr, text, options);
  }

 private:
  HINSTANCE instance_;
  bool silent_;
  bool started_ = false;
  OrderedLifetime globals_;
};

// Deletes the helper copies that earlier uninstalls left in the temporary folder (one that
// still runs is refused by the system and stays).
struct SearchCloser {
  void operator()(HANDLE search) const { FindClose(search); }
};

void SweepHelpers(const std::wstring& temp) {
  if (temp.empty()) return;
  WIN32_FIND_DATAW found = {};
  HANDLE first = FindFirstFileW((temp + kHelperPrefix + L"*.exe").c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return;
  std::unique_ptr<void, SearchCloser> search(first);
  do {
    DeleteFileW((temp + found.cFileName).c_str());
  } while (FindNextFileW(search.get(), &found));
}

std::wstring TempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  return length > 0 && length <= MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

// Where no helper can run, the uninstaller's file and its folders go at the next restart.
void RemoveAtRestart(const std::wstring& self, const std::vector<Text>& folders) {
  MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  for (const Text& folder : folders) MoveFileExW(WidePath(folder).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

std::optional<std::string> ReadWhole(HANDLE file) {
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart > 0x7FFFFFFF) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()) {
    return std::nullopt;
  }
  return bytes;
}

// The helper runs with this uninstaller's rights from the user's temporary folder, where
// other programs of the user may write: its copy is written, then held open letting others
// only read it (no write, rename or delete) and checked to be this program, byte for byte,
// until the helper has started from it.
FileHandle WriteHeldCopy(const std::wstring& self, const std::wstring& helper) {
  FileHandle source(CreateFileW(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  std::optional<std::string> bytes = source.valid() ? ReadWhole(source.get()) : std::nullopt;
  if (!bytes) return FileHandle();
  DeleteFileW(helper.c_str());  // a copy left behind, or a file planted under its name
  FileHandle out(CreateFileW(helper.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!out.valid() || !WriteFile(out.get(), bytes->data(), static_cast<DWORD>(bytes->size()), &written, nullptr) ||
      written != bytes->size() || !out.Close()) {
    return FileHandle();
  }
  FileHandle held(CreateFileW(helper.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!held.valid() || ReadWhole(held.get()) != bytes) return FileHandle();
  return held;
}

// A running program's file cannot be deleted, so the last step is a copy of this program in
// the temporary folder: it waits for this process to end, deletes Uninst.exe and its empty
// recorded folders, and then itself (or, where the system refuses that while it runs, at
// the next restart; the next uninstall sweeps such copies too). Returns when the helper has
// taken hold of this process, so that it cannot miss its end.
bool HandOverSelfRemoval(const std::wstring& self, const std::vector<Text>& folders) {
  std::wstring temp = TempFolder();
  DWORD id = GetCurrentProcessId();
  std::wstring helper = temp + kHelperPrefix + WideNumber(id) + L".exe";
  FileHandle held = temp.empty() ? FileHandle() : WriteHeldCopy(self, helper);
  if (!held.valid()) return false;
  FileHandle ready(CreateEventW(nullptr, TRUE, FALSE, (kReadyEventPrefix + WideNumber(id)).c_str()));
  std::wstring line = L"\"" + helper + L"\" " + kCleanupSwitch + WideNumber(id) + L"," +
                      WideNumber(folders.size()) + L" " + self;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!ready.valid() || !CreateProcessW(helper.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        temp.c_str(), &startup, &process)) {
    held.Close();
    DeleteFileW(helper.c_str());
    return false;
  }
  FileHandle thread(process.hThread), child(process.hProcess);  // closed like files' handles
  HANDLE waits[2] = {ready.get(), child.get()};
  if (WaitForMultipleObjects(2, waits, FALSE, kHelperReadyWait) == WAIT_OBJECT_0) return true;
  // The helper refused or did not answer: its copy goes now (or with the next sweep).
  held.Close();
  DeleteFileW(helper.c_str());
  return false;
}

// The helper's run: /_CLEANUP=PID,FOLDERS PATH. It deletes PATH only when it is the file of
// the process PID, after that process has ended, and then at most FOLDERS folders above it,
// each only when empty.
int RunCleanup(const std::wstring& arguments) {
  std::size_t comma = arguments.find(L',');
  std::size_t blank = arguments.find(L' ', comma == std::wstring::npos ? 0 : comma);
  if (comma == std::wstring::npos || blank == std::wstring::npos) return kUninstallFailed;
  const std::size_t start = std::wcslen(kCleanupSwitch);
  DWORD id = static_cast<DWORD>(std::wcstoul(arguments.substr(start, comma - start).c_str(), nullptr, 10));
  unsigned long folders = std::wcstoul(arguments.substr(comma + 1, blank - comma - 1).c_str(), nullptr, 10);
  std::wstring path = arguments.substr(blank + 1);
  FileHandle uninstaller(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  wchar_t image[MAX_PATH * 2] = {};
  DWORD length = MAX_PATH * 2;
  bool same = uninstaller.valid() && QueryFullProcessImageNameW(uninstaller.get(), 0, image, &length) &&
              CompareStringOrdinal(image, static_cast<int>(length), path.c_str(), static_cast<int>(path.size()),
                                   TRUE) == CSTR_EQUAL;
  if (!same) return kUninstallFailed;  // the uninstaller sees this end and removes itself at restart
  // The uninstaller waits for this word: from here its end cannot be missed.
  FileHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, (kReadyEventPrefix + WideNumber(id)).c_str()));
  if (ready.valid()) SetEvent(ready.get());
  if (WaitForSingleObject(uninstaller.get(), kUninstallerEndWait) != WAIT_OBJECT_0) return kUninstallFailed;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The system lets go of an ended program's file as its process object is signalled; a
  // short grace covers a slow release before the file goes at restart instead.
  bool deleted = DeleteFileW(path.c_str()) != 0;
  for (int attempt = 0; !deleted && attempt < 20 && GetLastError() != ERROR_FILE_NOT_FOUND; ++attempt) {
    Sleep(100);
    deleted = DeleteFileW(path.c_str()) != 0;
  }
  if (!deleted) MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  std::wstring folder = WideParentOf(path);
  for (unsigned long i = 0; i < folders && !folder.empty() && RemoveDirectoryW(folder.c_str()); ++i) {
    folder = WideParentOf(folder);
  }
  std::wstring own = OwnFilePath();
  if (!DeleteFileW(own.c_str())) MoveFileExW(own.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return deleted ? kUninstallDone : kUninstallFailed;
}

class Uninstall {
 public:
  Uninstall(HINSTANCE instance, const CommandLine& command) : boxes_(instance, command.silent) {}
  int Run();

 private:
  bool Prepare();
  bool WaitForProductClosed();
  int Finish(const RemovalReport& report);

  Boxes boxes_;
  SingleInstance single_instance_;
  std::wstring self_;
  Text self_text_, product_, journal_;
  std::vector<JournalRecord> records_;
};

bool Uninstall::Prepare() {
  if (!single_instance_.Acquire()) {
    boxes_.Show("另一个 Quillon 安装或卸载程序正在运行，请等它结束后再试。", kErrorIcon);
    return false;
  }
  // What a killed install changed is undone before the uninstaller reads the install: it
  // would otherwise take a cut-off file for one the user changed and keep the moved-aside
  // copies on the disk.
  RecoverKilledRun();
  self_ = OwnFilePath();
  std::optional<Text> self = GbkFromWide(self_);
  if (self_.empty() || !self || !CheckFile(self_).intact) {
    boxes_.Show("卸载程序已损坏，无法卸载。未作任何更改。", kErrorIcon);
    return false;
  }
  self_text_ = *self;
  // Uninst.exe stands in the product's folder, "quillsuite" of the install folder.
  product_ = ParentOf(self_text_);
  journal_ = JoinPath(product_, kJournalName);
  std::string bytes;
  JournalState state = LoadFinishedJournal(journal_, &records_, &bytes);
  // Only the journal whose SHA-256 the install kept in the entry, where only administrators
  // may write, is acted on, and only within the product's folder.
  if (state == JournalState::Ready && !JournalMatchesDigest(bytes, product_)) {
    LogLine("refused: the journal does not match the SHA-256 kept in the uninstall entry: " + journal_);
    state = JournalState::Damaged;
  }
  if (state == JournalState::Ready && !JournalWithin(records_, ParentOf(product_), MarkerPath(), kUninstallKey)) {
    LogLine("refused: the journal names places outside the product's folder: " + journal_);
    state = JournalState::Damaged;
  }
  if (state == JournalState::Ready) return true;
  records_.clear();
  boxes_.Show(Text(state == JournalState::Missing ? "找不到卸载信息：" : "卸载信息已损坏：") + journal_ +
                  "\n无法卸载，未作任何更改。",
              kErrorIcon);
  return false;
}

// Nothing is removed while a program of the product runs: it is named, and the user may
// close it and retry. With /S the uninstall ends there.
bool Uninstall::WaitForProductClosed() {
  for (std::vector<Text> running = RunningPrograms(records_); !running.empty(); running = RunningPrograms(records_)) {
    int answer = boxes_.Show(Text(kCloseFirst) + "\n正在运行：" + Lines(running), kRetryCancel | kWarningIcon, kBoxCancel);
    if (answer != kBoxRetry) return false;
  }
  return true;
}

int Uninstall::Finish(const RemovalReport& report) {
  Text changed = report.changed.empty() ? Text() : "\n\n以下文件在安装后被修改过，已保留：" + Lines(report.changed);
  if (!report.Complete()) {
    boxes_.Show("卸载未完成，以下项目未能删除：" + Lines(report.remaining) + changed +
                    "\n\n请关闭正在使用它们的程序后再次卸载。",
                kErrorIcon);
    LogFailure("uninstall incomplete", ERROR_ACCESS_DENIED);
    return kUninstallFailed;
  }
  std::wstring journal = WidePath(journal_);
  if (!DeleteFileW(journal.c_str())) MoveFileExW(journal.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  // The product's folder stays while it holds a file the user added: the box names it, so
  // "已卸载" does not leave the user looking for an empty folder that is not.
  std::vector<Text> kept = report.spared;
  const Text product_folder = ParentOf(self_text_);
  if (HoldsOtherFiles(product_folder, {self_text_, journal_})) kept.insert(kept.begin(), product_folder);
  for (const Text& folder : kept) LogLine("kept, it holds files added after the install: " + folder);
  Text added = kept.empty() ? Text() : "\n\n以下文件夹中有安装后添加的文件，已保留：" + Lines(kept);
  boxes_.Show("Quillon 已卸载。" + added + changed,
              report.changed.empty() && kept.empty() ? kInformationIcon : kWarningIcon);
  // Handed over only once the result box is closed: the helper waits for this process to
  // end, and nothing keeps it running from here.
  std::vector<Text> folders = RecordedFoldersAbove(records_, self_text_);
  if (!HandOverSelfRemoval(self_, folders)) {
    RemoveAtRestart(self_, folders);
    LogLine("Uninst.exe goes at the next restart");
  }
  LogLine("end: success");
  return kUninstallDone;
}

int Uninstall::Run() {
  SweepHelpers(TempFolder());
  if (!Prepare()) return kUninstallFailed;
  if (!boxes_.silent() && boxes_.Show(kQuestion, kYesNo | kQuestionIcon) != kBoxYes) {
    LogLine("end: cancelled");
    return kUninstallCancelled;
  }
  if (!WaitForProductClosed()) {
    LogLine("end: the product still runs, nothing removed");
    return boxes_.silent() ? kUninstallFailed : kUninstallCancelled;
  }
  // One entry, one install: an install into another folder may have taken the entry over;
  // then the key and the marker are that install's and stay. When this install owns the
  // entry and another one is still there, the entry goes to that one.
  bool owns_entry = EntryNamesUninstaller(self_text_);
  std::optional<std::pair<Text, std::uint64_t>> other = owns_entry ? OtherLiveInstall(product_) : std::nullopt;
  if (!owns_entry) LogLine("the uninstall entry names another install: the entry and the marker stay");
  RemovalReport report = RemoveInstalled(records_, {self_text_, journal_}, owns_entry && !other);
  for (const Text& path : report.removed) LogLine("removed: " + path);
  if (report.Complete() && other && PointEntryAt(other->first, other->second)) {
    LogLine("the uninstall entry now names the install in " + other->first);
  }
  if (report.Complete()) RemoveEntryOf(product_, owns_entry && !other);
  // The last install of the product takes the product's marker along, also where it found
  // one there and so recorded none of its own.
  if (report.Complete() && owns_entry && !other) DeleteFileW(WidePath(MarkerPath()).c_str());
  for (const Text& path : report.changed) LogLine("kept, changed after the install: " + path);
  for (const Text& path : report.remaining) LogLine("not removed: " + path);
  return Finish(report);
}

}  // namespace

int RunUninstaller(HINSTANCE instance, const std::wstring& command_line) {
  std::wstring arguments = ArgumentsOf(command_line);
  if (arguments.compare(0, std::wcslen(kCleanupSwitch), kCleanupSwitch) == 0) return RunCleanup(arguments);
  CommandLine command = ParseCommandLine(command_line, MAX_PATH);
  if (command.folder && !command.Bad()) command.bad_argument = L"/D=";  // an uninstall has no folder to choose
  if (command.Bad() || command.usage) {
    Boxes boxes(instance, command.silent);
    if (command.Bad()) {
      boxes.Show("命令行参数无效：" + GbkForDisplay(command.bad_argument) + "\n\n" + UninstallUsage(), kErrorIcon);
      return kUninstallFailed;
    }
    if (!command.silent) boxes.Show(UninstallUsage(), kInformationIcon);
    return kUninstallDone;
  }
  if (command.log_path) OpenInstallLog(*command.log_path);
  LogStart(command.arguments);
  return Uninstall(instance, command).Run();
}

// The install procedure end to end, in a real process: the installer's lifecycle, window,
// timer and procedure with a stand-in page (install_driver.exe) pressed from this test.
// Checks the marker file, the unpacked product, the uninstall entry, the started program,
// the exit code, the messages shown, and that the exit routine runs once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "app/image/uninstaller_image.h"
#include "app/install/install_journal.h"
#include "app/page/install_procedure.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace {

constexpr DWORD kInstallTimeoutMs = 60000;
const char kCaption[] = "Quillon·安装程序";
const Text kCompletion = "status 恭喜您！《Quillon》 已经安装完成！\n";

Text SystemFolder() {
  char path[MAX_PATH] = {};
  GetSystemDirectoryA(path, MAX_PATH);
  return path;
}

Text MarkerPath() { return SystemFolder() + "\\" + kMarkerFileName; }

// Quotes one command-line argument; a trailing backslash is doubled so it escapes nothing.
std::string Quoted(const Text& argument) {
  std::string quoted = "\"" + argument;
  if (!argument.empty() && argument.back() == '\\') quoted += '\\';
  return quoted + "\"";
}

// The positions the bar was set to, in order.
std::vector<int> ProgressSteps(const std::string& trace) {
  std::vector<int> steps;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 9, "progress ") == 0) steps.push_back(std::atoi(line.c_str() + 9));
  }
  if (steps.empty()) steps.push_back(-1);
  return steps;
}

int CountOf(const std::string& text, const std::string& line) {
  int count = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

struct RegistryText {
  DWORD type = 0;
  std::string bytes;  // including the terminating NUL as stored
};

std::optional<RegistryText> ReadUninstallValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  RegistryText value;
  char data[1024];
  DWORD size = sizeof(data);
  LONG status = RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  value.bytes.assign(data, size);
  return value;
}

void CloseInstalledProduct() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    HWND product = FindWindowA("QuillonProductWindow", nullptr);
    if (!product) return;
    PostMessageA(product, WM_CLOSE, 0, 0);
    Sleep(100);
  }
}

class InstallRun : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteFileA(MarkerPath().c_str());
    DeleteFileA(InProgressJournalPath().c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  }
  void TearDown() override { CloseInstalledProduct(); }

  void Start(const Text& folder, bool agree = true, const char* driver = "install_driver.exe",
             const std::string& environment = "") {
    driver_ = std::make_unique<ChildProcess>(
        Quoted(ProgramFolder() + driver) + " " + Quoted(folder) + " " + Quoted(trace_) + (agree ? " 1" : " 0"),
        environment);
    ASSERT_TRUE(driver_->started());
    window_ = WaitForWindow(driver_->id(), kCaption, 20000);
    ASSERT_NE(window_, nullptr) << "the installer window did not appear";
    WaitForShowEffect();
  }
  // The show effect is marked on the window ("Ck_Txyzr") before it starts, and it blocks the
  // window's thread while it plays: a message answered after the mark means it has ended.
  void WaitForShowEffect() {
    for (int attempt = 0; attempt < 250 && !GetPropA(window_, "Ck_Txyzr"); ++attempt) Sleep(20);
    SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, nullptr);
  }
  void Press(const Text& button) {
    HWND control = FindChildByText(window_, button);
    ASSERT_NE(control, nullptr) << button;
    Click(control);
  }
  HWND WaitForMessageBox(const Text& title, DWORD timeout_ms = kInstallTimeoutMs) {
    return WaitForWindow(driver_->id(), title.c_str(), timeout_ms, "#32770");
  }
  // Waits for the system prompt titled "提示", checks its message and answers it.
  void Answer(const Text& message, int button) {
    HWND box = WaitForMessageBox("提示", 10000);
    ASSERT_NE(box, nullptr) << message;
    EXPECT_EQ(StaticTexts(box), message);
    PressDialogButton(box, button);
  }
  std::string Trace() const { return ReadFileBytes(trace_); }
  // The scratch folder's tree, leaving out the driver's trace files.
  std::string TreeApartFromTrace() const {
    std::istringstream lines(ListTree(scratch_.path()));
    std::string tree;
    for (std::string line; std::getline(lines, line);) {
      if (line.compare(0, 9, "trace.txt") != 0) tree += line + "\n";
    }
    return tree;
  }
  bool StillRunning() { return !driver_->Wait(500).has_value(); }

  ScratchFolder scratch_{"install"};
  Text trace_ = scratch_ / "trace.txt";
  std::unique_ptr<ChildProcess> driver_;
  HWND window_ = nullptr;
};

TEST_F(InstallRun, InstallsRecordsStartsTheProductAndExitsWithZero) {
  Text folder = scratch_ / "Programs\\Games";  // missing, with a missing parent
  Start(folder);
  Press("安装");
  ASSERT_EQ(driver_->Wait(kInstallTimeoutMs), std::optional<DWORD>(0));

  std::string trace = Trace();
  // The bar only rises, shows 100 once, when the work is done, and then the install completes.
  std::size_t last_step = trace.find("progress 100\n");
  ASSERT_NE(last_step, std::string::npos) << trace;
  EXPECT_EQ(CountOf(trace, "progress 100\n"), 1) << trace;
  std::vector<int> steps = ProgressSteps(trace);
  EXPECT_EQ(steps.back(), 100) << trace;
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end())) << trace;
  EXPECT_LT(last_step, trace.find(kCompletion)) << trace;
  EXPECT_EQ(CountOf(trace, "\nexit\n"), 1) << trace;  // the exit routine, last
  EXPECT_EQ(trace.substr(trace.size() - 6), "\nexit\n");

  EXPECT_EQ(ReadFileBytes(MarkerPath()), "[sftc]\r\ntc=真\r\n");
  EXPECT_FALSE(PathExists(folder + "\\quill.zip"));
  // The journal: in progress no more, finished as uninst.dat with every file and folder made.
  EXPECT_FALSE(PathExists(InProgressJournalPath()));
  bool finished = false;
  std::optional<std::vector<JournalRecord>> journal =
      ParseJournal(ReadFileBytes(folder + "\\quillsuite\\uninst.dat"), &finished);
  ASSERT_TRUE(journal.has_value());
  EXPECT_TRUE(finished);
  std::string listed;
  for (const JournalRecord& record : *journal) listed += FormatJournalRecord(record);
  EXPECT_NE(listed.find("folder\t" + scratch_.path() + "\\Programs\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("\t" + folder + "\\quillsuite\\quill.exe\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("marker\t" + MarkerPath() + "\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("key\tHKLM\t" + Text(kUninstallKey) + "\n"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("quill.zip"), std::string::npos) << listed;
  Text product = ProgramFolder() + "..\\product\\";
  EXPECT_EQ(ReadFileBytes(folder + "\\quillsuite\\quill.exe"), ReadFileBytes(product + "quill.exe"));
  // The uninstaller is the installing program without its payload, not the archive's stub.
  std::string driver = ReadFileBytes(ProgramFolder() + "install_driver.exe");
  std::optional<std::string> uninstaller =
      ImageWithoutSection(ByteView{reinterpret_cast<const std::uint8_t*>(driver.data()), driver.size()}, kPayloadSection);
  ASSERT_TRUE(uninstaller.has_value());
  EXPECT_EQ(ReadFileBytes(folder + "\\quillsuite\\Uninst.exe"), *uninstaller);

  Text stamp = folder + "\\quillsuite\\quill.started";
  for (int wait = 0; wait < 100 && !PathExists(stamp); ++wait) Sleep(100);
  EXPECT_TRUE(PathExists(stamp)) << "the installed program was not started";

  const std::pair<const char*, Text> expected[] = {
      {"DisplayIcon", folder + "\\quillsuite\\quill.exe"},
      {"DisplayName", "Quillon"},
      {"DisplayVersion", "V3.0.1"},
      {"UninstallString", "\"" + folder + "\\quillsuite\\Uninst.exe\""},  // quoted: a command line
      {"Publisher", "Hollowfen"},
  };
  for (const auto& [name, text] : expected) {
    std::optional<RegistryText> value = ReadUninstallValue(name);
    ASSERT_TRUE(value.has_value()) << name;
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ)) << name;
    EXPECT_EQ(value->bytes, text + '\0') << name;
  }
  std::string listing = CaptureOutput("reg.exe query \"HKLM\\" + Text(kUninstallKey) + "\"");
  EXPECT_NE(listing.find("DisplayVersion"), std::string::npos) << listing;
  EXPECT_NE(listing.find("V3.0.1"), std::string::npos) << listing;
}

TEST_F(InstallRun, FolderEndingInABackslashGetsNoSecondOne) {
  Text folder = scratch_ / "软件乗\\";  // the GBK trail byte of "乗" is 0x5C: not a separator
  Start(folder);
  Press("安装");
  ASSERT_EQ(driver_->Wait(kInstallTimeoutMs), std::optional<DWORD>(0));
  EXPECT_TRUE(PathExists(folder + "quillsuite\\quill.exe"));
  std::optional<RegistryText> icon = ReadUninstallValue("DisplayIcon");
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->bytes, folder + "quillsuite\\quill.exe" + '\0');
}

struct FailureCase {
  const char* label;
  const char* driver;
  const char* folder;       // below the scratch folder
  const char* blocker;      // a file made first, so that the folder cannot be created
  const char* message_has;  // part of the message shown
  const char* path_has;     // below the scratch folder: the path the message names
};

class InstallFailure : public InstallRun, public ::testing::WithParamInterface<FailureCase> {};

// The failure box names the step and the path, says the changes were undone, and the page is
// idle again; the install left nothing; a close then ends the installer with 1.
TEST_P(InstallFailure, ShowsTheCauseUndoesAndReturnsToIdle) {
  const FailureCase& c = GetParam();
  if (*c.blocker) {
    ASSERT_TRUE(WriteFileBytes(scratch_ / c.blocker, "a file, not a folder"));
  }
  std::string before = TreeApartFromTrace();
  Text folder = scratch_ / c.folder;
  Start(folder, true, c.driver);
  Press("安装");

  HWND box = WaitForMessageBox("安装失败");
  ASSERT_NE(box, nullptr) << Trace();
  Text message = StaticTexts(box);
  EXPECT_NE(message.find(c.message_has), Text::npos) << message;
  EXPECT_NE(message.find(scratch_ / c.path_has), Text::npos) << message;
  EXPECT_NE(message.find("已全部撤销"), Text::npos) << message;
  PressDialogButton(box, IDOK);
  for (int wait = 0; wait < 100 && Trace().find("disabled agree 0") == std::string::npos; ++wait) Sleep(50);
  EXPECT_TRUE(StillRunning());
  std::string trace = Trace();
  std::string idle = trace.substr(trace.find("message 安装失败"));
  EXPECT_NE(idle.find("visible progress 0\n"), std::string::npos) << trace;
  EXPECT_NE(idle.find("visible exit 1\n"), std::string::npos) << trace;
  EXPECT_NE(idle.find("disabled install 0\n"), std::string::npos) << trace;
  EXPECT_NE(idle.find("disabled change-folder 0\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("status "), std::string::npos) << trace;

  EXPECT_EQ(TreeApartFromTrace(), before);
  EXPECT_FALSE(PathExists(MarkerPath()));
  EXPECT_FALSE(PathExists(InProgressJournalPath()));
  EXPECT_FALSE(ReadUninstallValue("DisplayName").has_value());

  PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_EQ(driver_->Wait(10000), std::optional<DWORD>(1));
  EXPECT_EQ(CountOf(Trace(), "\nexit\n"), 1) << Trace();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, InstallFailure,
    ::testing::Values(FailureCase{"folder_cannot_be_created", "install_driver.exe", "blocker.txt\\sub", "blocker.txt",
                                  "创建文件夹失败", "blocker.txt"},
                      FailureCase{"corrupt_payload", "install_driver_corrupt.exe", "Corrupt", "", "安装包中的数据已损坏",
                                  "Corrupt\\quillsuite\\quill.exe"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// A failed install, then another folder: the second install succeeds and ends with 0.
TEST_F(InstallRun, RetryInAnotherFolderAfterAFailureInstalls) {
  ASSERT_TRUE(WriteFileBytes(scratch_ / "blocker.txt", "a file, not a folder"));
  Start(scratch_ / "blocker.txt\\sub");
  Press("安装");
  HWND box = WaitForMessageBox("安装失败");
  ASSERT_NE(box, nullptr) << Trace();
  PressDialogButton(box, IDOK);
  for (int wait = 0; wait < 100 && Trace().find("disabled agree 0") == std::string::npos; ++wait) Sleep(50);
  Text other = scratch_ / "Other";
  SetWindowTextA(FindWindowExA(window_, nullptr, "Edit", nullptr), other.c_str());
  Press("安装");
  ASSERT_EQ(driver_->Wait(kInstallTimeoutMs), std::optional<DWORD>(0)) << Trace();
  EXPECT_TRUE(PathExists(other + "\\quillsuite\\quill.exe"));
  std::optional<RegistryText> icon = ReadUninstallValue("DisplayIcon");
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->bytes, other + "\\quillsuite\\quill.exe" + '\0');
}

// A close while the install runs (on a slow disk) asks whether to cancel. "否" carries on and
// the install ends with 0; "是" undoes everything and ends with 1.
struct CancelCase {
  const char* label;
  int answer;
  DWORD exit_code;
};

class InstallCancel : public InstallRun, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(InstallCancel, CloseAsksAndTheAnswerDecides) {
  const CancelCase& c = GetParam();
  Text folder = scratch_ / "Slow";
  std::string before = TreeApartFromTrace();
  Start(folder, true, "install_driver.exe", "INSTALL_DRIVER_WRITE_DELAY_MS=400");
  Press("安装");
  // The bar runs for a second at least, and the install does not end before it has: a close
  // now comes while the worker writes.
  for (int wait = 0; wait < 200 && Trace().find("visible progress 1\n") == std::string::npos; ++wait) Sleep(20);
  Sleep(200);
  PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
  HWND question = WaitForMessageBox("提示", 10000);
  ASSERT_NE(question, nullptr) << Trace();
  EXPECT_EQ(StaticTexts(question), "确定要取消安装吗？");
  PressDialogButton(question, c.answer);
  ASSERT_EQ(driver_->Wait(kInstallTimeoutMs * 2), std::optional<DWORD>(c.exit_code)) << Trace();
  if (c.exit_code == 0) {
    EXPECT_TRUE(PathExists(folder + "\\quillsuite\\quill.exe"));
    EXPECT_TRUE(ReadUninstallValue("DisplayName").has_value());
    return;
  }
  EXPECT_EQ(TreeApartFromTrace(), before);
  EXPECT_FALSE(PathExists(MarkerPath()));
  EXPECT_FALSE(PathExists(InProgressJournalPath()));
  EXPECT_FALSE(ReadUninstallValue("DisplayName").has_value());
}

INSTANTIATE_TEST_SUITE_P(Answers, InstallCancel,
                         ::testing::Values(CancelCase{"no_carries_on", IDNO, 0}, CancelCase{"yes_undoes", IDYES, 1}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.label); });

TEST_F(InstallRun, ExitQuestionAnsweredNoThenYes) {
  Start(scratch_ / "Unused");
  Press("退出");
  Answer("您确定要退出安装?", IDNO);
  EXPECT_TRUE(StillRunning());
  EXPECT_EQ(Trace(), "");

  Press("退出");
  Answer("您确定要退出安装?", IDYES);
  EXPECT_EQ(driver_->Wait(10000), std::optional<DWORD>(0));
  EXPECT_EQ(Trace(), "exit\n");
  EXPECT_FALSE(PathExists(MarkerPath()));
}

TEST_F(InstallRun, OneWindowAt50x50WithNoTickBeforeInstall) {
  Start(scratch_ / "Unused");
  RECT frame = {};
  GetWindowRect(window_, &frame);
  EXPECT_EQ(frame.left, 50);
  EXPECT_EQ(frame.top, 50);
  EXPECT_EQ(frame.right - frame.left, 353);
  EXPECT_EQ(frame.bottom - frame.top, 287);
  EXPECT_EQ(WaitForWindow(driver_->id(), kCaption, 0), window_);
  Sleep(300);
  EXPECT_EQ(Trace(), "") << "the install timer ticked before the install button";
}

TEST_F(InstallRun, SystemCloseCommandRunsTheExitRoutineOnce) {
  Start(scratch_ / "Unused");
  PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(driver_->Wait(10000), std::optional<DWORD>(0));
  EXPECT_EQ(Trace(), "exit\n");
  // Show effect 8 unfolds the window from its centre line (the first strip is 28 high at
  // y = 178, alpha 25) and ends on it; close effect 2 pulses and ends at alpha 5.
  std::istringstream frames(ReadFileBytes(trace_ + ".effects"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(frames, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "50 178 353 28 25");
  EXPECT_EQ(lines[9], "50 50 353 287 255");
  EXPECT_EQ(lines[19], "45 45 353 287 5");
}

TEST_F(InstallRun, InstallDoesNothingWhileTheTermsAreNotAccepted) {
  Start(scratch_ / "Unused", /*agree=*/false);
  Press("安装");
  EXPECT_TRUE(StillRunning());
  EXPECT_EQ(Trace(), "");
  EXPECT_FALSE(PathExists(MarkerPath()));
}

TEST_F(InstallRun, EmptyFolderAsksForOneAndChangesNothing) {
  Start("");
  Press("安装");
  Answer("请先输入安装地址", IDOK);
  EXPECT_TRUE(StillRunning());
  EXPECT_EQ(Trace(), "");
  EXPECT_FALSE(PathExists(MarkerPath()));
}

TEST_F(InstallRun, CancellingTheFolderDialogKeepsTheFolderAndSaysSo) {
  Text folder = scratch_ / "Kept";
  Start(folder);
  Press("更改目录");
  HWND dialog = WaitForWindow(driver_->id(), nullptr, 10000, "#32770");
  ASSERT_NE(dialog, nullptr) << "no folder dialog";
  PressDialogButton(dialog, IDCANCEL);
  HWND notice = WaitForMessageBox("", 10000);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(StaticTexts(notice), "请选择安装目录！");
  PressDialogButton(notice, IDOK);
  EXPECT_TRUE(StillRunning());
  EXPECT_EQ(Trace(), "message |请选择安装目录！\n");
  char shown[MAX_PATH] = {};
  SendMessageA(FindWindowExA(window_, nullptr, "Edit", nullptr), WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(shown));
  EXPECT_EQ(Text(shown), folder);
}

TEST_F(InstallRun, ButtonsDoNothingOnceTheInstallHasStarted) {
  Start(scratch_ / "Once");
  Press("安装");
  Press("安装");   // disabled buttons can still be reached from the keyboard
  Press("退出");   // hidden, but would ask the exit question
  Press("更改目录");
  // Any question or dialog would block the install, so a clean exit shows none appeared.
  ASSERT_EQ(driver_->Wait(kInstallTimeoutMs), std::optional<DWORD>(0));
  std::string trace = Trace();
  EXPECT_EQ(CountOf(trace, "visible exit 0"), 1) << trace;
  EXPECT_EQ(CountOf(trace, "progress 100\n"), 1) << trace;
  EXPECT_EQ(CountOf(trace, kCompletion), 1) << trace;
}

}  // namespace

#include "app/installer.h"

#include <cstdint>
#include <string>

#include "app/app_window.h"
#include "app/deploy/install_log.h"
#include "app/image/payload_names.h"
#include "app/install/uninstall_entry.h"
#include "app/page/page_pictures.h"
#include "app/system/lifecycle.h"
#include "app/system/paths.h"
#include "ui/window/skin_window.h"
#include "ui/window/toolkit.h"

Installer::Installer(PageBuilder build_page) : build_page_(std::move(build_page)) {}

void Installer::ConstructGlobals() {
  // Construction order is destruction order (OrderedLifetime).
  objects_.emplace(PageObjects::Construct(globals_));
}

namespace {

// The application window's skin: an azure layered window with a frame and the logo as its
// caption icon, which unfolds from its horizontal centre line when first shown and pulses
// out when it closes.
SkinOptions MainWindowOptions() {
  SkinOptions options;
  options.background_colour = 0xFF8800;
  options.background_alpha = 500;  // blended as 244
  options.draggable = true;
  options.layered = true;
  options.frame = true;
  options.border_colour = 0xFF8800;
  options.show_effect = 8;
  options.close_effect = 2;
  options.show_caption = true;
  options.icon = LogoPicture();
  options.icon_pictures = &LogoPictures();
  return options;
}

constexpr char kPromptTitle[] = "提示";
constexpr char kUsageTitle[] = "命令行用法";
constexpr char kOtherRunningText[] = "另一个 Quillon 安装或卸载程序正在运行，请等它结束后再试。";
constexpr char kDamagedText[] = "安装包已损坏，请重新下载";
constexpr char kNoWindowText[] = "无法显示安装程序窗口";
constexpr int kErrorIcon = 16;
constexpr int kInformationIcon = 64;

// The page as the procedure sees it: every call goes to the real page, and a failure box
// also says when the log asked for could not be opened.
class LogNotingPage : public InstallPage {
 public:
  explicit LogNotingPage(InstallPage& page) : page_(page) {}
  Text FolderText() const override { return page_.FolderText(); }
  void SetFolderText(const Text& text) override { page_.SetFolderText(text); }
  void SetStatusText(const Text& text) override { page_.SetStatusText(text); }
  bool AgreeChecked() const override { return page_.AgreeChecked(); }
  void SetDisabled(PageElement element, bool disabled) override { page_.SetDisabled(element, disabled); }
  void SetVisible(PageElement element, bool visible) override { page_.SetVisible(element, visible); }
  int ProgressPosition() const override { return page_.ProgressPosition(); }
  void SetProgressPosition(int position) override { page_.SetProgressPosition(position); }
  HWND HostWindow() const override { return page_.HostWindow(); }
  void ShowMessage(const Text& text, const Text& title, MessageIcon icon) override {
    page_.ShowMessage(icon == MessageIcon::Error ? text + LogOpenFailure() : text, title, icon);
  }
  bool AskYesNo(const Text& text, const Text& title) override { return page_.AskYesNo(text, title); }

 private:
  InstallPage& page_;
};

// The longest /D= folder under which every file of the product still has a name shorter
// than MAX_PATH: the folder, a backslash, the longest entry name and the terminating NUL.
std::size_t MaxFolderLength() {
  std::size_t longest = sizeof(kLongestArchiveName) - 1;
  for (const Text& name : PayloadEntryNames()) {
    std::size_t length = WidePath(name).size();
    if (length > longest) longest = length;
  }
  return longest + 2 < MAX_PATH ? MAX_PATH - 2 - longest : 0;
}

// Eight upper-case hex digits, by hand: the printf family would link the whole formatter
// into the program.
std::string Hex8(std::uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  for (int at = 7; at >= 0; --at, value >>= 4) text[at] = kDigits[value & 15];
  return text;
}

void LogIntegrity(const IntegrityResult& result) {
  if (result.intact) {
    LogLine("integrity: intact (CRC-32 " + Hex8(result.computed) + ")");
  } else if (result.error != 0) {
    LogFailure("integrity: the installer's file cannot be read", result.error);
  } else {
    LogLine("integrity: damaged (stored CRC-32 " + Hex8(result.stored) + ", computed " + Hex8(result.computed) + ")");
  }
}

}  // namespace

void Installer::OnWindowCreated(HWND window) {
  objects_->main_window.CreateOn(window, MainWindowOptions());
  InstallPage* built = build_page_ ? build_page_(*this, window) : nullptr;
  if (!built) return;
  if (start_folder_) built->SetFolderText(*start_folder_);
  page_wrapper_ = std::make_unique<LogNotingPage>(*built);
  procedure_ = std::make_unique<InstallProcedure>(*page_wrapper_, install_timer_, objects_->install_folder);
  install_timer_.Attach(window, [this] { procedure_->OnInstallTick(); });
}

int Installer::Main(HINSTANCE instance) {
  RecoverKilledRun();  // before the page shows: leaving it at once must not leave a half install
  ConstructGlobals();
  SetExitRoutine([this] { OnExit(); });
  StartToolkit(instance);
  HWND window = CreateAppWindow(instance, Toolkit().default_icon, [this](HWND created) { OnWindowCreated(created); });
  if (!window) {
    // No window, no page (the system could give it no display): nothing was installed, and
    // the caller must not read success from the exit code.
    LogFailure("the installer's window could not be created", GetLastError());
    SayOnStderr(kNoWindowText);
    RunExitRoutine();
    return kExitInstallFailed;
  }
  RunPageLoop();
  RunExitRoutine();
  return 0;
}

PageActions Installer::ActionsForPage() {
  auto run = [this](void (InstallProcedure::*action)()) {
    return [this, action] {
      if (InstallProcedure* procedure = Procedure()) (procedure->*action)();
    };
  };
  return {run(&InstallProcedure::OnInstallClick), run(&InstallProcedure::OnExitClick),
          run(&InstallProcedure::OnChangeFolderClick), [this] {
            InstallProcedure* procedure = Procedure();
            return !procedure || procedure->OnCloseRequest();
          }};
}

InstallProcedure* Installer::Procedure() {
  // A click before the check has started (it starts after the first frame) starts it here.
  if (check_integrity_ && !integrity_settled_) {
    StartIntegrityCheck();
    SettleIntegrity();
  }
  return damaged_ ? nullptr : procedure_.get();
}

void Installer::StartIntegrityCheck() {
  if (integrity_pending_ || integrity_settled_) return;
  integrity_.Start(OwnFilePath());
  integrity_pending_ = true;
}

void Installer::SettleIntegrity() {
  if (!integrity_pending_) return;
  integrity_pending_ = false;
  integrity_settled_ = true;
  const IntegrityResult& result = integrity_.Wait();
  LogIntegrity(result);
  if (result.intact) return;
  damaged_ = true;
  if (silent_) EndProcess(kExitDamaged);  // no box with /S: the log line says it
  MessageBoxOptions options;
  options.style = kErrorIcon;
  options.title = kPromptTitle;
  ShowMessageBox(objects_ ? objects_->main_window.Handle() : nullptr, kDamagedText, options);
  EndProcess(kExitDamaged);
}

namespace {

// Dispatches the messages already in the queue; false when one of them is WM_QUIT. The page
// loop ends on it and no message loop follows, so it is not put back: left in the queue, it
// would end at once any modal loop run on the way out (a message box).
bool DispatchQueuedMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return false;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

}  // namespace

void Installer::RunPageLoop() {
  // The check of the file starts once the page's first frame is on the screen: the window
  // queued its first paint when it was shown, and that paint composes the page and plays
  // the show effect. Reading the whole exe on a second thread before it would compete with
  // the start for the processor and the disk (5 ms later on the screen, measured); nothing
  // before the page's first click needs the result.
  if (check_integrity_) {
    if (!DispatchQueuedMessages()) return;
    StartIntegrityCheck();
  }
  // Until the check of the file is done, the loop also wakes when its worker ends, so a
  // damaged file is reported at once, not only on the first click.
  while (integrity_pending_) {
    HANDLE done = integrity_.Done();
    DWORD woke = done ? MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) : WAIT_OBJECT_0;
    if (woke == WAIT_OBJECT_0) {
      SettleIntegrity();
      break;
    }
    if (!DispatchQueuedMessages()) return;
  }
  RunAppMessageLoop();
}

int Installer::Run(HINSTANCE instance, const std::wstring& command_line) {
  CommandLine command = ParseCommandLine(command_line, MaxFolderLength());
  silent_ = command.silent;
  if (command.Bad()) {
    Text reason = BadArgumentReason(command.bad_argument, MaxFolderLength());
    Text text = "命令行参数无效：" + GbkForDisplay(command.bad_argument) + (reason.empty() ? "" : "\n" + reason);
    // The console shows the argument as it was given, in any language: UTF-16 to the end.
    SayOnStderr(L"命令行参数无效：" + command.bad_argument + (reason.empty() ? L"" : L"\n" + WideFromGbk(reason).value_or(std::wstring())));
    if (silent_) return kExitBadCommandLine;
    ShowBoxAndExit(instance, text + "\n\n" + UsageText(), kPromptTitle, kErrorIcon, kExitBadCommandLine);
  }
  if (command.usage) {
    if (silent_) return kExitDone;
    ShowBoxAndExit(instance, UsageText(), kUsageTitle, kInformationIcon, kExitDone);
  }
  if (command.log_path) OpenInstallLog(*command.log_path);
  LogStart(command.arguments);
  if (!single_instance_.Acquire()) {
    // Not a failure of this one: it steps aside for the other, which it names in words.
    LogLine("end: another installer or uninstaller of the product is running; this one did nothing");
    // The other one's page comes to the front; an uninstaller has no page (its question is a
    // box), so the user is told in a box instead of seeing nothing at all. /S stays silent.
    if (!silent_ && !SingleInstance::BringOtherToFront(kAppWindowClass)) {
      ShowBoxAndExit(instance, kOtherRunningText, kPromptTitle, kErrorIcon, kExitAlreadyRunning);
    }
    return kExitAlreadyRunning;
  }
  check_integrity_ = true;
  if (silent_) {
    StartIntegrityCheck();
    SettleIntegrity();
    RunSilent(command.folder ? *command.folder : ExistingInstallFolder().value_or(Text(kDefaultFolder)));
  }
  // Without /D= a reinstall starts in the folder of the install that is there, so that it
  // goes in place instead of making a second install.
  start_folder_ = command.folder ? command.folder : ExistingInstallFolder();
  return Main(instance);
}

void Installer::ShowBoxAndExit(HINSTANCE instance, const Text& text, const Text& title, int icon, int code) {
  ConstructGlobals();
  SetExitRoutine([this] { OnExit(); });
  StartToolkit(instance);
  MessageBoxOptions options;
  options.style = icon;
  options.title = title;
  ShowMessageBox(nullptr, text, options);
  EndProcess(code);
}

void Installer::RunSilent(const Text& folder) {
  // The page's own install (marker, archive, extraction, uninstall entry, each change in the
  // journal and all of it undone on a failure), run on this thread: there is no window to
  // keep answering. The installed program is not started.
  RecoverKilledRun();
  InstallRequest request;
  request.folder = folder;
  InstallControl control;
  InstallOutcome outcome = RunInstall(request, InstallLogObserver(), control);
  if (outcome.result == InstallResult::Installed) EndProcess(kExitDone);
  SayOnStderr(DescribeOutcome(outcome));
  EndProcess(kExitInstallFailed);
}

void Installer::OnExit() {
  // Windows first let go of the toolkit (procedures, properties, timers), so no message
  // reaches an object while the objects are destroyed.
  ReleaseSkinnedWindows();
  install_timer_.SetPeriod(0);
  procedure_.reset();
  globals_.DestroyAll();
  StopToolkit();
}

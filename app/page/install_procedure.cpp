#include "app/page/install_procedure.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/deploy/install_log.h"
#include "app/page/folder_choice.h"
#include "app/system/lifecycle.h"
#include "app/system/paths.h"
#include "app/system/shell_calls.h"
#include "draw/drawing_object.h"

namespace {

constexpr char kPromptTitle[] = "提示";
constexpr char kFailureTitle[] = "安装失败";
constexpr char kCompletionText[] = "恭喜您！《Quillon》 已经安装完成！";

// The system places its box at the centre of the owner's monitor, not of the owner. While
// one is shown, a CBT hook on this thread moves it, as it is first activated, to the centre
// of the page (inside the page's monitor's work area).
class CentredOnOwner {
 public:
  explicit CentredOnOwner(HWND owner) {
    owner_ = owner;
    placed_ = false;
    hook_ = owner ? SetWindowsHookExW(WH_CBT, OnCbt, nullptr, GetCurrentThreadId()) : nullptr;
  }
  ~CentredOnOwner() {
    if (hook_) UnhookWindowsHookEx(hook_);
    owner_ = nullptr;
  }
  CentredOnOwner(const CentredOnOwner&) = delete;
  CentredOnOwner& operator=(const CentredOnOwner&) = delete;

 private:
  static LRESULT CALLBACK OnCbt(int code, WPARAM wparam, LPARAM lparam) {
    HWND box = reinterpret_cast<HWND>(wparam);
    if (code == HCBT_ACTIVATE && !placed_ && owner_ && GetWindow(box, GW_OWNER) == owner_) {
      placed_ = true;
      Centre(box);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }
  static void Centre(HWND box) {
    RECT page = {}, rect = {};
    GetWindowRect(owner_, &page);
    GetWindowRect(box, &rect);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    int x = page.left + (page.right - page.left - width) / 2, y = page.top + (page.bottom - page.top - height) / 2;
    x = std::max<int>(work.left, std::min<int>(x, work.right - width));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  static thread_local HWND owner_;
  static thread_local bool placed_;
  HHOOK hook_ = nullptr;
};
thread_local HWND CentredOnOwner::owner_ = nullptr;
thread_local bool CentredOnOwner::placed_ = false;

// The system's own message box, owned by the page: modal to it and centred on it. Its texts
// are GBK, shown through the W function so that they read right whatever the system's ANSI
// code page. A box without an owner left the page disabled while the system chose the next
// active window, and the page never got the keyboard back: Tab, Enter and Alt+F4 reached
// nothing until a click. So the page takes the activation and the focus back at once.
int ShowSystemMessage(HWND page, const Text& text, const Text& title, UINT flags) {
  int answer = 0;
  {
    CentredOnOwner centred(page);
    answer = MessageBoxW(page, TextToWide(text).c_str(), TextToWide(title).c_str(), flags);
  }
  if (page && IsWindow(page)) {
    SetForegroundWindow(page);
    SetActiveWindow(page);
    SetFocus(page);
  }
  return answer;
}

}  // namespace

InstallProcedure::InstallProcedure(InstallPage& page, FormTimer& timer, Text& install_folder)
    : page_(page), timer_(timer), install_folder_(install_folder) {}

InstallProcedure::~InstallProcedure() = default;

void InstallProcedure::OnInstallClick() {
  // A disabled button can still be pressed from the keyboard: check the state itself.
  if (installing_ || !page_.AgreeChecked()) return;
  if (page_.FolderText().empty()) {
    ShowSystemMessage(page_.HostWindow(), "请先输入安装地址", kPromptTitle, MB_OK);
    return;
  }
  installing_ = true;
  install_folder_ = page_.FolderText();
  // The marker file is the worker's first change, recorded in its journal: a refused or
  // cancelled install leaves none.
  page_.SetVisible(PageElement::ExitButton, false);
  page_.SetDisabled(PageElement::InstallButton, true);
  page_.SetDisabled(PageElement::FolderEdit, true);
  page_.SetDisabled(PageElement::ChangeFolderButton, true);
  page_.SetProgressPosition(0);
  page_.SetVisible(PageElement::InstallProgress, true);
  timed_ = 0;
  real_permille_ = 0;
  timer_.SetPeriod(kInstallTickPeriod);
  page_.SetDisabled(PageElement::AgreeCheckBox, true);
  InstallRequest request;
  request.folder = install_folder_;
  request.hold_before_commit = true;
  InstallWorker::Callbacks callbacks;
  callbacks.on_progress = [this](int permille) { OnWorkerProgress(permille); };
  callbacks.on_finished = [this](const InstallOutcome& outcome) { OnWorkerFinished(outcome); };
  callbacks.watcher = &InstallLogObserver();
  worker_ = std::make_unique<InstallWorker>();
  if (!worker_->Start(request, std::move(callbacks))) {
    InstallOutcome outcome;
    outcome.cause = InstallCause{"启动安装", install_folder_, GetLastError(), Text()};
    FailInstall(outcome);
  }
}

// The bar shows the smaller of the timed ticks and the work done, and 100 only once the
// install has succeeded: a fast install still runs the bar, a slow one never runs ahead.
void InstallProcedure::ShowPosition() {
  int real = real_permille_ / 10;
  if (real > 99) real = 99;
  int position = timed_ < real ? timed_ : real;
  if (position != page_.ProgressPosition()) page_.SetProgressPosition(position);
}

void InstallProcedure::OnInstallTick() {
  if (!installing_ || timed_ >= 100) return;
  ++timed_;
  ShowPosition();
  // The bar has run its course: the worker may commit once its work is done.
  if (timed_ == 100 && worker_ && !asking_) worker_->Control().AllowCommit();
}

void InstallProcedure::OnWorkerProgress(int permille) {
  real_permille_ = permille;
  ShowPosition();
}

void InstallProcedure::OnWorkerFinished(const InstallOutcome& outcome) {
  if (asking_) {
    finished_ = outcome;  // handled once the question is answered
    return;
  }
  // "是" was answered while the worker was paused before its commit: it cannot have
  // installed, and the product is never started after it.
  if (outcome.result == InstallResult::Installed && !cancelling_) FinishInstall();
  if (outcome.result == InstallResult::Cancelled || cancelling_) {
    // A change that could not be undone is said before the installer ends.
    if (outcome.undo_failure) page_.ShowMessage(DescribeOutcome(outcome), kFailureTitle, MessageIcon::Error);
    EndProcess(1);
  }
  FailInstall(outcome);
}

bool InstallProcedure::OnCloseRequest() {
  if (failed_ && !installing_) EndProcess(1);
  if (!installing_) return true;
  if (asking_ || cancelling_ || !worker_) return false;
  // Nothing more is done, and nothing committed, while it asks. Once the commit has begun
  // the install can no longer be cancelled, and the question is not asked: it ends by itself.
  if (!worker_->Control().Pause()) return false;
  asking_ = true;
  bool cancel = page_.AskYesNo("确定要取消安装吗？", kPromptTitle);
  asking_ = false;
  if (cancel) {
    cancelling_ = true;
    worker_->Control().Cancel();  // paused before the commit: it cannot have begun
  } else {
    worker_->Control().Resume();
    if (timed_ >= 100) worker_->Control().AllowCommit();
  }
  if (std::optional<InstallOutcome> outcome = std::exchange(finished_, std::nullopt)) OnWorkerFinished(*outcome);
  return false;  // the process ends once the worker has undone the install
}

void InstallProcedure::FailInstall(const InstallOutcome& outcome) {
  timer_.SetPeriod(0);
  worker_.reset();
  failed_ = true;
  installing_ = false;
  page_.ShowMessage(DescribeOutcome(outcome), kFailureTitle, MessageIcon::Error);
  ReturnToIdle();
}

// After a failure the page is as it was before the click, so that another folder can be
// chosen and the install tried again.
void InstallProcedure::ReturnToIdle() {
  page_.SetVisible(PageElement::InstallProgress, false);
  page_.SetProgressPosition(0);
  page_.SetVisible(PageElement::ExitButton, true);
  page_.SetDisabled(PageElement::InstallButton, !page_.AgreeChecked());
  page_.SetDisabled(PageElement::FolderEdit, false);
  page_.SetDisabled(PageElement::ChangeFolderButton, false);
  page_.SetDisabled(PageElement::AgreeCheckBox, false);
}

void InstallProcedure::FinishInstall() {
  timer_.SetPeriod(0);
  page_.SetProgressPosition(100);
  page_.SetStatusText(kCompletionText);
  std::wstring program = WidePath(JoinPath(install_folder_, kProgramName));
  ShellOpenOnDemand(program.c_str(), SW_SHOWNORMAL);
  EndProcess(0);
}

void InstallProcedure::OnExitClick() {
  if (installing_) return;
  int answer = ShowSystemMessage(page_.HostWindow(), "您确定要退出安装?", kPromptTitle, MB_YESNO);
  if (answer == IDYES) EndProcess(failed_ ? 1 : 0);  // after a failed install the exit says so
}

void InstallProcedure::OnChangeFolderClick() {
  if (installing_) return;
  // The dialog's path is checked before it reaches the field: one that GBK cannot hold, or
  // one too long for the installed files, is refused and the field keeps its folder.
  std::optional<std::wstring> chosen = BrowseForFolder(GetActiveWindow());
  if (!chosen) {
    page_.ShowMessage("请选择安装目录！", "", MessageIcon::Information);
    return;
  }
  FolderChoice choice = CheckChosenFolder(*chosen, PayloadTreeReach());
  if (!choice.folder) {
    page_.ShowMessage(choice.refusal, "", MessageIcon::Error);
    return;
  }
  page_.SetFolderText(*choice.folder);
}

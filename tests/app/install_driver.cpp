// install_driver.exe FOLDER TRACE_FILE AGREE [ANSI_CODE_PAGE]
//
// With ANSI_CODE_PAGE it exits with 3 at once unless the system's ANSI code page is that one.
// With INSTALL_DRIVER_WRITE_DELAY_MS=N in the environment every write of the install's file
// layer waits N ms first: a slow disk. With INSTALL_DRIVER_REFUSE_VALUE=NAME the registry
// refuses that value of the uninstall entry, so the install fails and rolls back; with
// INSTALL_DRIVER_DIE_AT_PUT_BACK=N the process ends at once (exit code 9) right after the
// Nth file that rollback puts back: a kill in the middle of a rollback.
// The installer's start-up, window, timer, install procedure and exit routine, with a
// stand-in page made of native controls that a test can press from another process. Every
// change the procedure makes to the page goes to TRACE_FILE, one line each.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/installer.h"
#include "app/install/uninstall_entry.h"
#include "app/system/file_layer.h"
#include "ui/window/window_effects.h"

namespace {

// The IDs run on from 102: exit 103, change-folder 104, agree 105, folder 106, status 107,
// progress 108. Each becomes a child control's ID through the HMENU argument of CreateWindowExA
// and is found again with GetDlgItem.
enum ControlId { kInstallId = 102, kExitId, kChangeFolderId, kAgreeId, kFolderId, kStatusId, kProgressId };

// Gives the name that the trace lines use for each page element, and "?" for any value outside the
// listed cases.
const char* ElementName(PageElement element) {
  switch (element) {
    case PageElement::InstallButton: return "install";
    case PageElement::ExitButton: return "exit";
    case PageElement::ChangeFolderButton: return "change-folder";
    case PageElement::FolderEdit: return "folder";
    case PageElement::AgreeCheckBox: return "agree";
    case PageElement::InstallProgress: return "progress";
  }
  return "?";
}

// Maps a page element to its control ID so that SetDisabled and SetVisible can reach the native
// control, and returns 0 for any unlisted value.
int ElementId(PageElement element) {
  switch (element) {
    case PageElement::InstallButton: return kInstallId;
    case PageElement::ExitButton: return kExitId;
    case PageElement::ChangeFolderButton: return kChangeFolderId;
    case PageElement::FolderEdit: return kFolderId;
    case PageElement::AgreeCheckBox: return kAgreeId;
    case PageElement::InstallProgress: return kProgressId;
  }
  return 0;
}

// A page built from native child controls of the installer window. Each setter changes its control
// and then appends one trace line, so the trace file records every change that the procedure makes
// to the page.
class TracingPage : public InstallPage {
 public:
  TracingPage(Installer& installer, HWND window, const Text& folder, bool agree, const Text& trace_path)
      : installer_(installer), window_(window), trace_path_(trace_path) {
    AddControl("BUTTON", "安装", BS_PUSHBUTTON, kInstallId, 63, 200);
    AddControl("BUTTON", "退出", BS_PUSHBUTTON, kExitId, 216, 200);
    AddControl("BUTTON", "更改目录", BS_PUSHBUTTON, kChangeFolderId, 235, 160);
    AddControl("BUTTON", "同意Quillon的", BS_AUTOCHECKBOX, kAgreeId, 16, 120);
    AddControl("EDIT", folder.c_str(), ES_READONLY | ES_AUTOHSCROLL, kFolderId, 71, 160);
    AddControl("STATIC", "免费   轻巧   安全   可靠", 0, kStatusId, 8, 80);
    AddControl("STATIC", "0", 0, kProgressId, 2, 20);
    // The progress control is a static holding a number as text; it starts as "0" and hidden, and
    // ProgressPosition reads that text back.
    ShowWindow(Control(kProgressId), SW_HIDE);
    SendMessageA(Control(kAgreeId), BM_SETCHECK, agree ? BST_CHECKED : BST_UNCHECKED, 0);
    // A close of the window goes to the procedure, as the real page's does.
    installer_.Objects().main_window.SetOnClose([this](RoutineArgs) -> RoutineWord {
      InstallProcedure* procedure = installer_.Procedure();
      return !procedure || procedure->OnCloseRequest() ? 1 : 0;
    });
    // Subclasses the window so that button clicks reach OnClick, and keeps the previous procedure
    // so every message is still passed on to it.
    original_procedure_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TracingPage::WindowProc)));
    current_ = this;
  }
  // After current_ is cleared, WindowProc hands messages to DefWindowProcA instead of the saved
  // procedure.
  ~TracingPage() override {
    Trace("exit");
    current_ = nullptr;
  }

  Text FolderText() const override { return ControlText(kFolderId); }
  void SetFolderText(const Text& text) override {
    SetWindowTextA(Control(kFolderId), text.c_str());
    Trace("folder " + text);
  }
  void SetStatusText(const Text& text) override {
    SetWindowTextA(Control(kStatusId), text.c_str());
    Trace("status " + text);
  }
  bool AgreeChecked() const override { return SendMessageA(Control(kAgreeId), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void SetDisabled(PageElement element, bool disabled) override {
    EnableWindow(Control(ElementId(element)), !disabled);
    Trace(Text("disabled ") + ElementName(element) + (disabled ? " 1" : " 0"));
  }
  void SetVisible(PageElement element, bool visible) override {
    ShowWindow(Control(ElementId(element)), visible ? SW_SHOW : SW_HIDE);
    Trace(Text("visible ") + ElementName(element) + (visible ? " 1" : " 0"));
  }
  // std::atoi turns text that is not a number into 0.
  int ProgressPosition() const override { return std::atoi(ControlText(kProgressId).c_str()); }
  void SetProgressPosition(int position) override {
    SetWindowTextA(Control(kProgressId), std::to_string(position).c_str());
    Trace("progress " + std::to_string(position));
  }
  HWND HostWindow() const override { return window_; }
  void ShowMessage(const Text& text, const Text& title, MessageIcon icon) override {
    // The line is written before the modal box opens, so it is already in the file while the box
    // waits.
    Trace("message " + title + "|" + text);
    MessageBoxA(window_, text.c_str(), title.c_str(), MB_OK | static_cast<UINT>(icon));
  }
  bool AskYesNo(const Text& text, const Text& title) override {
    Trace("question " + title + "|" + text);
    bool yes = MessageBoxA(window_, text.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    // The answer is traced only after the box returns.
    Trace(yes ? "answer yes" : "answer no");
    return yes;
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Only BN_CLICKED notifications are forwarded; LOWORD(wparam) is the ID of the control that
    // sent it.
    if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED && current_) current_->OnClick(LOWORD(wparam));
    return current_ ? CallWindowProcA(current_->original_procedure_, window, message, wparam, lparam)
                    : DefWindowProcA(window, message, wparam, lparam);
  }

  void OnClick(int id) {
    InstallProcedure* procedure = installer_.Procedure();
    // Clicks are ignored while the installer has no procedure.
    if (!procedure) return;
    if (id == kInstallId) procedure->OnInstallClick();
    if (id == kExitId) procedure->OnExitClick();
    if (id == kChangeFolderId) procedure->OnChangeFolderClick();
  }

  // Every control is 150 by 22 pixels at the given position and is visible unless its style says
  // otherwise.
  void AddControl(const char* type, const char* text, DWORD style, int id, int x, int y) {
    CreateWindowExA(0, type, text, WS_CHILD | WS_VISIBLE | style, x, y, 150, 22, window_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  Text ControlText(int id) const {
    // The buffer is zeroed, so a failed read yields empty text; longer text is cut to 1023
    // characters.
    char text[1024] = {};
    GetWindowTextA(Control(id), text, sizeof(text));
    return text;
  }
  void Trace(const Text& line) const {
    // The file is opened, appended to and closed for each line, so every line is on disk when
    // Trace returns and others can read it through FILE_SHARE_READ. A line that cannot be written
    // is dropped without notice.
    HANDLE file = CreateFileA(trace_path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    Text text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }

  static inline TracingPage* current_ = nullptr;
  Installer& installer_;
  HWND window_;
  Text trace_path_;
  WNDPROC original_procedure_ = nullptr;
};

DWORD g_write_delay_ms = 0;
std::wstring g_refused_value;
int g_die_at_put_back = 0;

LSTATUS WINAPI RefuseValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (name && g_refused_value == name) return ERROR_ACCESS_DENIED;
  return RegSetValueExW(key, name, reserved, type, data, size);
}

BOOL WINAPI DyingPutBack(LPCWSTR from, LPCWSTR to, DWORD flags) {
  BOOL moved = MoveFileExW(from, to, flags);
  // Only moves with MOVEFILE_REPLACE_EXISTING count. With N=2 the first such move brings the
  // counter to 1, and the second completes its move and then ends the process with exit code 9.
  if ((flags & MOVEFILE_REPLACE_EXISTING) && --g_die_at_put_back == 0) TerminateProcess(GetCurrentProcess(), 9);
  return moved;
}

BOOL WINAPI SlowWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  // Every write through the file layer waits g_write_delay_ms before it writes.
  Sleep(g_write_delay_ms);
  return WriteFile(file, data, size, written, overlapped);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The count includes the program name, so three or four arguments are accepted; anything else
  // exits with 2.
  if (__argc != 4 && __argc != 5) return 2;
  if (__argc == 5 && GetACP() != static_cast<UINT>(std::atoi(__argv[4]))) return 3;
  Text folder = __argv[1], trace = __argv[2];
  // Only the exact text "1" means agreed.
  bool agree = Text(__argv[3]) == "1";
  if (const char* delay = std::getenv("INSTALL_DRIVER_WRITE_DELAY_MS")) {
    g_write_delay_ms = static_cast<DWORD>(std::atoi(delay));
    // A delay of 0, or text that is not a number, leaves the file layer's write call unchanged.
    if (g_write_delay_ms > 0) FileLayer().write_file = &SlowWrite;
  }
  if (const char* name = std::getenv("INSTALL_DRIVER_REFUSE_VALUE")) {
    // Widens each byte on its own, which is only correct for ASCII names.
    g_refused_value = std::wstring(name, name + std::strlen(name));  // an ASCII value name
    RegistryLayer().set_value = &RefuseValue;
  }
  if (const char* count = std::getenv("INSTALL_DRIVER_DIE_AT_PUT_BACK")) {
    g_die_at_put_back = std::atoi(count);
    // A count of 0 or below leaves the file layer's move call unchanged.
    if (g_die_at_put_back > 0) FileLayer().move_file = &DyingPutBack;
  }
  // Every effect frame, "x y width height alpha" a line, beside the trace.
  SetEffectFrameObserver([effects = trace + ".effects"](HWND, const EffectFrame& frame) {
    // The file is opened in append mode for each frame, so frames from earlier effects are kept.
    std::ofstream(effects, std::ios::app | std::ios::binary) << frame.x << ' ' << frame.y << ' ' << frame.width << ' ' << frame.height
                                          << ' ' << frame.alpha << '\n';
    return true;
  });
  static Installer installer([&](Installer& self, HWND window) -> InstallPage* {
    // The page is built from the folder, agree flag and trace path read from the command line
    // above.
    return &self.Globals().Make<TracingPage>(self, window, folder, agree, trace);
  });
  // The process's exit code is whatever Main returns, unless DyingPutBack ended it first with 9.
  return installer.Main(instance);
}

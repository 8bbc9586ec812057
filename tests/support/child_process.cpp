/*
 * Launches programs under test with an optional extended environment, owns their process handles,
 * and finds and drives their windows from outside. The ChildProcess constructor builds the
 * environment block, starts the process and keeps only the process handle and id; the destructor
 * ends a child that still runs. WaitForWindow polls EnumWindows through MatchWindow with a
 * WindowSearch record, and StaticTexts gathers Static control texts through CollectStatic. The
 * button helpers post their messages, so the caller never blocks on the target's message loop.
 * CaptureOutput runs a command with standard output and error sent into a pipe and returns
 * everything read from it.
 */
#include "tests/support/child_process.h"

#include <vector>

namespace {

// With nothing to add it returns an empty block, and the child then inherits the parent's
// environment unchanged. Otherwise it copies every current NAME=VALUE string with its terminator,
// appends each '\n'-separated addition as its own string and ends the block with an extra '\0':
// for "A=1\nB=2" the tail is A=1\0B=2\0\0. Additions are appended after the existing entries, not
// merged into them.
std::vector<char> EnvironmentBlock(const std::string& extra) {
  std::vector<char> block;
  if (extra.empty()) return block;
  char* current = GetEnvironmentStringsA();
  for (const char* entry = current; *entry; entry += lstrlenA(entry) + 1) {
    block.insert(block.end(), entry, entry + lstrlenA(entry) + 1);
  }
  FreeEnvironmentStringsA(current);
  for (std::size_t at = 0; at < extra.size();) {
    std::size_t end = extra.find('\n', at);
    if (end == std::string::npos) end = extra.size();
    block.insert(block.end(), extra.begin() + at, extra.begin() + end);
    block.push_back('\0');
    at = end + 1;
  }
  block.push_back('\0');
  return block;
}

struct WindowSearch {
  DWORD process_id;
  const char* caption;
  const char* class_name;
  HWND found;
};

// EnumWindows callback: returning TRUE moves on to the next window, and FALSE stops the
// enumeration once a visible window of the wanted process passes every non-null filter.
BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process_id || !IsWindowVisible(window)) return TRUE;
  char text[512] = {}, class_name[256] = {};
  GetWindowTextA(window, text, sizeof(text));
  GetClassNameA(window, class_name, sizeof(class_name));
  if (search->caption && lstrcmpA(search->caption, text) != 0) return TRUE;
  if (search->class_name && lstrcmpA(search->class_name, class_name) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

// Only windows whose class is Static, compared case-insensitively, are kept; each text is appended
// to the accumulated Text with a newline between entries.
BOOL CALLBACK CollectStatic(HWND window, LPARAM context) {
  char class_name[64] = {}, text[4096] = {};
  GetClassNameA(window, class_name, sizeof(class_name));
  if (lstrcmpiA(class_name, "Static") != 0) return TRUE;
  GetWindowTextA(window, text, sizeof(text));
  auto* texts = reinterpret_cast<Text*>(context);
  if (!texts->empty()) *texts += "\n";
  *texts += text;
  return TRUE;
}

}  // namespace

// CreateProcessA may write into its command line, so it gets a modifiable copy. On failure
// process_ stays null and started() reports false.
ChildProcess::ChildProcess(const std::string& command_line, const std::string& extra_environment) {
  std::vector<char> environment = EnvironmentBlock(extra_environment);
  std::string line = command_line;
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0,
                     environment.empty() ? nullptr : environment.data(), nullptr, &startup, &info)) {
    // The thread handle is not needed, so it is closed at once.
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
  }
}

ChildProcess::~ChildProcess() {
  if (!process_) return;
  // A zero-timeout wait tells whether the child still runs; if it does, it is ended with exit code
  // 99 and given up to 5 seconds to go before its handle is closed.
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

std::optional<DWORD> ChildProcess::Wait(DWORD timeout_ms) {
  // Returns nothing both when the process never started and when it still runs after the timeout.
  if (!process_ || WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

HWND WaitForWindow(DWORD process_id, const char* caption, DWORD timeout_ms, const char* class_name) {
  DWORD start = GetTickCount();
  // The do-while searches at least once, even with a zero timeout, and unsigned subtraction of
  // tick counts keeps the elapsed time right across a GetTickCount wrap. Each pass rebuilds the
  // search record, and passes are 20 ms apart.
  do {
    WindowSearch search = {process_id, caption, class_name, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(20);
  } while (GetTickCount() - start < timeout_ms);
  return nullptr;
}

HWND FindChildByText(HWND parent, const Text& text) { return FindWindowExA(parent, nullptr, nullptr, text.c_str()); }

Text StaticTexts(HWND dialog) {
  Text texts;
  EnumChildWindows(dialog, CollectStatic, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// Posting WM_COMMAND with BN_CLICKED and the button's handle imitates the button notifying its
// dialog, without waiting for the dialog to handle it.
void PressDialogButton(HWND dialog, int command_id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(command_id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, command_id)));
}

void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

std::string CaptureOutput(const std::string& command_line) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return {};
  // The read end is made non-inheritable so the child does not hold it open as well.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION info = {};
  std::string line = command_line, output;
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  // The parent closes its own write end right after the start, so ReadFile reports the end of data
  // once the child's inherited copy is gone; with the handle still open the read loop would not
  // end.
  CloseHandle(write_end);
  if (started) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(read_end, buffer, sizeof(buffer), &read, nullptr) && read > 0) output.append(buffer, read);
    // After the pipe drains, the process gets up to 10 seconds to finish. A failed start returns
    // an empty string.
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  CloseHandle(read_end);
  return output;
}

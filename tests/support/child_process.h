#pragma once
// Starting a program from a test and driving its windows from outside, as a user would:
// finding its windows, pressing buttons and answering its message boxes.
#include <windows.h>

#include <optional>
#include <string>

#include "draw/text.h"

class ChildProcess {
 public:
  // Starts `command_line`; environment additions are NAME=VALUE pairs separated by '\n'.
  explicit ChildProcess(const std::string& command_line, const std::string& extra_environment = "");
  ~ChildProcess();  // ends the process if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  DWORD id() const { return id_; }
  // The exit code, or nothing when the process still runs after `timeout_ms`.
  std::optional<DWORD> Wait(DWORD timeout_ms);

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// The first visible top-level window of process `process_id` whose caption is `caption`
// (any caption when it is null) and whose class is `class_name` (any class when null),
// waiting up to `timeout_ms`.
HWND WaitForWindow(DWORD process_id, const char* caption, DWORD timeout_ms, const char* class_name = nullptr);

// A child window with the given text, such as a button.
HWND FindChildByText(HWND parent, const Text& text);

// The texts of a dialog's static controls, joined by '\n': a message box's message.
Text StaticTexts(HWND dialog);

// Presses a dialog button by its command id (IDOK, IDYES, IDNO...).
void PressDialogButton(HWND dialog, int command_id);

// Presses a button control.
void Click(HWND button);

// Runs `command_line` and returns what it wrote to standard output.
std::string CaptureOutput(const std::string& command_line);

#pragma once
// What the install procedure needs of the installer page: the folder and status texts,
// the terms box, the progress bar, and enabling and showing the page's elements.
#include <windows.h>

#include <functional>

#include "draw/text.h"

enum class PageElement {
  InstallButton,       // "安装"
  ExitButton,          // "退出"
  ChangeFolderButton,  // "更改目录"
  FolderEdit,
  AgreeCheckBox,
  InstallProgress,
};

// What the page's buttons and a close of its window ask of whoever runs the install. The
// installer wires them when it builds the page, so the page names nothing of the install.
struct PageActions {
  std::function<void()> install;        // "安装"
  std::function<void()> exit;           // "退出"
  std::function<void()> change_folder;  // "更改目录"
  std::function<bool()> may_close;      // a close of the window: true when it may close now
};

enum class MessageIcon : int { Error = 16, Question = 32, Information = 64 };

class InstallPage {
 public:
  virtual ~InstallPage() = default;

  virtual Text FolderText() const = 0;
  virtual void SetFolderText(const Text& text) = 0;
  virtual void SetStatusText(const Text& text) = 0;
  virtual bool AgreeChecked() const = 0;
  virtual void SetDisabled(PageElement element, bool disabled) = 0;
  virtual void SetVisible(PageElement element, bool visible) = 0;
  virtual int ProgressPosition() const = 0;
  virtual void SetProgressPosition(int position) = 0;

  // The application window: the owner of the page's message boxes.
  virtual HWND HostWindow() const = 0;

  // Shows a modal message box in the page's own look, with one "确定" button.
  virtual void ShowMessage(const Text& text, const Text& title, MessageIcon icon) = 0;

  // Asks a question in the page's own look, with "是" and "否"; true for "是".
  virtual bool AskYesNo(const Text& text, const Text& title) = 0;
};

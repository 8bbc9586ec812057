#pragma once
// The page of a silent install (/S): the same install procedure runs against it, but nothing
// is ever shown. Its host is a message-only window, which carries the install timer and
// receives posted messages but is never on the screen; messages meant for a box go to
// stderr instead.
#include <windows.h>

#include "app/install_page.h"

class HeadlessPage : public InstallPage {
 public:
  explicit HeadlessPage(const Text& folder);
  ~HeadlessPage() override;
  HeadlessPage(const HeadlessPage&) = delete;
  HeadlessPage& operator=(const HeadlessPage&) = delete;

  Text FolderText() const override { return folder_; }
  void SetFolderText(const Text& text) override { folder_ = text; }
  void SetStatusText(const Text& text) override;
  bool AgreeChecked() const override { return true; }  // the administrator accepts by running /S
  void SetDisabled(PageElement, bool) override {}
  void SetVisible(PageElement, bool) override {}
  int ProgressPosition() const override { return position_; }
  void SetProgressPosition(int position) override { position_ = position; }
  HWND HostWindow() const override { return window_; }
  void ShowMessage(const Text& text, const Text& title, MessageIcon icon) override;
  bool StartsProgramWhenDone() const override { return false; }

 private:
  Text folder_;
  int position_ = 0;
  HWND window_ = nullptr;
};

#pragma once
// The installer page: BuildPage places the twelve elements on the application window and
// wires their routines; the page then answers the install procedure (InstallPage).
#include <windows.h>

#include <utility>

#include "app/page/install_page.h"
#include "app/page/page_objects.h"

// The page's status line on `host` as the page places it: the slogan, large, white, glowing.
void CreateStatusLabel(Label& label, HWND host);
// Shows `text` on the status line in one whole line: a text wider than the line at the
// slogan's size is drawn smaller, so it is never wrapped into two lines the label cuts.
void SetStatusLabelText(Label& label, const Text& text);

class InstallerPage : public InstallPage {
 public:
  InstallerPage(PageObjects& objects, PageActions actions) : objects_(objects), actions_(std::move(actions)) {}

  // Places every element on the skinned application window `window` and wires the
  // routines; the buttons run the page's actions.
  void BuildPage(HWND window);

  // The terms box's state changed: "安装" is enabled exactly while it is ticked.
  void OnAgreeToggled();
  // Shows the terms in the skinned message box.
  void OnTermsClick();
  // A close of the window (Alt+F4, the system menu): the page's close action decides (while
  // the install runs, it asks whether to cancel it).
  bool MayClose() const;

  Text FolderText() const override;
  void SetFolderText(const Text& text) override;
  void SetStatusText(const Text& text) override;
  bool AgreeChecked() const override;
  void SetDisabled(PageElement element, bool disabled) override;
  void SetVisible(PageElement element, bool visible) override;
  int ProgressPosition() const override;
  void SetProgressPosition(int position) override;
  HWND HostWindow() const override;
  void ShowMessage(const Text& text, const Text& title, MessageIcon icon) override;
  bool AskYesNo(const Text& text, const Text& title) override;

 private:
  Control* ElementOf(PageElement element) const;
  void PlaceBottomPanel();
  void PlaceLogo();
  void PlaceStatusLabel();
  void PlaceAgreeCheckBox();
  void PlaceTermsLink();
  // A flat button on the bottom panel at `place` (x, y, width, height) that runs `action`.
  void PlacePanelButton(PageButton which, const Text& text, const Rect& place, const std::function<void()>& action);
  void PlaceFolderLabel();
  void PlaceFolderField();
  void PlaceProgressBar();
  // The names a screen reader reads for the controls without a caption of their own.
  void NameForReader();
  // A control about to be disabled or hidden that holds the focus gives it to the window.
  void LetGoOfFocus(const Control& control);

  PageObjects& objects_;
  PageActions actions_;
};

#include "app/page/installer_page.h"

#include "app/page/page_pictures.h"
#include "app/page/terms_text.h"
#include "app/system/paths.h"
#include "ui/core/glow_text.h"
#include "ui/core/keyboard_state.h"

namespace {

constexpr char kTermsTitle[] = "《免责声明与条款》";
constexpr int kPageAlpha = 500;  // taken as the byte 244 where it is blended

template <class Action>
Routine ClickRoutine(Action action) {
  return [action](RoutineArgs) -> RoutineWord {
    action();
    return 0;
  };
}

}  // namespace

void InstallerPage::BuildPage(HWND) {
  // The installer has bound the main window to the application window already.
  objects_.main_window.SetCaptionFont(Text("微软雅黑"), 0xFFFFFF, 13, 1, 1, 0xFF0000);
  objects_.main_window.SetOnClose([this](RoutineArgs) -> RoutineWord { return MayClose() ? 1 : 0; });
  PlaceBottomPanel();
  PlaceLogo();
  PlaceStatusLabel();
  PlaceAgreeCheckBox();
  PlaceTermsLink();
  // The two buttons sit 52 pixels above the panel's bottom, its height read just before each.
  PlacePanelButton(kInstallButton, "安装", {63, objects_.page_panels[kBottomPanel].Height() - 52, 80, 32},
                   actions_.install);
  PlacePanelButton(kExitButton, "退出", {216, objects_.page_panels[kBottomPanel].Height() - 52, 80, 32},
                   actions_.exit);
  PlaceFolderLabel();
  PlaceFolderField();
  PlacePanelButton(kChangeFolderButton, "更改目录", {235, 8, 80, 20}, actions_.change_folder);
  PlaceProgressBar();
  // Enter installs and Esc asks whether to leave; the keyboard starts on "安装".
  SetCancelElement(HostWindow(), objects_.page_buttons[kExitButton].GetIndex());
  SetDefaultElement(HostWindow(), objects_.page_buttons[kInstallButton].GetIndex());
  NameForReader();
}

void InstallerPage::NameForReader() {
  // A reader names the field by its label and the box by the sentence it forms with its
  // link, as the user reads them; the bar says what it measures.
  SetReaderName(HostWindow(), objects_.folder_edit.GetIndex(), "安装目录");
  SetReaderName(HostWindow(), objects_.agree_check_box.GetIndex(), Text("同意Quillon的") + kTermsTitle);
  SetReaderName(HostWindow(), objects_.install_progress.GetIndex(), "安装进度");
}

void InstallerPage::PlaceBottomPanel() {
  PictureBox::Options panel;
  panel.x = 0;
  panel.y = 191;
  panel.width = 351;
  panel.height = 94;
  panel.back_colour = 0xFFFFFF;
  panel.back_alpha = kPageAlpha;
  objects_.page_panels[kBottomPanel].CreatePictureBox(HostWindow(), panel);
}

void InstallerPage::PlaceLogo() {
  PictureBox::Options logo;
  logo.x = 130;
  logo.y = 31;
  logo.width = 68;
  logo.height = 78;
  logo.picture = LogoPicture();
  logo.pictures = &LogoPictures();
  objects_.page_panels[kLogoPanel].CreatePictureBox(HostWindow(), logo);
}

void InstallerPage::PlaceStatusLabel() { CreateStatusLabel(objects_.status_label, HostWindow()); }

namespace {

constexpr int kStatusSize = 22;
constexpr int kSmallestStatusSize = 9;
constexpr int kGlowMargin = 4;  // the glow's halo beside the first and last character

FontSpec StatusFont(int size) {
  FontSpec font;
  font.family = "微软雅黑";
  font.colour = 0xFFFFFF;
  font.size = size;
  font.style = 1;
  font.glow = true;
  font.glow_colour = 0xFF0000;
  return font;
}

}  // namespace

void CreateStatusLabel(Label& label, HWND host) {
  Label::Options status;
  status.x = 8;
  status.y = 120;
  status.width = 335;
  status.height = 32;
  status.text = "免费   轻巧   安全   可靠";
  status.alignment = 1;
  label.SetFont(StatusFont(kStatusSize));  // kept by Create, which paints the label once in it
  label.Create(host, status);
}

void SetStatusLabelText(Label& label, const Text& text) {
  // The completion text is wider than the 335-pixel line at the slogan's size: wrapped, its
  // two lines were cut at the top and the bottom of the 32-pixel label.
  const int room = label.Width() - 2 * kGlowMargin;
  FontSpec font = StatusFont(kStatusSize);
  font.family = label.GetFont().family;  // the family the label could make
  while (font.size > kSmallestStatusSize && MeasureTextWidth(text, font.family, font.size, font.style) > room) {
    --font.size;
  }
  label.SetFont(font);
  label.SetCaption(text);
}

void InstallerPage::PlaceAgreeCheckBox() {
  CheckBox::Options agree;
  agree.x = 16;
  agree.y = 160;
  agree.width = 128;
  agree.height = 16;
  agree.text = "同意Quillon的";
  agree.checked = true;
  objects_.agree_check_box.CreateCheckBox(HostWindow(), agree);
  // The install button follows the box's state after every change, so a press that ends
  // outside the box (and toggles nothing) cannot leave the two out of step.
  objects_.agree_check_box.SetOnChange([this](RoutineArgs) -> RoutineWord {
    OnAgreeToggled();
    return 1;
  });
}

void InstallerPage::PlaceTermsLink() {
  Button::Options link;
  link.x = 120;
  link.y = 160;
  link.width = 158;
  link.height = 16;
  link.text = kTermsTitle;
  objects_.page_buttons[kTermsLink].CreateImage(HostWindow(), link);
  objects_.page_buttons[kTermsLink].SetOnClick(ClickRoutine([this] { OnTermsClick(); }));
}

void InstallerPage::PlacePanelButton(PageButton which, const Text& text, const Rect& place,
                                     const std::function<void()>& action) {
  Button::Options button;
  button.parent = objects_.page_panels[kBottomPanel].GetIndex();
  button.x = place.x;
  button.y = place.y;
  button.width = place.width;
  button.height = place.height;
  button.text = text;
  objects_.page_buttons[which].CreateFlat(HostWindow(), button);
  objects_.page_buttons[which].SetOnClick(ClickRoutine(action));
}

void InstallerPage::PlaceFolderLabel() {
  Label::Options label;
  label.parent = objects_.page_panels[kBottomPanel].GetIndex();
  label.x = 8;
  label.y = 9;
  label.width = 56;
  label.height = 18;
  label.text = "安装目录";
  objects_.folder_label.Create(HostWindow(), label);
}

void InstallerPage::PlaceFolderField() {
  EditBox::Options field;
  field.parent = objects_.page_panels[kBottomPanel].GetIndex();
  field.x = 71;
  field.y = 9;
  field.width = 160;
  field.height = 18;
  // "D:\\" where that drive can take the install, the system's program folder otherwise.
  field.text = DefaultInstallFolder();
  field.input_mode = 1;  // read-only
  objects_.folder_edit.Create(HostWindow(), field);
}

void InstallerPage::PlaceProgressBar() {
  ProgressBar::Options progress;
  progress.x = 2;
  progress.y = 180;
  progress.width = 350;
  progress.height = 10;
  progress.minimum = 0;
  progress.maximum = 100;
  objects_.install_progress.CreateProgressBar(HostWindow(), progress);
  objects_.install_progress.Visible(0);
}

void InstallerPage::OnAgreeToggled() {
  bool ticked = objects_.agree_check_box.Checked() == 1;
  objects_.page_buttons[kInstallButton].Disabled(ticked ? 0 : 1);
}

void InstallerPage::OnTermsClick() {
  MessageBoxOptions terms;
  terms.style = static_cast<int>(MessageIcon::Information);
  terms.title = kTermsTitle;
  ShowMessageBox(HostWindow(), kTermsText, terms);
}

bool InstallerPage::MayClose() const { return actions_.may_close(); }

Control* InstallerPage::ElementOf(PageElement element) const {
  switch (element) {
    case PageElement::InstallButton: return &objects_.page_buttons[kInstallButton];
    case PageElement::ExitButton: return &objects_.page_buttons[kExitButton];
    case PageElement::ChangeFolderButton: return &objects_.page_buttons[kChangeFolderButton];
    case PageElement::FolderEdit: return &objects_.folder_edit;
    case PageElement::AgreeCheckBox: return &objects_.agree_check_box;
    case PageElement::InstallProgress: return &objects_.install_progress;
  }
  return nullptr;
}

Text InstallerPage::FolderText() const { return objects_.folder_edit.Content(); }
void InstallerPage::SetFolderText(const Text& text) { objects_.folder_edit.SetContent(text); }
void InstallerPage::SetStatusText(const Text& text) { SetStatusLabelText(objects_.status_label, text); }
bool InstallerPage::AgreeChecked() const { return objects_.agree_check_box.Checked() == 1; }

void InstallerPage::SetDisabled(PageElement element, bool disabled) {
  Control* control = ElementOf(element);
  if (!control) return;
  if (disabled) LetGoOfFocus(*control);
  control->Disabled(disabled ? 1 : 0);
}

void InstallerPage::SetVisible(PageElement element, bool visible) {
  Control* control = ElementOf(element);
  if (!control) return;
  if (!visible) LetGoOfFocus(*control);
  control->Visible(visible ? 1 : 0);
}

void InstallerPage::LetGoOfFocus(const Control& control) {
  // The install disables the page's controls one after another: the focus handed on at each
  // walked through them all (a focus event for each) and came to rest on the terms link,
  // where Enter opened the terms during the install. The window takes the focus once
  // instead, where Esc asks whether to cancel.
  if (control.HasFocus()) SendMessageA(HostWindow(), kMsgSetFocusElement, 0, 0);
}

int InstallerPage::ProgressPosition() const { return objects_.install_progress.Position(); }
void InstallerPage::SetProgressPosition(int position) { objects_.install_progress.Position(position); }
HWND InstallerPage::HostWindow() const { return objects_.main_window.Handle(); }

void InstallerPage::ShowMessage(const Text& text, const Text& title, MessageIcon icon) {
  MessageBoxOptions options;
  options.style = static_cast<int>(icon);
  options.title = title;
  ShowMessageBox(HostWindow(), text, options);
}

bool InstallerPage::AskYesNo(const Text& text, const Text& title) {
  MessageBoxOptions options;
  options.style = MB_YESNO | static_cast<int>(MessageIcon::Question);
  options.title = title;
  return ShowMessageBox(HostWindow(), text, options) == 5;  // "是"
}

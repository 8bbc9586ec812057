// The window's side of its caption buttons: building the strip kept in its record, and
// acting on a click by the button's name. The strip is a control: the window keeps it in
// its record and reaches it only through its element in the table, never through control
// code.
#include "ui/core/caption_strip.h"
#include "ui/window/skin_window.h"

void SkinWindow::BuildCaptionButtons(int buttons) {
  WindowRecord* record = OwnRecord();
  if (!record || buttons == 0) return;
  CaptionStripRequest request;
  request.buttons = buttons;
  request.style = mode_.caption_button_style;
  request.frame_width = frame_.width;
  request.on_click = [this](RoutineArgs args) { return OnCaptionButton(WordToWindow(args[0]), static_cast<int>(args[1])); };
  std::unique_ptr<UiElement> strip = MakeCaptionStrip(window_, request);
  if ((record = OwnRecord())) record->caption = std::move(strip);
}

int SkinWindow::CaptionStripNumber() const {
  WindowRecord* record = OwnRecord();
  return record && record->caption ? record->caption->GetIndex() : 0;
}

int SkinWindow::OnCaptionButton(HWND window, int button) {
  int strip = CaptionStripNumber();
  if (!strip || window != window_) return 0;
  Text name;
  SendElementMessage(strip, window, kMsgCaptionButtonName, static_cast<WPARAM>(button), reinterpret_cast<LPARAM>(&name));
  if (name == caption_name::kClose) {
    Close();
  } else if (name == caption_name::kMinimize) {
    Minimize();
  } else if (name == caption_name::kMaximize) {
    SendElementMessage(strip, window, kMsgCaptionRestoreLook, static_cast<WPARAM>(button), 1);
    Maximize();
  } else if (name == caption_name::kRestore) {
    SendElementMessage(strip, window, kMsgCaptionRestoreLook, static_cast<WPARAM>(button), 0);
    Restore();
  } else if (name == caption_name::kSkin) {
    RoutineCall(Routine(routines_.on_skin_button), {});
  } else if (name == caption_name::kMenu) {
    RoutineCall(Routine(routines_.on_menu_button), {});
  }
  return 0;
}

RECT SkinWindow::GetHotCaptionRect() const {
  RECT rect = {};
  if (int strip = CaptionStripNumber())
    SendElementMessage(strip, window_, kMsgCaptionHotRect, 0, reinterpret_cast<LPARAM>(&rect));
  return rect;
}

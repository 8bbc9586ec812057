// The window's side of its caption buttons: building the strip kept in its record, and
// acting on a click by the button's name. The strip is a control: the window reaches it
// only through the record's CaptionStrip interface, never through control code.
#include "ui/core/caption_strip.h"
#include "ui/window/skin_window.h"

void SkinWindow::BuildCaptionButtons(int buttons) {
  WindowRecord* record = OwnRecord();
  if (!record || buttons == 0) return;
  if (!record->caption) record->caption = MakeCaptionStrip();
  if (!record->caption) return;
  CaptionStripRequest request;
  request.buttons = buttons;
  request.style = mode_.caption_button_style;
  request.frame_width = frame_.width;
  request.on_click = [this](RoutineArgs args) { return OnCaptionButton(WordToWindow(args[0]), static_cast<int>(args[1])); };
  record->caption->Build(window_, request);
}

int SkinWindow::OnCaptionButton(HWND window, int button) {
  WindowRecord* record = OwnRecord();
  if (!record || window != window_ || !record->caption) return 0;
  Text name = record->caption->ButtonName(button);
  if (name == caption_name::kClose) {
    Close();
  } else if (name == caption_name::kMinimize) {
    Minimize();
  } else if (name == caption_name::kMaximize) {
    record->caption->ShowRestoreLook(button, true);
    Maximize();
  } else if (name == caption_name::kRestore) {
    record->caption->ShowRestoreLook(button, false);
    Restore();
  } else if (name == caption_name::kSkin) {
    RoutineCall(Routine(routines_.on_skin_button), {});
  } else if (name == caption_name::kMenu) {
    RoutineCall(Routine(routines_.on_menu_button), {});
  }
  return 0;
}

RECT SkinWindow::GetHotCaptionRect() const {
  WindowRecord* record = OwnRecord();
  return record && record->caption ? record->caption->HotButtonRect() : RECT{};
}

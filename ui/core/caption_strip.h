#pragma once
// The caption button strip of a skinned window (close, maximise/restore, minimise, menu,
// skin), as the window host sees it. The strip itself is a control; the host keeps the
// object in the window's record and reaches it only through its element in the table (the
// messages below) and the click routine it hands over. The controls layer provides the
// maker (SetCaptionStripMaker); without one a window gets no caption buttons.
//
// Holds names and an interface only; it must never learn about windows or controls.
#include <windows.h>

#include <functional>
#include <memory>

#include "draw/text.h"
#include "ui/core/routine.h"
#include "ui/core/ui_element.h"

// Button set bits and the button names the host dispatches on.
enum CaptionButtonBits : int {
  kCaptionClose = 1,
  kCaptionMaximize = 2,
  kCaptionMinimize = 4,
  kCaptionMenu = 8,
  kCaptionSkin = 16,
};
namespace caption_name {
constexpr char kClose[] = "关闭";
constexpr char kMaximize[] = "最大化";
constexpr char kRestore[] = "还原";
constexpr char kMinimize[] = "最小化";
constexpr char kMenu[] = "菜单";
constexpr char kSkin[] = "换肤";
}  // namespace caption_name

struct CaptionStripRequest {
  int buttons = 0;      // CaptionButtonBits
  int style = 0;        // 0: the classic strip, 1: the flat strip
  int frame_width = 0;  // the window's frame: the strip sits inside it
  // Called with (window handle, button number) when a button is clicked.
  Routine on_click;
};

// Element messages the host sends its strip.
enum : UINT {
  kMsgCaptionButtonName = WM_USER + 170,   // wParam button, lParam Text* that gets the name; 1 when it exists
  kMsgCaptionRestoreLook = WM_USER + 171,  // wParam button, lParam 1: the restore look, 0: the maximise look
  kMsgCaptionHotRect = WM_USER + 172,      // lParam RECT* (host client coordinates); 1 when a button is hot
};

// Builds a strip on `host` (registered in its element table, top-right corner) and hands
// over the object; nullptr when nothing was built.
using CaptionStripMaker = std::function<std::unique_ptr<UiElement>(HWND host, const CaptionStripRequest& request)>;
void SetCaptionStripMaker(CaptionStripMaker maker);
std::unique_ptr<UiElement> MakeCaptionStrip(HWND host, const CaptionStripRequest& request);

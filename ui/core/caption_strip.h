#pragma once
// The caption button strip of a skinned window (close, maximise/restore, minimise, menu,
// skin), as the window host sees it. The strip itself is a control; the host reaches it
// only through this interface, kept in the window's record, and through the strip's
// element in the table. The controls layer hands the host a maker (SetCaptionStripMaker);
// without one a window gets no caption buttons.
//
// Holds names and an interface only; it must never learn about windows or controls.
#include <windows.h>

#include <functional>
#include <memory>

#include "draw/text.h"
#include "ui/core/routine.h"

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

class CaptionStrip {
 public:
  virtual ~CaptionStrip() = default;
  // Fills and places the strip in the top-right corner of `host`; returns its element
  // number, 0 when nothing was built (no buttons, or `host` is not skinned).
  virtual int Build(HWND host, const CaptionStripRequest& request) = 0;
  // The button's name; empty for a bad number.
  virtual Text ButtonName(int button) const = 0;
  // Gives the maximise button the restore name and pictures, or back.
  virtual void ShowRestoreLook(int button, bool restore) = 0;
  // The hovered button's rectangle in the host's client coordinates; empty when none.
  virtual RECT HotButtonRect() const = 0;
};

using CaptionStripMaker = std::function<std::unique_ptr<CaptionStrip>()>;
void SetCaptionStripMaker(CaptionStripMaker maker);
// A new strip from the maker; nullptr without one.
std::unique_ptr<CaptionStrip> MakeCaptionStrip();

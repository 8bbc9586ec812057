#pragma once
// The drawn vertical scroll bar: up arrow, track, thumb of fixed length and down arrow.
// It keeps a position inside a range and moves it by line, page, wheel and drag steps,
// repeating arrow and track steps while the left button stays down, and calls one routine
// with the new position after every step.
//
// ScrollLayout is the bar's arithmetic alone (parts, hit test, thumb, steps), with no
// window; ScrollBar is the control.
#include <windows.h>

#include <array>
#include <optional>

#include "draw/drawing_object.h"
#include "draw/graphics.h"
#include "ui/controls/control.h"

// What a point hits.
enum ScrollPart { kScrollOutside = -1, kScrollThumb = 1, kScrollTrack = 2, kScrollUpArrow = 3, kScrollDownArrow = 4 };
// What a step does.
enum ScrollMode { kScrollIdle = 0, kScrollDrag = 1, kScrollLineUp = 2, kScrollLineDown = 3, kScrollPage = 4, kScrollWheel = 5 };

constexpr int kScrollArrowLength = 15;
constexpr float kDefaultThumbLength = 30;

struct ScrollRange {
  int minimum = 1;
  int maximum = 100;
  int position = 1;
  int line_step = 1;
  int page_step = 10;
  int wheel_step = 1;
};

// The parts in the bar's own coordinates and the steps that move the position.
struct ScrollLayout {
  ScrollRange range;
  RectF bar, up_arrow, down_arrow, thumb{0, 0, 0, kDefaultThumbLength};

  // The parts for a bar of this size; the thumb keeps its y.
  void Layout(float width, float height);
  // Pixels the thumb can move; 0 or less when the bar is too short.
  int Travel() const;
  // Puts the thumb where the position is: at the top at the minimum, `Travel` lower at the
  // maximum. A range with maximum <= minimum, or no travel, puts it at the top.
  void PlaceThumb();
  // Thumb, up arrow, down arrow, track (anywhere else on the bar), or outside; edges count.
  ScrollPart HitTest(float x, float y) const;
  // A drag step: the thumb moves by `dy` (kept between the arrows) and the position
  // follows it; the thumb stays where the pointer put it.
  void DragThumb(float dy);
  // A line, page or wheel step (`towards_maximum` for page and wheel), clamped to the range.
  void Step(ScrollMode mode, bool towards_maximum);
  // 0 when the position is at either end of the range, 1 in between.
  int InsideRange() const { return range.position != range.minimum && range.position != range.maximum ? 1 : 0; }
  // Sets the position, clamped to the range, and places the thumb.
  void SetPosition(int position);
};

// The part rectangle as {left, top, right, bottom}, each truncated.
RECT PartRect(const RectF& part);

class ScrollBar : public Control {
 public:
  struct Options {
    int parent = 0;
    int x = 0, y = 0, width = 14, height = 100;
    int minimum = 1, maximum = 100, line_step = 1, page_step = 10, position = 1;
    COLORREF base_colour = 0;
    bool auto_hide = false;  // drawn only while the pointer is over a part, fading in
    bool rounded = true;     // capsule track and thumb; else rectangles with arrow buttons
  };
  // Returns the element number (the existing one, with the options applied again, when
  // created already); 0 when `host` is not a skinned window.
  int Create(HWND host, const Options& options);

  // Sets the position (clamped, thumb placed, repainted when visible) without calling the
  // scroll routine; returns the position.
  int ScrollPos(std::optional<int> position = std::nullopt);
  // Stores each given value as it is: the next step or ScrollPos clamps.
  void SetScrollRange(std::optional<int> minimum, std::optional<int> maximum, std::optional<int> line_step = {},
                      std::optional<int> page_step = {}, std::optional<int> position = {},
                      std::optional<int> wheel_step = {});
  int GetScrollMax() const { return layout_.range.maximum; }
  // Bar, up arrow, down arrow and thumb, in the bar's coordinates.
  std::array<RECT, 4> GetPartRects() const;
  ScrollPart HitTestPart(float x, float y) const { return layout_.HitTest(x, y); }
  // Called with the new position after every step.
  void SetOnScroll(Routine routine) { scroll_routine_ = std::move(routine); }
  void SetThumbLength(int length) { layout_.thumb.height = static_cast<float>(length); }
  void SetBarHeight(int height);
  // One step; without a mode it comes from the part under the point packed in `a`. The
  // scroll routine runs for every step, then the bar repaints. 0 at either end of the range.
  int ScrollBy(LPARAM a, std::optional<ScrollMode> mode = std::nullopt);

  void Paint(int reason) override;
  void OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time) override;

  const ScrollLayout& Layout() const { return layout_; }
  ScrollPart HotPart() const { return hot_part_; }
  bool ButtonDown() const { return button_down_; }
  ScrollMode Mode() const { return mode_; }
  UINT_PTR RepeatTimer() const { return repeat_timer_; }

 protected:
  LRESULT OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnDestroyed() override;

 private:
  void OnLeftDown(LPARAM lparam);
  // The press ends: no button, no mode, no timer, and the capture goes back if it is ours.
  void EndPress();
  void StartRepeat(UINT milliseconds);
  void SetHotPart(ScrollPart part);
  void FadeRedraw();
  void DrawBar(Graphics& graphics);
  void DrawArrow(Graphics& graphics, const RectF& arrow, bool hot, bool up);
  float LocalY(LPARAM lparam) const;
  void ResetScrollBar();

  ScrollLayout layout_;
  COLORREF base_colour_ = 0;
  bool rounded_ = true;
  bool auto_hide_ = false;
  ScrollPart hot_part_ = kScrollOutside;
  ScrollPart previous_hot_part_ = kScrollOutside;
  bool button_down_ = false;
  ScrollMode mode_ = kScrollIdle;
  bool page_down_ = false;
  float drag_y_ = 0;
  Routine scroll_routine_;
  UINT_PTR repeat_timer_ = 0;
  bool painting_ = false;
};

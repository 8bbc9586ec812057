#pragma once
// The drawn vertical scroll bar: up arrow, track, thumb of fixed length and down arrow.
// It keeps a position inside a range and moves it by line, page, wheel and drag steps,
// repeating arrow and track steps while the left button stays down, and calls one routine
// with the new position after every step.
//
// ScrollLayout is the bar's arithmetic alone (parts, hit test, thumb, steps), with no
// window; ScrollBar is the control.
#include "draw/drawing_object.h"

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

/*
 * Draws a vertical scroll bar and keeps its position. ScrollLayout holds the part rectangles and
 * the range, and does the arithmetic that maps a position to a thumb offset and back. ScrollBar
 * feeds it mouse, wheel and timer messages. A left press picks a mode (drag, line or page) and
 * takes the element capture. Arrow and track presses repeat through a one-shot timer that re-arms
 * itself until EndPress. Every step goes through ScrollBy, which calls the scroll routine with the
 * new position and repaints. DrawBar paints the track, the thumb and both arrows in that order, or
 * nothing while auto-hide has no hot part.
 */
#include "ui/controls/scroll_bar.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "draw/brush.h"
#include "draw/image.h"
#include "draw/path.h"
#include "draw/pen.h"
#include "draw/picture_set.h"
#include "ui/controls/button.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/window_registry.h"

namespace {

// Slack on every edge, so a point that lies on a border after float rounding still counts as
// inside.
constexpr float kTolerance = 1e-7f;

bool Contains(const RectF& r, float x, float y) {
  return x >= r.x - kTolerance && x <= r.x + r.width + kTolerance && y >= r.y - kTolerance &&
         y <= r.y + r.height + kTolerance;
}

// A position inside the range; a range with maximum <= minimum holds only its minimum.
int ClampToRange(std::int64_t position, const ScrollRange& range) {
  // Without this, std::min and std::max would get bounds in the wrong order when maximum <
  // minimum.
  if (range.maximum <= range.minimum) return range.minimum;
  // Works in 64 bits, so position plus a step can go past the int range before it is clamped back
  // into it.
  return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(position, range.minimum), range.maximum));
}

}  // namespace

// Only x and width of the thumb are set here. The thumb's y and height stay as they are until
// PlaceThumb or DragThumb runs.
void ScrollLayout::Layout(float width, float height) {
  bar = {0, 0, width, height};
  up_arrow = {bar.x, bar.y, bar.width, kScrollArrowLength};
  down_arrow = {bar.x, bar.y + bar.height - 16, bar.width, kScrollArrowLength};
  thumb.x = bar.x + 1;
  thumb.width = bar.width - 2;
}

// The bar height less both arrows and the thumb. For example, 100 - 2*15 - 30 = 40 pixels.
int ScrollLayout::Travel() const { return static_cast<int>(bar.height - 2 * kScrollArrowLength - thumb.height); }

void ScrollLayout::PlaceThumb() {
  const int travel = Travel();
  // One pixel above the up arrow's bottom edge. With the arrow at y 0, the thumb's top is 14.
  const float top = up_arrow.y + up_arrow.height - 1;
  if (range.maximum <= range.minimum || travel <= 0) {
    thumb.y = top;
    return;
  }
  // Counted from the minimum, so the thumb spans exactly the travel whatever the range.
  const double offset = (static_cast<double>(range.position) - range.minimum) * travel /
                        (static_cast<double>(range.maximum) - range.minimum);
  // For example, range 1..100 at position 50 with travel 40 gives 49*40/99 = 19.79. That floors to
  // 19, so thumb.y = 14 + 19 = 33. The clamp keeps a position that lies outside the range from
  // moving the thumb off the travel.
  thumb.y = top + static_cast<float>(std::min<double>(std::max(std::floor(offset), 0.0), travel));
}

// Checked from the thumb outwards. The thumb lies on the track, so it must be tested before the
// bar, and the arrows must also come before the bar, which covers them.
ScrollPart ScrollLayout::HitTest(float x, float y) const {
  if (Contains(thumb, x, y)) return kScrollThumb;
  if (Contains(up_arrow, x, y)) return kScrollUpArrow;
  if (Contains(down_arrow, x, y)) return kScrollDownArrow;
  if (Contains(bar, x, y)) return kScrollTrack;
  return kScrollOutside;
}

void ScrollLayout::DragThumb(float dy) {
  const float top = kScrollArrowLength;
  const float bottom = std::max(top, bar.height - thumb.height - kScrollArrowLength);
  // A non-finite dy leaves the thumb where it was, but the clamp and the position update still
  // run.
  if (std::isfinite(dy)) thumb.y += dy;
  thumb.y = std::min(std::max(thumb.y, top), bottom);
  const int travel = Travel();
  if (travel <= 0 || range.maximum <= range.minimum) {
    range.position = range.minimum;
    return;
  }
  // Steps counted from the minimum as the default range counts them from 1.
  const double steps = static_cast<double>(range.maximum) - range.minimum + 1;
  // For example, range 1..100 with travel 40 gives steps = 100. At the bottom (thumb.y 55 in a
  // 100-pixel bar) the offset is 2.5*40 = 100, so the position is 100 + 1 - 1 = 100. At the top
  // the offset is 0, which gives 0 and clamps up to 1.
  const double offset = std::trunc(static_cast<float>(steps / travel) * (thumb.y - top));
  range.position = ClampToRange(static_cast<std::int64_t>(offset) + range.minimum - 1, range);
}

void ScrollLayout::Step(ScrollMode mode, bool towards_maximum) {
  std::int64_t step = 0;
  switch (mode) {
    // Line steps ignore towards_maximum, because the mode already carries the direction.
    case kScrollLineUp: step = -static_cast<std::int64_t>(range.line_step); break;
    case kScrollLineDown: step = range.line_step; break;
    case kScrollPage: step = towards_maximum ? range.page_step : -static_cast<std::int64_t>(range.page_step); break;
    case kScrollWheel: step = towards_maximum ? range.wheel_step : -static_cast<std::int64_t>(range.wheel_step); break;
    // Drag and idle leave the position and the thumb as they are.
    default: return;
  }
  range.position = ClampToRange(range.position + step, range);
  PlaceThumb();
}

void ScrollLayout::SetPosition(int position) {
  range.position = ClampToRange(position, range);
  PlaceThumb();
}

// Each float is truncated toward zero by the cast, and width and height become right and bottom.
RECT PartRect(const RectF& part) {
  return {static_cast<LONG>(part.x), static_cast<LONG>(part.y), static_cast<LONG>(part.x + part.width),
          static_cast<LONG>(part.y + part.height)};
}

// ---- The control ----

QUILLON_DECLARE_PICTURE(ScrollArrowRoundPng);
QUILLON_DECLARE_PICTURE(ScrollArrowChevronPng);

namespace {

// The two arrow glyphs as drawn for 1x, 1.5x and 2x.
const PictureSet& ArrowPictures(bool rounded) {
  // Built once, on the first call, and shared by every bar after that.
  static const PictureSet round = QUILLON_PICTURE_SET(ScrollArrowRoundPng);
  static const PictureSet chevron = QUILLON_PICTURE_SET(ScrollArrowChevronPng);
  return rounded ? round : chevron;
}

// The first repeat waits 150 ms after the immediate step. Each step after that re-arms at 10 ms.
constexpr UINT kFirstRepeatMs = 150;
constexpr UINT kNextRepeatMs = 10;
constexpr UINT kFadeIntervalMs = 20;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;

// The capsule: the bottom half circle, then the top one, closed.
void AddCapsule(GraphicsPath& path, const RectF& r) {
  // The width is truncated so both half circles share one whole-pixel diameter. The bottom arc
  // starts one width above the bottom edge.
  const float w = std::trunc(r.width);
  path.AddPathArc(r.x, r.y + r.height - w, w, w, 0, 180);
  path.AddPathArc(r.x, r.y, w, w, 180, 180);
  path.ClosePathFigure();
}

void AddShape(GraphicsPath& path, const RectF& r, bool rounded) {
  if (rounded)
    AddCapsule(path, r);
  else
    path.AddPathRectangle(r.x, r.y, r.width, r.height);
}

void Fill(Graphics& graphics, const GraphicsPath& path, COLORREF colour, int alpha) {
  SolidBrush brush;
  if (brush.CreateSolidFill(ColorToArgb(colour, alpha))) graphics.FillPath(brush, path);
}

void FillAcross(Graphics& graphics, const GraphicsPath& path, const RectF& r, Argb from, Argb to, float start_x) {
  LinearGradientBrush brush;
  if (brush.CreateLineBrush({start_x, r.y}, {r.x + r.width, r.y}, from, to)) graphics.FillPath(brush, path);
}

void Outline(Graphics& graphics, const GraphicsPath& path, COLORREF colour, int alpha) {
  Pen pen;
  if (pen.CreatePen1(ColorToArgb(colour, alpha), 1.0f)) graphics.DrawPath(pen, path);
}

}  // namespace

// CreateElement returning 0 ends here, and the bar's settings are not touched.
int ScrollBar::Create(HWND host, const Options& options) {
  base_colour_ = options.base_colour;
  ElementOptions element = ElementAt(options);
  const int index = CreateElement(host, element);
  if (index == 0) return 0;
  FontSpec font;  // the bar draws no text
  SetFont(font);
  // The wheel step always starts at 1, because Options has no wheel step.
  layout_.range = {options.minimum, options.maximum, options.position, options.line_step, options.page_step, 1};
  auto_hide_ = options.auto_hide;
  rounded_ = options.rounded;
  hot_part_ = previous_hot_part_ = kScrollOutside;
  layout_.thumb.height = kDefaultThumbLength;
  layout_.Layout(static_cast<float>(Width()), static_cast<float>(Height()));
  // The thumb must be placed after Layout, since Layout leaves its y untouched.
  layout_.PlaceThumb();
  Paint(kPaintAndPresent);
  return index;
}

// The position is clamped and the thumb moved, but the scroll routine never runs here.
int ScrollBar::ScrollPos(std::optional<int> position) {
  if (position) {
    layout_.SetPosition(*position);
    if (Visible()) Redraw();
  }
  return layout_.range.position;
}

void ScrollBar::SetScrollRange(std::optional<int> minimum, std::optional<int> maximum, std::optional<int> line_step,
                               std::optional<int> page_step, std::optional<int> position,
                               std::optional<int> wheel_step) {
  ScrollRange& range = layout_.range;
  // Nothing is clamped or re-placed here. The thumb keeps its old spot until the next step or
  // ScrollPos.
  range.minimum = minimum.value_or(range.minimum);
  range.maximum = maximum.value_or(range.maximum);
  range.line_step = line_step.value_or(range.line_step);
  range.page_step = page_step.value_or(range.page_step);
  range.position = position.value_or(range.position);
  range.wheel_step = wheel_step.value_or(range.wheel_step);
}

std::array<RECT, 4> ScrollBar::GetPartRects() const {
  return {PartRect(layout_.bar), PartRect(layout_.up_arrow), PartRect(layout_.down_arrow), PartRect(layout_.thumb)};
}

void ScrollBar::SetBarHeight(int height) {
  SetBounds(std::nullopt, std::nullopt, std::nullopt, height);
  // The thumb is not re-placed for the new height until the next step, ScrollPos or WM_SIZE.
  layout_.Layout(static_cast<float>(Width()), static_cast<float>(height));
}

// Turns a host-relative y into the bar's own coordinates by subtracting the bar's top.
float ScrollBar::LocalY(LPARAM lparam) const { return static_cast<float>(GET_Y_LPARAM(lparam) - GetY()); }

// `a` does two jobs. Without a mode it is a packed point that chooses the mode. With a page or
// wheel mode, any nonzero value means towards the maximum.
int ScrollBar::ScrollBy(LPARAM a, std::optional<ScrollMode> mode) {
  if (!mode) {
    // Clicking outside every part gives kScrollIdle. That step moves nothing and skips the
    // routine, but it still repaints.
    switch (HitTestPart(static_cast<float>(GET_X_LPARAM(a) - GetX()), LocalY(a))) {
      case kScrollThumb: mode = kScrollDrag; break;
      case kScrollTrack: mode = kScrollPage; break;
      case kScrollUpArrow: mode = kScrollLineUp; break;
      case kScrollDownArrow: mode = kScrollLineDown; break;
      default: mode = kScrollIdle; break;
    }
  }
  if (*mode == kScrollDrag) {
    const float y = LocalY(a);
    // drag_y_ holds the last pointer y, so each move adds only the change since the previous one.
    layout_.DragThumb(y - drag_y_);
    drag_y_ = y;
  } else {
    layout_.Step(*mode, a != 0);
  }
  // The routine runs before the repaint, so it sees the new position before the bar is redrawn.
  if (*mode != kScrollIdle) RoutineCall(scroll_routine_, {layout_.range.position});
  Paint(kPaintAndPresent);
  // For example, at position 1 in a range of 1..100 this returns 0, which tells the caller the bar
  // hit an end.
  return layout_.InsideRange();
}

LRESULT ScrollBar::OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      layout_.Layout(static_cast<float>(Width()), static_cast<float>(Height()));
      // A resize moves the arrows, so the thumb is re-placed for the new travel.
      layout_.PlaceThumb();
      break;
    case WM_MOUSEMOVE:
      // Only a thumb press drags. While an arrow or the track is held, a move just updates the hot
      // part.
      if (button_down_ && mode_ == kScrollDrag)
        ScrollBy(lparam, kScrollDrag);
      else
        SetHotPart(HitTestPart(static_cast<float>(GET_X_LPARAM(lparam) - GetX()), LocalY(lparam)));
      break;
    case WM_LBUTTONDOWN:
      OnLeftDown(lparam);
      break;
    case WM_LBUTTONUP:
      EndPress();
      Paint(kPaintAndPresent);
      break;
    case WM_MOUSEWHEEL:
      // A negative delta gives 1, which moves towards the maximum. A positive delta moves towards
      // the minimum.
      ScrollBy(GET_WHEEL_DELTA_WPARAM(wparam) <= 0 ? 1 : 0, kScrollWheel);
      break;
    case WM_MOUSELEAVE:
      // The pointer left while pressed: the press ends and the capture goes back, so the
      // next click elsewhere reaches its own element.
      EndPress();
      SetHotPart(kScrollOutside);
      break;
  }
  // Every message, handled here or not, also reaches the element's base handling.
  return OnElementMessage(window, message, wparam, lparam);
}

void ScrollBar::OnLeftDown(LPARAM lparam) {
  button_down_ = true;
  // A press on an auto-hide bar stops any fade in progress.
  if (auto_hide_) StopAnimation();
  const ScrollPart part = HitTestPart(static_cast<float>(GET_X_LPARAM(lparam) - GetX()), LocalY(lparam));
  switch (part) {
    case kScrollThumb:
      drag_y_ = LocalY(lparam);
      mode_ = kScrollDrag;
      // The capture keeps later moves and the release coming to this bar even when the pointer
      // leaves it.
      SetCapturedElement(GetHostWindow(), GetIndex());
      break;
    case kScrollUpArrow:
    case kScrollDownArrow:
      mode_ = part == kScrollUpArrow ? kScrollLineUp : kScrollLineDown;
      SetCapturedElement(GetHostWindow(), GetIndex());
      // One step runs at once, and the timer then repeats it while the button stays down.
      ScrollBy(0, mode_);
      StartRepeat(kFirstRepeatMs);
      break;
    case kScrollTrack:
      SetCapturedElement(GetHostWindow(), GetIndex());
      mode_ = kScrollPage;
      // The direction is fixed at press time. A click at or below the thumb's top pages towards
      // the maximum, a click above it pages towards the minimum.
      page_down_ = LocalY(lparam) >= layout_.thumb.y - 1e-7f;
      ScrollBy(page_down_ ? 1 : 0, kScrollPage);
      StartRepeat(kFirstRepeatMs);
      break;
    default:
      mode_ = kScrollIdle;
      break;
  }
}

void ScrollBar::EndPress() {
  // Records whether a press was active before the flags are cleared.
  const bool pressed = button_down_ || mode_ != kScrollIdle;
  button_down_ = false;
  mode_ = kScrollIdle;
  StopTimer(repeat_timer_);
  if (!pressed) return;
  ElementTable* elements = ElementsOf(GetHostWindow());
  // The capture is released only if this bar holds it, so another element's capture stays.
  if (elements && elements->tracked.captured == GetIndex()) ClearCapturedElement(GetHostWindow());
}

void ScrollBar::StartRepeat(UINT milliseconds) {
  StopTimer(repeat_timer_);  // one repeat timer at most, whatever came before
  repeat_timer_ = StartTimer(milliseconds);
}

void ScrollBar::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // Ticks of other timers on the same element are ignored here.
  if (id != repeat_timer_) return;
  // Each tick stops the timer first, so a tick fires only once, and the timer runs again only if
  // it is re-armed below.
  StopTimer(repeat_timer_);
  if (!button_down_) return;
  if (mode_ == kScrollLineUp || mode_ == kScrollLineDown)
    ScrollBy(0, mode_);
  else if (mode_ == kScrollPage)
    ScrollBy(page_down_ ? 1 : 0, kScrollPage);
  else
    return;
  if (button_down_) StartRepeat(kNextRepeatMs);  // the step's routine may have ended the press
}

void ScrollBar::SetHotPart(ScrollPart part) {
  // hot_part_ and previous_hot_part_ are always set together, so a repeated part causes no
  // repaint.
  if (part == previous_hot_part_) return;  // the picture only changes with the part
  hot_part_ = part;
  previous_hot_part_ = part;
  if (auto_hide_)
    FadeRedraw();
  else
    Paint(kPaintAndPresent);
}

void ScrollBar::FadeRedraw() {
  Buffer face = CreateFaceBuffer();
  if (!face) return;
  // With auto-hide and no hot part the face is left undrawn, but the animation is still started
  // with it.
  if (!(auto_hide_ && hot_part_ < 0)) {
    BufferCanvas canvas(face);
    if (canvas.ready()) DrawBar(canvas.graphics());
  }
  AnimationOptions options;
  options.interval = kFadeIntervalMs;
  StartAnimation(std::move(face), options);
}

void ScrollBar::Paint(int reason) {
  // A Paint call made while drawing or presenting returns at once.
  if (painting_) return;
  painting_ = true;
  // kPaintBufferOnly draws into the buffer without presenting it. Every other reason presents as
  // well.
  if (Buffer* buffer = AcquireBuffer(reason != kPaintBufferOnly)) {
    if (!(auto_hide_ && hot_part_ < 0) && Visible()) {
      BufferCanvas canvas(*buffer);
      if (canvas.ready()) DrawBar(canvas.graphics());
    }
    if (reason != kPaintBufferOnly) Present();
  }
  painting_ = false;
}

void ScrollBar::DrawBar(Graphics& graphics) {
  if (auto_hide_ && hot_part_ < 0) return;
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  const RectF& bar = layout_.bar;
  // The track starts below the up arrow and stops short of the down arrow.
  const RectF track{std::trunc(bar.x), std::trunc(bar.y) + kScrollArrowLength, std::trunc(bar.width),
                    std::trunc(bar.height) - 32};
  GraphicsPath track_path;
  if (track_path.CreatePath()) {
    AddShape(track_path, track, rounded_);
    // Rectangle bars get a 1-pixel outline, one pixel narrower than the track. It is drawn before
    // the translucent fill so the fill lies over it.
    if (!rounded_) {
      GraphicsPath outline;
      if (outline.CreatePath()) {
        outline.AddPathRectangle(track.x, track.y, track.width - 1, track.height);
        Outline(graphics, outline, base_colour_, 80);
      }
    }
    Fill(graphics, track_path, base_colour_, 40);
  }
  const RectF& t = layout_.thumb;
  GraphicsPath thumb;
  if (thumb.CreatePath()) {
    // Shrunk by one pixel in each direction, so the outline's right and bottom edges stay inside
    // the thumb rectangle.
    AddShape(thumb, {t.x, t.y, t.width - 1, t.height - 1}, rounded_);
    if (hot_part_ == kScrollThumb) {
      // The hot thumb gets a white base under a gradient from alpha 100 to 180. The plain thumb
      // gets a flat fill at alpha 60.
      Fill(graphics, thumb, kWhite, 80);
      FillAcross(graphics, thumb, t, ColorToArgb(base_colour_, 100), ColorToArgb(base_colour_, 180), t.x - 1);
    } else {
      FillAcross(graphics, thumb, t, ColorToArgb(base_colour_, 60), ColorToArgb(base_colour_, 60), t.x - 1);
    }
    Outline(graphics, thumb, rounded_ ? kBlack : base_colour_, rounded_ ? 100 : 60);
  }
  // Arrows are drawn last, so they cover both ends of the track.
  DrawArrow(graphics, layout_.up_arrow, hot_part_ == kScrollUpArrow, true);
  DrawArrow(graphics, layout_.down_arrow, hot_part_ == kScrollDownArrow, false);
}

void ScrollBar::DrawArrow(Graphics& graphics, const RectF& a, bool hot, bool up) {
  GraphicsPath face;
  if (face.CreatePath() && AddRoundRectPath(face, static_cast<int>(a.x), static_cast<int>(a.y),
                                            static_cast<int>(a.width) - 1, static_cast<int>(a.height) - 1, 1)) {
    if (hot) {
      // While the button is down, the hot arrow's gradient runs from dark to white. Otherwise it
      // runs from white to a fainter white.
      const Argb from = button_down_ ? ColorToArgb(kBlack, 30) : ColorToArgb(kWhite, 250);
      const Argb to = button_down_ ? ColorToArgb(kWhite, 250) : ColorToArgb(kWhite, 100);
      FillAcross(graphics, face, a, from, to, a.x);
      Outline(graphics, face, kBlack, 80);
    } else if (!rounded_) {
      Fill(graphics, face, kWhite, 100);
      Outline(graphics, face, kBlack, 60);
    }
  }
  Bitmap glyph;
  const float picture_scale = LoadPictureFor(ArrowPictures(rounded_), ScaleOf(GetHostWindow()), glyph);
  // A scale of 0 means no picture was loaded, so the arrow keeps its face with no glyph.
  if (picture_scale == 0.0f) return;
  // The glyph picture is used as is for the down arrow and turned over for the up arrow.
  if (up) glyph.ImageRotateFlip(Gdiplus::Rotate180FlipNone);
  const int w = UnitsOf(glyph.GetImageWidth(), picture_scale), h = UnitsOf(glyph.GetImageHeight(), picture_scale);
  const float shift = rounded_ ? (up ? -1.0f : 1.0f) : 0.0f;
  // Centred, then truncated. For example, a 14-pixel arrow with a 7-pixel glyph puts it at x + 3.
  // Rounded bars nudge the up glyph 1 pixel up and the down glyph 1 pixel down.
  DrawWholePicture(graphics, glyph, static_cast<int>(a.x + (a.width - w) / 2),
                   static_cast<int>(a.y + (a.height - h) / 2 + shift), w, h, picture_scale);
}

void ScrollBar::OnDestroyed() { ResetScrollBar(); }

void ScrollBar::ResetScrollBar() {
  StopTimer(repeat_timer_);
  // Stops the repeat timer first, so no tick can arrive after the state below is cleared.
  layout_ = ScrollLayout();
  // All six range fields become 0, rather than the struct's defaults of 1..100.
  layout_.range = {0, 0, 0, 0, 0, 0};
  layout_.thumb = {};
  base_colour_ = 0;
  rounded_ = auto_hide_ = false;
  hot_part_ = previous_hot_part_ = kScrollOutside;
  button_down_ = page_down_ = false;
  mode_ = kScrollIdle;
  drag_y_ = 0;
  // Dropping the routine means no scroll callback can run after destruction.
  scroll_routine_ = nullptr;
}

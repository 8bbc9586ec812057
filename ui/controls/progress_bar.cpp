/*
 * Draws a progress bar into its element buffer and animates a highlight over its filled part. The
 * fill width, the highlight's cut-off and the shown percentage come from three free functions
 * built on ToolkitRound, each storing its quotient through a volatile. Paint draws the track
 * shape, the fill for that shape, the outline, the optional text and then the glint. A 2 s glint
 * timer, running only while the bar is shown, starts a 20 ms sweep timer that repaints and moves
 * glint_x_ right by 5 units per tick until the glint passes the right edge.
 */
#include "ui/controls/progress_bar.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "draw/brush.h"
#include "draw/font.h"
#include "draw/path.h"
#include "draw/pen.h"
#include "draw/picture_set.h"
#include "ui/controls/button.h"
#include "ui/core/buffer_canvas.h"
#include "ui/window/accessibility.h"

QUILLON_DECLARE_PICTURE(GlintPng1);
QUILLON_DECLARE_PICTURE(GlintPng2);
QUILLON_DECLARE_PICTURE(GlintPng3);

namespace {

// The highlight pictures (assets/glint*.png): 90 x 24, 161 x 28 and 126 x 23 units, each
// as drawn for 1x, 1.5x and 2x.
const PictureSet& GlintPictures(int style) {
  // Indexed from style 1; CreateProgressBar loads a glint only for styles 1..3, and without a
  // loaded glint DrawGlint returns before calling this.
  static const PictureSet glints[3] = {QUILLON_PICTURE_SET(GlintPng1), QUILLON_PICTURE_SET(GlintPng2),
                                       QUILLON_PICTURE_SET(GlintPng3)};
  return glints[style - 1];
}

void FillPathWith(Graphics& graphics, const GraphicsPath& path, Argb colour) {
  SolidBrush brush;
  if (brush.CreateSolidFill(colour)) graphics.FillPath(brush, path);
}

void FillPathDown(Graphics& graphics, const GraphicsPath& path, int top, int bottom, Argb from, Argb to) {
  LinearGradientBrush brush;
  if (brush.CreateLineBrushI(Point{0, top}, Point{0, bottom}, from, to)) graphics.FillPath(brush, path);
}

void OutlinePath(Graphics& graphics, const GraphicsPath& path, Argb colour) {
  Pen pen;
  if (pen.CreatePen1(colour, 1.0f)) graphics.DrawPath(pen, path);
}

}  // namespace

// A pill over (x, y, w, h): two half circles of diameter h (w when narrower) joined by the
// straight top and bottom edges, all inside the rectangle.
bool AddPillPath(GraphicsPath& path, int x, int y, int w, int h) {
  // Worked: w 100 and h 20 give d 20, a left half circle over x 0..20 and a right one over 80..100
  // joined by straight edges; with w 12 and h 20, d is 12 and the two halves make a circle.
  const float d = static_cast<float>(std::min(w, h));
  if (d <= 0) return false;
  return path.AddPathArc(static_cast<float>(x), static_cast<float>(y), d, d, 90, 180) &&
         path.AddPathArc(static_cast<float>(x + w) - d, static_cast<float>(y), d, d, 270, 180) &&
         path.ClosePathFigure();
}

namespace {

// The outline of a shape over (x, y, w, h): a rectangle, a pill of diameter h or corner 3.
bool ShapePath(GraphicsPath& path, ProgressBar::Shape shape, int x, int y, int w, int h) {
  if (!path.CreatePath() || w <= 0 || h <= 0) return false;
  switch (shape) {
    case ProgressBar::Shape::kRectangle:
      return path.AddPathRectangleI(x, y, w, h);
    case ProgressBar::Shape::kCapsule:
      return AddPillPath(path, x, y, w, h);
    case ProgressBar::Shape::kRounded:
      break;
  }
  return AddRoundRectPath(path, x, y, w, h, 3);
}

}  // namespace

int ToolkitRound(double value) {
  if (std::isnan(value)) return 0;
  // Worked: 2.5 becomes 3 and -2.5 becomes -3; the added 1e-12 lifts 0.4999999999999995 to
  // 0.5000000000009995, which rounds to 1.
  double magnitude = std::fabs(value) + 1e-12;
  double whole = std::floor(magnitude);
  if (magnitude - whole >= 0.5) whole += 1;
  double rounded = value < 0 ? -whole : whole;
  // Clamping before the cast keeps the conversion to int in range.
  if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(rounded);
}

int ProgressFillWidth(int value, int maximum, int width) {
  if (maximum <= 0 || width <= 0) return 0;
  // Stored through memory: x87 code would otherwise keep the quotient at 80 bits, and
  // 1 / (100 / 350) would round to 4 there instead of 3.
  volatile float step = static_cast<float>(static_cast<double>(maximum) / width);
  float stored = step;
  // Worked: maximum 100, width 150 give a float step just above 2/3, so value 50 gives 74.99999…
  // and rounds to 75, half the bar.
  return ToolkitRound(static_cast<double>(value) / static_cast<double>(stored));
}

int ProgressGlintWidth(int value, int maximum, int width) {
  if (maximum <= 0 || width <= 0) return 0;
  // Kept as a double, the same inputs can round differently from the fill: maximum 100, width 350
  // and value 1 give 4 here against a fill of 3.
  volatile double step = static_cast<double>(maximum) / width;
  double stored = step;
  return ToolkitRound(static_cast<double>(value) / stored);
}

int ProgressPercent(int value, int maximum) {
  if (maximum <= 0) return 0;
  // Worked: value 1 of 3 gives 33 and 1 of 200 gives 0.5, which rounds to 1; a value above the
  // maximum shows more than 100.
  volatile double share = static_cast<double>(value) / maximum * 100;
  return ToolkitRound(share);
}

// ---------------------------------------------------------------------------------------
// ProgressBar

int ProgressBar::CreateProgressBar(HWND host, const Options& options) {
  if (IsCreated()) return GetIndex();
  if (!ElementsOf(host)) return 0;
  // The fill and percentage run from 0 to maximum_; minimum_ is stored and returned but takes no
  // part in drawing.
  minimum_ = options.minimum;
  maximum_ = options.maximum;
  value_ = options.value;
  bar_colour_ = options.bar_colour;
  bar_alpha_ = options.bar_alpha;
  outline_colour_ = options.outline_colour;
  show_text_ = options.show_text;
  shape_ = options.shape;
  ElementOptions element = ElementAt(options);
  element.back_colour = static_cast<int>(options.track_colour);
  element.back_alpha = options.track_alpha;
  int index = CreateElement(host, element);
  if (!index) {
    OnDestroyed();
    return 0;
  }
  // The glint is loaded only after the element exists, since its scale comes from the host window.
  glint_style_ = options.glint_style;
  if (glint_style_ >= 1 && glint_style_ <= 3 && LoadGlint()) {
    // Starting one glint width left of 0 places the picture wholly outside the bar until a sweep
    // moves it.
    glint_x_ = -glint_width_;
    if (IsWindowVisible(host) && GetVisibleFlag()) StartGlintTimer();
  }
  Paint(kPaintAndPresent);
  return index;
}

void ProgressBar::OnDestroyed() {
  StopGlintTimers();
  minimum_ = maximum_ = value_ = 0;
  bar_colour_ = outline_colour_ = 0;
  bar_alpha_ = 0;
  show_text_ = false;
  shape_ = Shape::kRounded;
  glint_style_ = glint_x_ = glint_width_ = glint_height_ = 0;
  glint_.Delete();
  glint_scale_ = 0.0f;
  on_change_ = Routine();
}

void ProgressBar::StartGlintTimer() {
  // Showing a shown bar again must not start a second timer.
  if (glint_timer_ || !glint_width_) return;
  glint_timer_ = StartTimer(2000);
}

void ProgressBar::StopGlintTimers() {
  StopTimer(glint_timer_);
  StopTimer(sweep_timer_);
  glint_x_ = -glint_width_;
}

LRESULT ProgressBar::OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = OnElementMessage(window, message, wparam, lparam);
  if (message == WM_SHOWWINDOW) {
    // The effective state counts: a bar shown under a hidden parent stays hidden.
    if (GetVisibleFlag()) StartGlintTimer();
    else StopGlintTimers();
  }
  return result;
}

int ProgressBar::Position(std::optional<int> value) {
  // No argument or an unchanged value only reads; nothing repaints, notifies or runs.
  if (!value || *value == value_) return value_;
  value_ = *value;
  Paint(kPaintAndPresent);
  NotifyAccessibleChange(GetHostWindow(), GetIndex(), EVENT_OBJECT_VALUECHANGE);
  // The routine runs from a temporary copy of on_change_, so a routine that calls SetOnChange does
  // not replace the one being run.
  RoutineCall(Routine(on_change_), {GetIndex(), value_});
  return value_;
}

void ProgressBar::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (id == 0) return;
  if (id == glint_timer_) {
    // A glint tick during a sweep is ignored, so the sweep is not restarted midway.
    if (!sweep_timer_) {
      sweep_timer_ = StartTimer(20);
      glint_x_ = -glint_width_;
    }
  } else if (id == sweep_timer_) {
    // Paint comes before the move, so each position from -glint_width_ is drawn once; a bar whose
    // right edge is 150 and a 90-unit glint take 49 ticks, about a second, until glint_x_ reaches
    // 155.
    Paint(kPaintAndPresent);
    glint_x_ += 5;
    RECT bounds = LocalBounds();
    if (glint_x_ > bounds.right) StopTimer(sweep_timer_);
  }
}

void ProgressBar::Paint(int reason) {
  if ((reason != kPaintBufferOnly && reason != kPaintAndPresent) || painting_) return;
  Buffer* buffer = AcquireBuffer(reason != kPaintBufferOnly);
  if (!buffer) return;
  painting_ = true;
  {
    BufferCanvas canvas(*buffer);
    if (canvas.ready()) {
      Graphics& graphics = canvas.graphics();
      int w = buffer->UnitWidth(), h = buffer->UnitHeight();
      graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
      if (shape_ == Shape::kCapsule) {
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);  // mode 2
      }
      graphics.SetClipRectI(0, 0, w, h);
      int fill = ProgressFillWidth(value_, maximum_, w);
      Argb outline = ColorToArgb(outline_colour_, 100);
      GraphicsPath track;
      // The track is one unit smaller than the buffer so a 1-unit outline on its right and bottom
      // edges stays inside; the outline is drawn before the clip and again at the end so the fill
      // cannot cover it.
      if (ShapePath(track, shape_, 0, 0, w - 1, h - 1)) {
        OutlinePath(graphics, track, outline);
        graphics.SetClipPath(track, Gdiplus::CombineModeIntersect);
        // Rounded and capsule tracks get a vertical gradient from the back colour to translucent
        // white; the rectangle track is not filled here.
        if (shape_ != Shape::kRectangle)
          FillPathDown(graphics, track, 0, h, ColorToArgb(BackColour(), BackAlpha()), ColorToArgb(0xFFFFFF, 80));
      }
      if (fill > 0) {
        Argb bar = ColorToArgb(bar_colour_, bar_alpha_);
        GraphicsPath part;
        switch (shape_) {
          case Shape::kRectangle:
            if (part.CreatePath() && part.AddPathRectangleI(0, 1, fill, h - 2)) FillPathWith(graphics, part, bar);
            break;
          case Shape::kCapsule:
            // A fill narrower than the height makes a circle the fill's width; four layers give
            // the capsule its sheen: a white gradient, a faint bar tint, a gradient into the bar
            // colour and a dark outline.
            if (ShapePath(part, Shape::kCapsule, 0, 0, fill, h - 1)) {
              FillPathDown(graphics, part, 0, h, ColorToArgb(0xFFFFFF, 80), ColorToArgb(0xFFFFFF, 180));
              FillPathWith(graphics, part, ColorToArgb(bar_colour_, 60));
              FillPathDown(graphics, part, 0, h, ColorToArgb(0xFFFFFF, 20), bar);
              OutlinePath(graphics, part, ColorToArgb(0, 40));
            }
            break;
          case Shape::kRounded:
            // This rectangle gets its rounded ends from the track clip set above.
            if (part.CreatePath() && part.AddPathRectangleI(0, 1, fill, h - 2))
              FillPathDown(graphics, part, 1, h - 1, ColorToArgb(0xFFFFFF, 220), bar);
            break;
        }
      }
      if (track.GetPointCount() > 0) OutlinePath(graphics, track, outline);
      graphics.ResetClip();
      if (show_text_) {
        StringFormat format;
        format.CreateStringFormat(Gdiplus::StringFormatFlagsNoWrap);
        format.SetStringFormatAlign(Gdiplus::StringAlignmentCenter);
        format.SetStringFormatLineAlign(Gdiplus::StringAlignmentCenter);
        DrawControlText(graphics, std::to_string(ProgressPercent(value_, maximum_)) + "%", GetFont(),
                        RectF{0, 0, static_cast<float>(w), static_cast<float>(h)}, format, std::nullopt, 0);
      }
      DrawGlint(graphics, w, h);
    }
  }
  painting_ = false;
  if (reason == kPaintAndPresent) Present();
}

bool ProgressBar::LoadGlint() {
  float scale = ScaleOf(GetHostWindow());
  const PictureVariant* variant = GlintPictures(glint_style_).Pick(scale);
  // When Pick's drawing is for the scale already loaded, nothing is reloaded.
  if (glint_scale_ != 0.0f && variant && variant->scale == glint_scale_) return true;  // loaded already
  glint_.Delete();
  glint_scale_ = LoadPictureFor(GlintPictures(glint_style_), scale, glint_);
  if (glint_scale_ == 0.0f) return false;
  // Sizes in units: the 96-DPI picture's, whichever drawing was loaded.
  glint_width_ = UnitsOf(glint_.GetImageWidth(), glint_scale_);
  glint_height_ = UnitsOf(glint_.GetImageHeight(), glint_scale_);
  return true;
}

void ProgressBar::DrawGlint(Graphics& graphics, int width, int height) {
  if (!glint_width_) return;
  // The highlight shows only where this cut is positive, so nothing appears while the value is 0.
  int cut = ProgressGlintWidth(value_, maximum_, width);
  if (cut <= 0) return;
  if (!LoadGlint()) return;  // the window may have moved to a display of another scale
  // The clip keeps the highlight over the filled part; it is drawn at the bar's height rather than
  // its own.
  graphics.SetClipRectI(0, 0, cut, height);
  DrawWholePicture(graphics, glint_, glint_x_, 0, glint_width_, height, glint_scale_);
  graphics.ResetClip();
}

/*
 * Implements a drawn check box in four looks on top of the Control element machinery. Each Create*
 * function stores its look's options and then calls CreateWith, which registers the element, sets
 * the value and paints. A value change from Toggle or Checked goes through ShowValue, which
 * re-lays the switch knob, starts the timed mark sequence of the animated plain look, or repaints
 * the static looks; accessibility and the on-change routine are then told. Paint turns its reason
 * (hover, leave, press or a plain repaint) into hot and pressed flags and dispatches on look_; the
 * picture look instead fades hover changes in through the Control animation. MarkAnimation holds
 * the frame sequence that OnTimer advances every 50 ms.
 */
#include "ui/controls/check_box.h"

#include <vector>

#include "draw/brush.h"
#include "draw/font.h"
#include "draw/image.h"
#include "draw/path.h"
#include "draw/pen.h"
#include "ui/controls/check_pieces.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/keyboard_state.h"
#include "ui/window/accessibility.h"
#include "ui/window/toolkit.h"

// Checking begins on the small mark (piece 4) and unchecking on the large mark (piece 1);
// last_direction_ is kept for FrameScale, since Stop clears only direction_.
int MarkAnimation::Start(bool checked) {
  direction_ = last_direction_ = checked ? Direction::kChecking : Direction::kUnchecking;
  frame_ = checked ? 4 : 1;
  return frame_;
}

// Each call moves one frame and returns true while more remain; the last transition sets the final
// frame, clears direction_ and returns false. Traced: checking goes 4, 3, 1, 3 and ends;
// unchecking goes 1, 3, 4, 0 and ends. With no sequence running it just returns false.
bool MarkAnimation::Step() {
  if (direction_ == Direction::kChecking) {
    switch (frame_) {
      case 4: frame_ = 3; return true;
      case 3: frame_ = 1; return true;
      default: frame_ = 3; break;  // after the large mark: the mark, and the end
    }
  } else if (direction_ == Direction::kUnchecking) {
    switch (frame_) {
      case 1: frame_ = 3; return true;
      case 3: frame_ = 4; return true;
      default: frame_ = 0; break;
    }
  }
  direction_ = Direction::kNone;
  return false;
}

// Only the small mark (frame 4) is shrunk, to 60 % when checking and 50 % when unchecking; every
// other frame draws at full size.
int MarkAnimation::FrameScale() const {
  if (frame_ != 4) return 100;
  return last_direction_ == Direction::kUnchecking ? 50 : 60;
}

// ---------------------------------------------------------------------------------------
// CheckBox

namespace {

constexpr COLORREF kAccent = 0xDDCA22;
// kBoxPieceWidth sets where captions begin: DrawCaption gets kBoxPieceWidth - 3, which is 18
// units.
constexpr int kBoxPieceWidth = 21;

// Piece numbers match the frame values MarkAnimation produces, so a frame goes straight to
// DrawPiece; frame 0 means no piece.
enum AtlasPiece { kLargeMark = 1, kHotBox = 2, kMark = 3, kSmallMark = 4, kNormalBox = 5, kDisabledBox = 6 };

// Draws an atlas piece with its top-left corner at (x, centred vertically in h), scaled.
void DrawPiece(Graphics& graphics, float scale, int piece, int x, int h, int percent = 100) {
  // The strip for the display scale is tried first; the 96-DPI atlas is used only when that call
  // returns false (no variant, or a 1.0 scale).
  if (DrawScaledCheckPiece(graphics, scale, piece, x, h, percent)) return;  // a larger display
  Bitmap image;
  // A piece the atlas cannot produce draws nothing.
  if (!MarksAtlas().PieceBitmap(piece, image)) return;
  int pw = image.GetImageWidth(), ph = image.GetImageHeight();
  // Integer division centres the piece: with h 25 and ph 15 the piece starts at y 5.
  int y = (h - ph) / 2;
  if (percent == 100) {
    graphics.DrawImageRectI(image, x, y, pw, ph);
    return;
  }
  // Scaled about the piece's centre, which is the box's centre.
  float sw = pw * percent / 100.0f, sh = ph * percent / 100.0f;
  // Example: pw 21 at 60 % gives sw 12.6, so the piece starts (21 - 12.6) / 2 = 4.2 right of x.
  graphics.DrawImageRect(image, x + (pw - sw) / 2, y + (ph - sh) / 2, sw, sh);
}

// The pen here and the brush in FillBox are used only if their creation succeeds; otherwise the
// stroke or fill is skipped without a report.
void StrokeLines(Graphics& graphics, COLORREF colour, int alpha, float width, const std::vector<PointF>& points) {
  Pen pen;
  if (pen.CreatePen1(ColorToArgb(colour, alpha), width)) graphics.DrawLines(pen, points);
}

void FillBox(Graphics& graphics, const RectF& box, COLORREF colour, int alpha) {
  SolidBrush brush;
  if (brush.CreateSolidFill(ColorToArgb(colour, alpha))) graphics.FillRectangleRect(brush, box);
}

}  // namespace

// Every Create* function ends here. A second call on a created box returns its index unchanged,
// and a host without an element table gives 0. Callers set their look's fields before calling,
// because the paint at the end reads them.
int CheckBox::CreateWith(HWND host, Look look, const Options& options, int width, int height) {
  if (IsCreated()) return GetIndex();
  if (!ElementsOf(host)) return 0;
  look_ = look;
  ElementOptions element;
  element.parent = options.parent;
  element.x = options.x;
  element.y = options.y;
  element.width = width;
  element.height = height;
  element.text = options.text;
  element.focusable = true;
  element.kind = kKindCheckBox;
  element.skin = options.skin;
  int index = CreateElement(host, element);
  // A failed registration resets the box through OnDestroyed, which clears the look-specific
  // fields the caller already stored.
  if (!index) {
    OnDestroyed();
    return 0;
  }
  // The value is set before LayoutSwitch because the knob's side depends on it.
  SetValue(options.checked ? 1 : 0);
  if (look_ == Look::kSwitch) LayoutSwitch();
  // The tooltip is registered for this element with tip_, which CreateWithPictures fills from the
  // options.
  tooltip_.CreateElementTip(host, tip_, index);
  Paint(kPaintAndPresent);
  return index;
}

int CheckBox::CreateCheckBox(HWND host, const Options& options) {
  if (IsCreated()) return GetIndex();
  // Only this creation path turns the focus rectangle on and reads animated; an unanimated box
  // gets the static plain look, whose vector box needs no timer.
  animated_ = options.animated;
  show_focus_ = true;
  return CreateWith(host, options.animated ? Look::kPlain : Look::kStaticPlain, options, options.width.value_or(80),
                    options.height.value_or(25));
}

int CheckBox::CreateWithPictures(HWND host, const Options& options) {
  if (IsCreated()) return GetIndex();
  picture_style_ = ButtonStyle::kFourState;
  const ByteSet* pictures[] = {&options.normal, &options.hot, &options.pressed, &options.disabled};
  // The four pictures are copied in normal, hot, pressed, disabled order into state_pictures_,
  // which PictureFace hands to the button drawer.
  for (int state = 0; state < 4; ++state) state_pictures_[state] = *pictures[state];
  checked_pressed_ = options.checked_pressed;
  tip_ = options.tip;
  return CreateWith(host, Look::kPicture, options, options.width.value_or(80), options.height.value_or(25));
}

int CheckBox::CreateWithPicture(HWND host, const Options& options) {
  if (IsCreated()) return GetIndex();
  // One picture with text; PictureFace uses tint_ as both the normal and the hover tint.
  picture_style_ = ButtonStyle::kImage;
  picture_ = options.picture;
  tint_ = options.tint;
  checked_pressed_ = options.checked_pressed;
  return CreateWith(host, Look::kPicture, options, options.width.value_or(80), options.height.value_or(25));
}

int CheckBox::CreateSwitch(HWND host, const Options& options) {
  if (IsCreated()) return GetIndex();
  on_text_ = options.on_text;
  off_text_ = options.off_text;
  on_colour_ = options.on_colour;
  off_colour_ = options.off_colour;
  knob_colour_ = options.knob_colour;
  on_picture_ = options.on_picture;
  off_picture_ = options.off_picture;
  // A switch defaults to 65 x 26 instead of 80 x 25.
  int index = CreateWith(host, Look::kSwitch, options, options.width.value_or(65), options.height.value_or(26));
  if (index) {
    // The switch caption is white over the coloured track. The font changes after CreateWith's
    // first paint, so the box is painted again; shape 12 is the hand cursor in SetCursorShape's
    // table.
    FontSpec font = GetFont();
    font.colour = 0xFFFFFF;
    SetFont(font);
    SetCursorShape(12);
    Paint(kPaintAndPresent);
  }
  return index;
}

// Runs on WM_DESTROY through Control::HandleMessage and after a failed creation. It stops the mark
// timer and sequence and returns the flags, pictures, texts, tooltip and change routine to their
// defaults.
void CheckBox::OnDestroyed() {
  StopTimer(mark_timer_);
  marks_.Stop();
  look_ = Look::kPlain;
  animated_ = true;
  show_focus_ = custom_marks_ = checked_pressed_ = hot_ = pressed_ = false;
  for (int state = 0; state < 4; ++state) {
    unchecked_pictures_[state].clear();
    checked_pictures_[state].clear();
    state_pictures_[state].clear();
  }
  picture_.clear();
  on_picture_.clear();
  off_picture_.clear();
  on_text_.clear();
  off_text_.clear();
  tip_.clear();
  tooltip_.DestroyTip();
  on_change_ = Routine();
}

// Each empty state falls back to its set's normal picture. If that one is empty too, DrawStaticBox
// loads nothing and draws only the caption.
void CheckBox::SetMarkPictures(const ByteSet (&unchecked)[4], const ByteSet (&checked)[4], bool redraw) {
  for (int state = 0; state < 4; ++state) {
    unchecked_pictures_[state] = unchecked[state].empty() ? unchecked[0] : unchecked[state];
    checked_pictures_[state] = checked[state].empty() ? checked[0] : checked[state];
  }
  // Custom pictures are never animated: the plain look becomes static plain, and the running
  // sequence and its timer stop, so OnTimer paints no mark frame over them.
  animated_ = false;
  custom_marks_ = true;
  if (look_ == Look::kPlain) look_ = Look::kStaticPlain;
  StopTimer(mark_timer_);
  marks_.Stop();
  if (redraw) Redraw();
}

int CheckBox::ShowFocus(std::optional<int> value) {
  // Any nonzero value turns the focus rectangle on; the current setting is returned either way.
  if (value) show_focus_ = *value != 0;
  return show_focus_ ? 1 : 0;
}

int CheckBox::Checked(std::optional<int> value) {
  if (!value) return GetValue();
  // Any nonzero value counts as checked. changed is taken before SetValue, so setting the same
  // value still shows it (the plain look reruns its mark sequence) but neither notifies nor calls
  // on_change_.
  int checked = *value != 0 ? 1 : 0;
  bool changed = checked != GetValue();
  SetValue(checked);
  if (IsCreated()) ShowValue(kPaintAndPresent);
  if (changed) NotifyAccessibleChange(GetHostWindow(), GetIndex(), EVENT_OBJECT_STATECHANGE);
  if (changed) RoutineCall(Routine(on_change_), {GetIndex(), checked});
  return checked;
}

// Called here from WM_LBUTTONUP, and unlike Checked it always notifies. ShowValue(1) paints the
// static looks with the hover face, since the pointer is over the box when the button is released.
void CheckBox::Toggle() {
  SetValue(1 - GetValue());
  ShowValue(1);
  NotifyAccessibleChange(GetHostWindow(), GetIndex(), EVENT_OBJECT_STATECHANGE);
  RoutineCall(Routine(on_change_), {GetIndex(), GetValue()});
}

// reason_when_static is used only by the static plain and picture looks; the switch and the
// animated plain look choose their own painting.
void CheckBox::ShowValue(int reason_when_static) {
  if (look_ == Look::kSwitch) {
    LayoutSwitch();
    Paint(kPaintAndPresent);
  } else if (look_ == Look::kPlain) {
    StartMarks();
  } else {
    Paint(reason_when_static);
  }
}

void CheckBox::StartMarks() {
  // Any sequence still running stops first: only one mark timer ever lives.
  StopTimer(mark_timer_);
  // The first frame is painted at once, before the timer's first tick 50 ms later.
  marks_.Start(GetValue() != 0);
  Paint(kPaintAndPresent);
  mark_timer_ = StartTimer(50);
  // Without a timer the sequence could never advance, so it is stopped and the plain face for the
  // final state is painted instead.
  if (!mark_timer_) {
    marks_.Stop();
    Paint(kPaintAndPresent);
  }
}

void CheckBox::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // Ticks with other ids are ignored, and so are ticks with id 0, which mark_timer_ holds when no
  // timer runs.
  if (id == 0 || id != mark_timer_) return;
  bool more = marks_.Step();
  // The paint runs even after the last step, so the finished state is drawn through DrawPlain's
  // non-running branch.
  if (!more) StopTimer(mark_timer_);
  Paint(kPaintAndPresent);
}

// The track is inset 5 horizontally and 4 vertically; the knob is an h x h square, at the left
// when checked and at the right when not. Example w 65, h 26: track {5, 4, 60, 22}, knob {0, 0,
// 26, 26} when on, {39, 0, 65, 26} when off.
void CheckBox::LayoutSwitch() {
  RECT bounds = LocalBounds();
  int w = bounds.right, h = bounds.bottom;
  track_ = RECT{5, 4, w - 5, h - 4};
  knob_ = GetValue() ? RECT{0, 0, h, h} : RECT{w - h, 0, w, h};
}

void CheckBox::OnBoundsChanged() {
  // Only a box with tooltip text moves its tool rectangle, which is keyed by the element index.
  if (!tip_.empty()) tooltip_.NewToolRect(static_cast<UINT_PTR>(GetIndex()), GetHostRect());
}

LRESULT CheckBox::OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The base handler updates the focus first, so the repaint sees the new HasFocus result.
      LRESULT result = OnElementMessage(window, message, wparam, lparam);
      Paint(kPaintAndPresent);  // the focus rectangle changes
      return result;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Only a press that begins on an enabled box can toggle it. On a window with
      // CS_DBLCLKS the second press of a quick double click arrives as WM_LBUTTONDBLCLK:
      // it is a press like any other, so two quick clicks give two toggles.
      pressed_ = !GetDisabledFlag();
      // Stopping a running hover fade keeps it from blending the hot face over the pressed face
      // painted next.
      if (look_ == Look::kPicture) StopAnimation();
      // Reason 3 draws the pressed face.
      Paint(3);
      break;
    case WM_LBUTTONUP:
      // A toggle needs the press to have started here (pressed_) and the box to still be enabled
      // at release. A leave in between clears pressed_, so a release outside the box does nothing.
      if (pressed_ && !GetDisabledFlag()) Toggle();
      pressed_ = false;
      break;
    case WM_MOUSEHOVER:
      hot_ = true;
      OnBoundsChanged();  // the tool rectangle follows the box when the pointer enters it
      // While a mark sequence runs, the timer does the painting; the hover still lands in hot_ for
      // later paints.
      if (!marks_.Running()) Paint(1);
      break;
    case WM_MOUSELEAVE:
      hot_ = pressed_ = false;
      if (!marks_.Running()) Paint(2);
      break;
  }
  // The messages handled above also go on to the base handler for events and cursors; only the
  // focus messages returned earlier, after their own base call.
  return OnElementMessage(window, message, wparam, lparam);
}

// ---------------------------------------------------------------------------------------
// Painting

ButtonFace CheckBox::PictureFace(bool hot, bool pressed) const {
  ButtonFace face;
  face.style = picture_style_;
  face.tint = face.hover_tint = tint_;
  face.picture = &picture_;
  for (int state = 0; state < 4; ++state) face.state_pictures[state] = &state_pictures_[state];
  face.skin = &Skin();
  face.disabled = GetDisabledFlag() != 0;
  bool checked = GetValue() != 0;
  // A checked box shows hot, or pressed when checked_pressed_ is set, even without the pointer; a
  // disabled box shows neither.
  face.hot = !face.disabled && (hot || (checked && !checked_pressed_));
  face.pressed = !face.disabled && (pressed || (checked && checked_pressed_));
  face.text = Caption();
  face.font = GetFont();
  return face;
}

void CheckBox::Paint(int reason) {
  // Other reasons draw nothing. Reason 1 forces the hot face, reason 3 the pressed face and reason
  // 2 neither, while reasons 0 and 9 take hover from hot_.
  if (reason == kPaintBufferOnly || reason == kPaintAndPresent || reason == 1 || reason == 2 || reason == 3) {
    bool hot = reason == 1 || ((reason == 0 || reason == 9) && hot_);
    bool pressed = reason == 3;
    // The new face is drawn into a separate buffer and faded in over the current one by the
    // Control animation, which also presents it; if the buffer could not be made, StartAnimation
    // starts nothing.
    if (look_ == Look::kPicture && (reason == 1 || reason == 2)) {
      // Hover changes fade the new face in.
      Buffer face = CreateFaceBuffer();
      if (face) {
        BufferCanvas canvas(face);
        if (canvas.ready()) DrawButtonFace(canvas.graphics(), face.UnitWidth(), face.UnitHeight(), PictureFace(hot, false));
      }
      AnimationOptions options;
      options.key = GetIndex();
      StartAnimation(std::move(face), options);  // over the face the buffer holds now
      return;
    }
    // For the presenting reasons, a hidden box (null buffer) has its host area erased.
    Buffer* buffer = AcquireBuffer(reason != kPaintBufferOnly);
    if (!buffer) return;
    {
      BufferCanvas canvas(*buffer);
      if (!canvas.ready()) return;
      Graphics& graphics = canvas.graphics();
      graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
      int w = buffer->UnitWidth(), h = buffer->UnitHeight();
      graphics.SetClipRectI(0, 0, w, h);
      switch (look_) {
        case Look::kPlain:
          DrawPlain(graphics, w, h, hot);
          break;
        case Look::kStaticPlain:
          DrawStaticBox(graphics, w, h, hot, pressed);
          break;
        case Look::kPicture:
          DrawButtonFace(graphics, w, h, PictureFace(hot, pressed));
          break;
        case Look::kSwitch:
          DrawSwitch(graphics, w, h);
          break;
      }
    }
    if (reason != kPaintBufferOnly) Present();
  }
}

// While a sequence runs, the box is always the normal piece, with no hot or disabled face, and
// frame 0 (the end of unchecking) adds no mark. Box pieces sit at x -1.
void CheckBox::DrawPlain(Graphics& graphics, int w, int h, bool hot) {
  const float scale = ScaleOf(GetHostWindow());
  if (marks_.Running()) {
    DrawPiece(graphics, scale, kNormalBox, -1, h);
    if (marks_.Frame() != 0) DrawPiece(graphics, scale, marks_.Frame(), -1, h, marks_.FrameScale());
  } else {
    DrawPiece(graphics, scale, GetDisabledFlag() ? kDisabledBox : hot ? kHotBox : kNormalBox, -1, h);
    if (GetValue()) DrawPiece(graphics, scale, kMark, -1, h);
  }
  DrawCaption(graphics, kBoxPieceWidth - 3, w, h);  // x + pw - 3, with the box at x - 1
}

void CheckBox::DrawStaticBox(Graphics& graphics, int w, int h, bool hot, bool pressed) {
  bool checked = GetValue() != 0, disabled = GetDisabledFlag() != 0;
  if (custom_marks_) {
    // Disabled wins over pressed, and pressed over hot.
    int state = disabled ? 3 : pressed ? 2 : hot ? 1 : 0;
    const ByteSet& bytes = checked ? checked_pictures_[state] : unchecked_pictures_[state];
    Image image;
    int pw = kBoxPieceWidth;
    // The caption follows the loaded picture's width; without a picture it is placed as for the
    // atlas box, at 18.
    if (!bytes.empty() && image.LoadImageFromStream(bytes)) {
      pw = image.GetImageWidth();
      int ph = image.GetImageHeight();
      graphics.DrawImageRectI(image, -1, (h - ph) / 2, pw, ph);
    }
    DrawCaption(graphics, pw - 3, w, h);
    return;
  }
  // A vector box 13 x 13 in the place of the atlas box, the tick inside it.
  RectF box{3, (h - 13) / 2.0f, 13, 13};
  // Layers build up: the base, a faint accent wash on hover, the checked fill (grey when
  // disabled), then the border and the tick. With h 25 the box spans y 6 to 19.
  FillBox(graphics, box, disabled ? 0xF0F0F0 : 0xFFFFFF, 255);
  if (hot && !disabled) FillBox(graphics, box, kAccent, 40);
  if (checked) FillBox(graphics, box, disabled ? 0xC8C8C8 : kAccent, disabled ? 255 : 200);
  Pen border;
  if (border.CreatePen1(ColorToArgb(disabled ? 0xC8C8C8 : hot ? kAccent : 0x8A8A8A, 255), 1.0f))
    graphics.DrawRectangle(border, box.x, box.y, box.width - 1, box.height - 1);
  if (checked)
    StrokeLines(graphics, 0xFFFFFF, 255, 2.0f,
                {{box.x + 3, box.y + 6.5f}, {box.x + 5.5f, box.y + 9}, {box.x + 10, box.y + 3.5f}});
  DrawCaption(graphics, kBoxPieceWidth - 3, w, h);
}

void CheckBox::DrawCaption(Graphics& graphics, int x, int w, int h) {
  StringFormat format;
  format.CreateStringFormat(Gdiplus::StringFormatFlagsNoWrap);
  format.SetStringFormatAlign(Gdiplus::StringAlignmentNear);
  format.SetStringFormatLineAlign(Gdiplus::StringAlignmentCenter);
  // The layout is as wide as the whole box even though it starts at x; the clip set in Paint cuts
  // what runs past the right edge.
  RectF layout{static_cast<float>(x), 2, static_cast<float>(w), static_cast<float>(h + 1)};
  std::optional<COLORREF> colour;
  // Disabled captions are grey; otherwise the font's own colour is used.
  if (GetDisabledFlag()) colour = 0x808080;
  DrawControlText(graphics, Caption(), GetFont(), layout, format, colour);
  // The dotted focus rectangle shows only once the keyboard was used in the window.
  if (!show_focus_ || !HasFocus() || !FocusCueShown(GetHostWindow())) return;
  Font font;
  RectF measured{};
  if (!font.CreateFromFamilyName(GetFont().family, static_cast<float>(GetFont().size), GetFont().style)) return;
  graphics.MeasureString(Caption(), font, layout, &format, measured);
  // An empty caption measures zero wide, so the focus rectangle becomes a 12-unit-tall line
  // centred in the layout.
  if (measured.width <= 0) measured = RectF{layout.x, layout.y + layout.height / 2 - 6, 0, 12};
  // Glowing text gets a rectangle 2 units wider.
  float widen = GetFont().glow ? 2.0f : 0.0f;
  Pen dotted;
  if (dotted.CreatePen1(ColorToArgb(0, 200), 1.0f) && dotted.SetPenDashStyle(Gdiplus::DashStyleDot))
    graphics.DrawRectangle(dotted, measured.x, measured.y - 1, measured.width + widen, measured.height);
}

void CheckBox::DrawSwitch(Graphics& graphics, int w, int h) {
  bool on = GetValue() != 0;
  const ByteSet& replacement = on ? on_picture_ : off_picture_;
  Image image;
  // A replacement picture that loads fills the whole box, and nothing else is drawn.
  if (!replacement.empty() && image.LoadImageFromStream(replacement)) {
    graphics.DrawImageRectI(image, 0, 0, w, h);
    return;
  }
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  int track_h = track_.bottom - track_.top;
  GraphicsPath track;
  if (track.CreatePath() &&
      AddRoundRectPath(track, track_.left, track_.top, track_.right - track_.left, track_h, track_h)) {
    COLORREF state = GetDisabledFlag() ? 0x808080 : on ? on_colour_ : off_colour_;
    SolidBrush white, colour;
    // The state colour goes over a white layer, both at alpha 200, then come a dark-to-light
    // vertical shade and an outline; a disabled switch is grey whatever its value.
    if (white.CreateSolidFill(ColorToArgb(0xFFFFFF, 200))) graphics.FillPath(white, track);
    if (colour.CreateSolidFill(ColorToArgb(state, 200))) graphics.FillPath(colour, track);
    LinearGradientBrush shade;
    if (shade.CreateLineBrushI(Point{0, track_.top}, Point{0, track_.bottom + 1}, ColorToArgb(0, 50),
                               ColorToArgb(0xFFFFFF, 50)))
      graphics.FillPath(shade, track);
    Pen outline;
    if (outline.CreatePen1(ColorToArgb(0, 130), 1.0f)) graphics.DrawPath(outline, track);
  }
  // The knob ellipse is inset 1 and shrunk by 3 from its square.
  RectF knob{static_cast<float>(knob_.left + 1), static_cast<float>(knob_.top + 1),
             static_cast<float>(knob_.right - knob_.left - 3), static_cast<float>(knob_.bottom - knob_.top - 3)};
  SolidBrush light;
  if (light.CreateSolidFill(ColorToArgb(knob_colour_, 255))) graphics.FillEllipse(light, knob.x, knob.y, knob.width, knob.height);
  Pen ring;
  if (ring.CreatePen1(ColorToArgb(0xFF8800, 80), 1.0f)) graphics.DrawEllipse(ring, knob.x, knob.y, knob.width, knob.height);
  // Antialiasing stays limited to the track and the knob.
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
  // The caption in the part of the track the knob leaves free.
  float free_left = on ? static_cast<float>(knob_.right) : static_cast<float>(track_.left);
  float free_right = on ? static_cast<float>(track_.right) : static_cast<float>(knob_.left);
  StringFormat format;
  format.CreateStringFormat(Gdiplus::StringFormatFlagsNoWrap);
  format.SetStringFormatAlign(Gdiplus::StringAlignmentCenter);
  format.SetStringFormatLineAlign(Gdiplus::StringAlignmentCenter);
  DrawControlText(graphics, on ? on_text_ : off_text_, GetFont(), RectF{free_left, 0, free_right - free_left, static_cast<float>(h)},
                  format);
}

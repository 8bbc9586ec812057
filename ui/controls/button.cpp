/*
 * Draws and drives a clickable button in one of three styles: flat, image (a picture, text or
 * both) and four-state (one picture per state). Face() gathers the stored looks and the current
 * hot, pressed and disabled state into a ButtonFace. DrawButtonFace clips to the face and picks a
 * style's drawing, which is built from Shape's rounded paths, an optional skin and pictures. Paint
 * draws into the control's own buffer and presents it, while RenderFace draws a separate buffer
 * that FadeTo hands to the animation. OnControlMessage turns focus, key and mouse messages into
 * state changes and repaints, and then passes every message on to OnElementMessage.
 */
#include "ui/controls/button.h"

#include <algorithm>

#include "draw/brush.h"
#include "draw/font.h"
#include "draw/image.h"
#include "draw/pen.h"
#include "draw/picture_set.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/keyboard_state.h"
#include "ui/window/accessibility.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;
// Used for text on a disabled face, whatever the font's own colour is.
constexpr COLORREF kDisabledText = 0x808080;
constexpr COLORREF kDisabledShade = 0x606060;
constexpr COLORREF kLinkBlue = 0xFF0000;  // COLORREF: pure blue

// One rounded outline, filled and stroked in the face's layers.
class Shape {
 public:
  // When the path cannot be made, ready_ stays false and every later step draws nothing. That
  // happens when AddRoundRectPath refuses a non-positive width or height. Each step still returns
  // *this, so a chain of calls keeps running safely on a face too small to draw.
  Shape(Graphics& graphics, int x, int y, int width, int height, int r) : graphics_(graphics), x_(x), y_(y), h_(height) {
    ready_ = path_.CreatePath() && AddRoundRectPath(path_, x, y, width, height, r);
  }
  // Each call paints over what earlier calls drew, so a chain such as Fill(white).Fill(tint)
  // blends the tint over an opaque base.
  Shape& Fill(COLORREF colour, int alpha) {
    SolidBrush brush;
    if (ready_ && brush.CreateSolidFill(ColorToArgb(colour, alpha))) graphics_.FillPath(brush, path_);
    return *this;
  }
  // A gradient running down the left edge from (x, top) to (x, bottom).
  Shape& Gradient(int top, COLORREF from, int from_alpha, int bottom, COLORREF to, int to_alpha) {
    LinearGradientBrush brush;
    // Both ends share x_, so the colour changes only from top to bottom. Passing -1 or h as the
    // ends lets the ramp start or finish just outside the shape.
    if (ready_ && brush.CreateLineBrushI(Point{x_, top}, Point{x_, bottom}, ColorToArgb(from, from_alpha),
                                         ColorToArgb(to, to_alpha)))
      graphics_.FillPath(brush, path_);
    return *this;
  }
  Shape& Outline(COLORREF colour, int alpha) {
    Pen pen;
    if (ready_ && pen.CreatePen1(ColorToArgb(colour, alpha), 1.0f)) graphics_.DrawPath(pen, path_);
    return *this;
  }
  int y() const { return y_; }
  int bottom() const { return y_ + h_; }

 private:
  Graphics& graphics_;
  GraphicsPath path_;
  int x_, y_, h_;
  bool ready_ = false;
};

// The width and height are read once from the image, so the layout code need not query it again.
struct Picture {
  Image image;
  int width = 0, height = 0;
};

// Fails on a null or empty byte set, on bytes that do not decode, and on an image with a zero
// side. Callers may therefore pass any of a button's picture slots, including empty ones.
bool LoadPicture(const ByteSet* bytes, Picture& picture) {
  if (!bytes || bytes->empty() || !picture.image.LoadImageFromStream(*bytes)) return false;
  picture.width = picture.image.GetImageWidth();
  picture.height = picture.image.GetImageHeight();
  return picture.width > 0 && picture.height > 0;
}

// A picture limited to the rectangle: each side cut to the control's, a square one kept square.
SIZE LimitedSize(const Picture& picture, int width, int height) {
  int w = std::min(picture.width, width), h = std::min(picture.height, height);
  // Worked example: a 40 x 40 picture in a 60 x 25 control is first cut to 40 x 25 and then made
  // 25 x 25. A 40 x 30 picture in the same control becomes 40 x 25, which does not keep its
  // proportions.
  if (picture.width == picture.height) w = h = std::min(w, h);
  return SIZE{w, h};
}

// The resting layer is drawn whenever the button is not hot or is disabled. A pressed button that
// is not hot therefore gets the pressed layer over the resting one. A hot button, pressed or not,
// gets only its own layers.
void DrawFlatFace(Graphics& graphics, int w, int h, const ButtonFace& face) {
  if (!face.hot || face.disabled) {
    Shape(graphics, 1, 1, w - 2, h - 2, 3)
        .Fill(kWhite, 200)
        .Fill(face.tint, 50)
        .Gradient(-1, kWhite, 80, h, face.disabled ? kDisabledShade : kBlack, face.disabled ? 60 : 20);
    Shape(graphics, 0, 0, w - 1, h - 1, 5).Outline(kBlack, 100);
    Shape(graphics, 1, 1, w - 3, h - 3, 3).Outline(kWhite, 120);
  }
  // A disabled face ends at the resting layer; hot and pressed are already false for it (see
  // Face).
  if (face.disabled) return;
  if (face.pressed) {
    Shape(graphics, 0, 0, w - 1, h - 1, 5)
        .Fill(kWhite, 100)
        .Fill(face.tint, 60)
        .Gradient(0, kBlack, 30, h, kWhite, 100)
        .Outline(kBlack, 100);
    Shape inner(graphics, 1, 1, w - 3, h - 3, 4);
    inner.Outline(kBlack, 30);
    // The extra tinted ring appears only when a hover tint other than white was given.
    if (face.hover_tint != kWhite) inner.Outline(face.hover_tint, 30);
  } else if (face.hot) {
    Shape(graphics, 2, 2, w - 4, h - 4, 2)
        .Fill(kWhite, 200)
        .Fill(face.hover_tint, 60)
        .Gradient(0, kWhite, 100, h - 1, kBlack, 40);
    Shape outer(graphics, 0, 0, w - 1, h - 1, 8);
    outer.Outline(kBlack, 20);
    if (face.hover_tint != kWhite) outer.Outline(face.hover_tint, 20);
    Shape(graphics, 1, 1, w - 3, h - 3, 5).Outline(kBlack, 120);
    Shape(graphics, 2, 2, w - 5, h - 5, 6).Outline(kWhite, 100);
  }
}

// The frame is drawn in every state when the face is framed. The hot and pressed layers follow
// only when highlight is on and the button is enabled. CreateImage turns highlight on for every
// framed button.
void DrawImageFaceBackground(Graphics& graphics, int w, int h, const ButtonFace& face) {
  if (face.framed) {
    Shape(graphics, 0, 0, w - 1, h - 1, 5).Outline(kBlack, 80);
    if (face.hot) Shape(graphics, 0, 0, w - 1, h - 1, 5).Outline(face.tint, 100);
    Shape(graphics, 1, 1, w - 3, h - 3, 3)
        .Fill(kWhite, 100)
        .Gradient(1, 0x808080, 80, h - 2, face.disabled ? kDisabledShade : face.tint, 60)
        .Outline(kWhite, 100);
  }
  if (!face.highlight || face.disabled) return;
  if (face.pressed) {
    Shape(graphics, 0, 0, w - 1, h - 1, 5).Fill(kWhite, 100).Gradient(0, kBlack, 50, h, kWhite, 0).Outline(kBlack, 60);
    Shape(graphics, 1, 1, w - 3, h - 3, 3).Outline(kWhite, 100);
  } else if (face.hot) {
    Shape(graphics, 1, 1, w - 2, h - 2, 3).Fill(kWhite, 100).Gradient(1, face.tint, 30, h - 1, face.tint, 60);
    Shape(graphics, 0, 0, w - 1, h - 1, 5).Outline(kBlack, 80);
    Shape(graphics, 1, 1, w - 3, h - 3, 3).Outline(kWhite, 120);
  }
}

bool DrawSkin(Graphics& graphics, int w, int h, const ButtonFace& face) {
  if (!face.skin || !face.skin->IsLoaded()) return false;
  // The skin is worked on through a local StateImage, because face.skin is const and the bounds
  // must fit this face. The states are checked in the order disabled, pressed, hot, normal.
  StateImage skin = *face.skin;
  skin.SetBounds(0, 0, w, h);
  if (face.disabled) skin.DrawDisabled(graphics);
  else if (face.pressed) skin.DrawPressed(graphics);
  else if (face.hot) skin.DrawHover(graphics);
  else skin.DrawNormal(graphics);
  return true;
}

// Text stays on one line, is cut with an ellipsis, is centred both ways, and shows an underline
// under the character after an ampersand.
StringFormat FaceTextFormat() {
  StringFormat format;
  format.CreateStringFormat(Gdiplus::StringFormatFlagsNoWrap);
  format.SetStringFormatTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
  format.SetStringFormatAlign(Gdiplus::StringAlignmentCenter);
  format.SetStringFormatLineAlign(Gdiplus::StringAlignmentCenter);
  format.SetStringFormatHotkeyPrefix(Gdiplus::HotkeyPrefixShow);
  return format;
}

void DrawFaceText(Graphics& graphics, const RectF& layout, const ButtonFace& face) {
  COLORREF colour = face.font.colour;
  int style = face.font.style;
  // A disabled face always uses the disabled grey. An image-style face that is hot turns link
  // blue, underlined only when highlight is on; any other face uses the font's own colour and
  // style.
  if (face.disabled) {
    colour = kDisabledText;
  } else if (face.style == ButtonStyle::kImage && face.hot) {
    colour = kLinkBlue;
    style = face.highlight ? Gdiplus::FontStyleUnderline : Gdiplus::FontStyleRegular;
  }
  StringFormat format = FaceTextFormat();
  DrawControlText(graphics, face.text, face.font, layout, format, colour, style);
}

// Returns 0 when there is no text or the font cannot be made. Otherwise it measures the text
// wrapped to the given width, within a 1000-unit-high box.
float TextHeight(Graphics& graphics, const ButtonFace& face, int width) {
  Font font;
  RectF bounds{};
  if (face.text.empty() || !font.CreateFromFamilyName(face.font.family, static_cast<float>(face.font.size), face.font.style))
    return 0;
  graphics.MeasureString(face.text, font, RectF{0, 0, static_cast<float>(width), 1000}, nullptr, bounds);
  return bounds.height;
}

void DrawImageFace(Graphics& graphics, int w, int h, const ButtonFace& face) {
  Picture picture;
  bool has_picture = LoadPicture(face.picture, picture);
  // A text link has no face of its own: only its text changes.
  if (has_picture && !DrawSkin(graphics, w, h, face)) DrawImageFaceBackground(graphics, w, h, face);
  // This is the whole face less 2 units at each side, reaching 1 above and 3 below. It is used
  // when there is no picture, or when a picture stands alone and its text is empty.
  RectF text_area{2, -1, static_cast<float>(w - 4), static_cast<float>(h + 4)};
  if (has_picture && !face.text.empty() && face.picture_above) {
    int th = static_cast<int>(TextHeight(graphics, face, w));
    int pw = picture.width, ph = picture.height;
    // The picture above the text is limited to h - 12 - th, and both sides take that value. Worked
    // example: with h = 60 and th = 16 a 48 x 48 picture becomes 32 x 32. Then top = (60 - 32 - 16
    // - 4) / 2 = 4, and the text box starts at 4 + 32 + 2 = 38 with height 20.
    if (ph > h - 12 - th) pw = ph = h - 12 - th;
    if (pw >= w) pw = ph = w - 8;
    int top = (h - ph - th - 4) / 2;
    if (pw > 0 && ph > 0) graphics.DrawImageRectI(picture.image, (w - pw) / 2, top, pw, ph);
    text_area = RectF{2, static_cast<float>(top + ph + 2), static_cast<float>(w - 4), static_cast<float>(th + 4)};
  } else if (has_picture && !face.text.empty()) {
    int pw = picture.width, ph = picture.height;
    // Picture to the left of the text: with h = 25 the picture is at most 17 x 17, at x = 3,
    // centred on the height. The text then takes the rest of the face from 3 + pw + 2.
    if (ph > h - 8) pw = ph = h - 8;
    if (pw >= w) pw = ph = w - 8;
    if (pw > 0 && ph > 0) graphics.DrawImageRectI(picture.image, 3, (h - ph) / 2, pw, ph);
    text_area = RectF{static_cast<float>(3 + pw + 2), -1, static_cast<float>(w - pw - 7), static_cast<float>(h + 4)};
  } else if (has_picture) {
    // A picture with no text is centred and limited by LimitedSize, so a square one stays square.
    SIZE size = LimitedSize(picture, w, h);
    graphics.DrawImageRectI(picture.image, (w - size.cx) / 2, (h - size.cy) / 2, size.cx, size.cy);
  }
  DrawFaceText(graphics, text_area, face);
}

void DrawFourStateFace(Graphics& graphics, int w, int h, const ButtonFace& face) {
  // A loaded skin takes the place of every state picture.
  if (DrawSkin(graphics, w, h, face)) return;
  // The state is 3 for disabled, 2 for pressed, 1 for hot and 0 for normal; disabled wins over the
  // others. A missing picture for that state falls back to the normal one. If both are missing
  // nothing is drawn.
  int state = face.disabled ? 3 : face.pressed ? 2 : face.hot ? 1 : 0;
  Picture picture;
  if (!LoadPicture(face.state_pictures[state], picture) && !LoadPicture(face.state_pictures[0], picture)) return;
  if (face.picture_scale != 1.0f) {
    // Drawn for a larger display: its size in units is the 96-DPI picture's.
    Picture units;
    // The limit is worked out on the picture's size in units. DrawPictureRect then maps the whole
    // picture onto that rectangle at the picture's scale.
    units.width = UnitsOf(picture.width, face.picture_scale);
    units.height = UnitsOf(picture.height, face.picture_scale);
    SIZE size = LimitedSize(units, w, h);
    DrawPictureRect(graphics, picture.image, RectF{0, 0, static_cast<float>(size.cx), static_cast<float>(size.cy)},
                    RectF{0, 0, static_cast<float>(picture.width), static_cast<float>(picture.height)},
                    face.picture_scale);
    return;
  }
  SIZE size = LimitedSize(picture, w, h);
  graphics.DrawImageRectI(picture.image, 0, 0, size.cx, size.cy);
}

}  // namespace

// Builds the outline clockwise from four corner arcs: top-left, top-right, bottom-right,
// bottom-left. Here r is the side of each arc's bounding box and is clamped to 1..100. The
// bottom-right arc's box is one unit larger and shifted back by one. Any failing step stops the
// chain and returns false, as does a non-positive size.
bool AddRoundRectPath(GraphicsPath& path, int x, int y, int width, int height, int r) {
  if (width <= 0 || height <= 0) return false;
  r = std::clamp(r, 1, 100);
  return path.AddPathArcI(x, y, r, r, 180, 90) && path.AddPathArcI(x + width - r, y, r, r, 270, 90) &&
         path.AddPathArcI(x + width - r - 1, y + height - r - 1, r + 1, r + 1, 0, 90) &&
         path.AddPathArcI(x, y + height - r, r, r, 90, 90) && path.ClosePathFigure();
}

void DrawButtonFace(Graphics& graphics, int width, int height, const ButtonFace& face) {
  // An empty face draws nothing and leaves the clip untouched.
  if (width <= 0 || height <= 0) return;
  graphics.SetClipRectI(0, 0, width, height);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  switch (face.style) {
    case ButtonStyle::kFourState:
      DrawFourStateFace(graphics, width, height, face);
      break;
    case ButtonStyle::kFlat:
      // A skin on a flat button is drawn with smoothing and high-quality pixel offsets. Both modes
      // are put back afterwards, so the text and the focus cue drawn later are not affected.
      if (face.skin && face.skin->IsLoaded()) {
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
        DrawSkin(graphics, width, height, face);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeDefault);
      } else {
        DrawFlatFace(graphics, width, height, face);
      }
      // Flat buttons always draw their caption; the image style draws its own, and the four-state
      // style is created with no text.
      DrawFaceText(graphics, RectF{2, -1, static_cast<float>(width - 4), static_cast<float>(height + 4)}, face);
      break;
    case ButtonStyle::kImage:
      DrawImageFace(graphics, width, height, face);
      break;
  }
  graphics.ResetClip();
}

// ---------------------------------------------------------------------------------------
// Button

int Button::CreateWith(HWND host, ButtonStyle style, const Options& options, int width, int height) {
  // A second create returns the existing index; a host without an element list gets 0.
  if (IsCreated()) return GetIndex();
  if (!ElementsOf(host)) return 0;
  style_ = style;
  tint_ = options.tint;
  // With no hover tint given, hovering uses the ordinary tint.
  hover_tint_ = options.hover_tint.value_or(options.tint);
  tip_ = options.tip;
  ElementOptions element;
  element.parent = options.parent;
  element.x = options.x;
  element.y = options.y;
  element.width = width;
  element.height = height;
  // A four-state button carries neither text nor skin on its element; its pictures are the whole
  // face.
  element.text = style == ButtonStyle::kFourState ? Text() : options.text;
  element.focusable = true;
  element.skin = style == ButtonStyle::kFourState ? nullptr : options.skin;
  int index = CreateElement(host, element);
  // A failed element creation also clears the looks stored by the Create* caller, so a later
  // create starts from the defaults.
  if (!index) {
    OnDestroyed();
    return 0;
  }
  // The tip is bound to the new element's index, so it can be made only once the element exists.
  tooltip_.CreateElementTip(host, tip_, index);
  Paint(kPaintAndPresent);
  return index;
}

// A second create on a created button changes nothing: each creation returns before it
// stores any of its looks.
int Button::CreateFlat(HWND host, const Options& options) {
  if (IsCreated()) return GetIndex();
  // framed_ must be set before CreateWith, because CreateWith's first Paint already reads it.
  // Without a size the button is 60 x 25.
  framed_ = true;
  return CreateWith(host, ButtonStyle::kFlat, options, options.width.value_or(60), options.height.value_or(25));
}

int Button::CreateImage(HWND host, const Options& options) {
  if (IsCreated()) return GetIndex();
  picture_ = options.picture;
  picture_above_ = options.picture_above;
  framed_ = options.framed;
  // A framed image button always gets the highlight layers.
  highlight_ = options.framed || options.highlight;
  return CreateWith(host, ButtonStyle::kImage, options, options.width.value_or(60), options.height.value_or(25));
}

int Button::CreateFourState(HWND host, const Options& options) {
  if (IsCreated()) return GetIndex();
  // SetStateImages puts picture_scale_ back to 1, so the caller's scale is stored only after it.
  SetStateImages(options.normal, options.hot, options.pressed, options.disabled);
  picture_scale_ = options.picture_scale;
  Picture normal;
  LoadPicture(&state_pictures_[0], normal);
  // The default size of a four-state button is its normal picture's size in units, so a picture
  // drawn for a larger display does not make a larger button.
  normal.width = UnitsOf(normal.width, picture_scale_);  // the size in units
  normal.height = UnitsOf(normal.height, picture_scale_);
  return CreateWith(host, ButtonStyle::kFourState, options, options.width.value_or(normal.width),
                    options.height.value_or(normal.height));
}

// Puts the style, looks, pictures, scale, hot and pressed state and tip back to fixed values and
// destroys the tooltip. CreateWith also runs it when element creation fails.
void Button::OnDestroyed() {
  style_ = ButtonStyle::kFlat;
  framed_ = picture_above_ = false;
  highlight_ = true;
  tint_ = hover_tint_ = 0xFFFFFF;
  picture_.clear();
  for (ByteSet& picture : state_pictures_) picture.clear();
  picture_scale_ = 1.0f;
  hot_ = pressed_ = false;
  tip_.clear();
  tooltip_.DestroyTip();
}

int Button::SetStateImages(const ByteSet& normal, const ByteSet& hot, const ByteSet& pressed, const ByteSet& disabled) {
  // Before creation the pictures are always stored; after creation only a four-state button takes
  // them, and any other style gets 0.
  if (IsCreated() && style_ != ButtonStyle::kFourState) return 0;
  const ByteSet* pictures[] = {&normal, &hot, &pressed, &disabled};
  for (int state = 0; state < 4; ++state) state_pictures_[state] = *pictures[state];
  picture_scale_ = 1.0f;  // a caller's pictures are 96-DPI pictures
  if (IsCreated()) Redraw();
  return 1;
}

void Button::SetTint(COLORREF tint, std::optional<COLORREF> hover_tint) {
  tint_ = tint;
  hover_tint_ = hover_tint.value_or(tint);
  Redraw();
}

// Disabled overrides hot and pressed. The face keeps pointers to this button's members and the
// Skin() result, so it must not outlive the button.
ButtonFace Button::Face(bool hot, bool pressed) const {
  ButtonFace face;
  face.style = style_;
  face.framed = framed_;
  face.tint = tint_;
  face.hover_tint = hover_tint_;
  face.picture = &picture_;
  face.picture_above = picture_above_;
  face.highlight = highlight_;
  for (int state = 0; state < 4; ++state) face.state_pictures[state] = &state_pictures_[state];
  face.picture_scale = picture_scale_;
  face.skin = &Skin();
  face.disabled = GetDisabledFlag() != 0;
  face.hot = hot && !face.disabled;
  face.pressed = pressed && !face.disabled;
  face.text = Caption();
  face.font = GetFont();
  return face;
}

void Button::Paint(int reason) {
  // The reason picks the state to show. 3 shows pressed and not hot; 1 shows hot and not pressed.
  // Any other reason shows the stored hot_ and pressed_.
  bool pressed = reason == 3 || (reason != 1 && pressed_);
  bool hot = reason == 1 || (reason != 3 && hot_);
  // With kPaintBufferOnly the buffer is drawn but not presented.
  Buffer* buffer = AcquireBuffer(reason != kPaintBufferOnly);
  if (!buffer) return;
  {
    // The canvas lives in its own block, so it is released before Present reads the buffer.
    BufferCanvas canvas(*buffer);
    if (canvas.ready()) {
      DrawButtonFace(canvas.graphics(), buffer->UnitWidth(), buffer->UnitHeight(), Face(hot, pressed));
      DrawFocusCue(canvas.graphics(), buffer->UnitWidth(), buffer->UnitHeight());
    }
  }
  if (reason != kPaintBufferOnly) Present();
}

// Draws a separate face buffer for FadeTo's animation, never pressed. An empty buffer is returned
// as it is when one cannot be made.
Buffer Button::RenderFace(bool hot) {
  Buffer face = CreateFaceBuffer();
  if (!face) return face;
  BufferCanvas canvas(face);
  if (canvas.ready()) {
    DrawButtonFace(canvas.graphics(), face.UnitWidth(), face.UnitHeight(), Face(hot, false));
    DrawFocusCue(canvas.graphics(), face.UnitWidth(), face.UnitHeight());
  }
  return face;
}

void Button::DrawFocusCue(Graphics& graphics, int width, int height) const {
  // The keyboard's focus cue, a one-pixel ring inside the face: only once the keyboard was
  // used in the window, as the system's own buttons do.
  if (width < 6 || height < 6 || !HasFocus() || !FocusCueShown(GetHostWindow())) return;
  // A flat face gets a rounded ring 2 units inside its edge; the other styles get a plain
  // rectangle 1 unit inside.
  if (style_ == ButtonStyle::kFlat) {
    Shape(graphics, 2, 2, width - 5, height - 5, 3).Outline(kBlack, 200);
    return;
  }
  Pen pen;
  if (pen.CreatePen1(ColorToArgb(kBlack, 200), 1.0f))
    graphics.DrawRectangle(pen, 1.0f, 1.0f, static_cast<float>(width - 3), static_cast<float>(height - 3));
}

void Button::FadeTo(bool hot) {
  // A disabled button repaints at once and does not animate.
  if (GetDisabledFlag()) {
    Paint(kPaintAndPresent);
    return;
  }
  AnimationOptions options;
  // A corner of 5 matches the flat face's outer outline radius.
  options.corner = style_ == ButtonStyle::kFlat ? 5 : 0;
  StartAnimation(RenderFace(hot), options);
}

void Button::FollowTool() {
  // The tool rectangle is moved to the element's current place only when a tip text exists.
  if (!tip_.empty()) tooltip_.NewToolRect(static_cast<UINT_PTR>(GetIndex()), GetHostRect());
}

int Button::Disabled(std::optional<int> value) {
  // Setting the flag, but not reading it, ends any fade and clears pressed first, so no pressed
  // face survives a change of state.
  if (value && IsCreated()) {
    StopAnimation(0);
    pressed_ = false;
  }
  return Control::Disabled(value);
}

LRESULT Button::OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The element handles the focus change first, so the repaint sees the new focus.
      LRESULT result = OnElementMessage(window, message, wparam, lparam);
      // The face changes with the focus only where the cue shows; a face fading in was
      // drawn with the old focus and is ended on the new one.
      if (FocusCueShown(GetHostWindow()) || AnimationCount() > 0) {
        StopAnimation(0);
        Paint(kPaintAndPresent);
      }
      return result;
    }
    case WM_KEYUP:
      // A disabled or hidden button ignores Space.
      if (wparam == VK_SPACE && !GetDisabledFlag() && GetVisibleFlag()) FireEvent(EventKind::kClick, {GetIndex()});
      break;
    case WM_LBUTTONDOWN:
      if (GetDisabledFlag()) break;
      // A running fade is stopped so it cannot paint over the pressed face drawn next.
      StopAnimation();
      pressed_ = true;
      Paint(3);
      break;
    case WM_LBUTTONUP:
      // Only a press that started on this button ends here, fading to hot or resting according to
      // where the pointer is.
      if (pressed_) {
        pressed_ = false;
        FadeTo(hot_);
      }
      break;
    case WM_MOUSEHOVER:
      hot_ = true;
      FollowTool();
      FadeTo(true);
      break;
    case WM_MOUSELEAVE:
      // Leaving also cancels a press, so a release outside the button does not fade it back.
      hot_ = pressed_ = false;
      FadeTo(false);
      break;
    case kMsgBeforeClick:
      // A press from the keyboard or a reader left the face the pointer's real place calls
      // for (the release faded to it): the pointer need not be over the button.
      if (wparam & kPressWithoutPointer) break;
      hot_ = true;
      // A fade already running is left to finish rather than being started again.
      if (!AnimationCount()) FadeTo(true);
      break;
  }
  // Every message, handled above or not, reaches the element's own handling.
  return OnElementMessage(window, message, wparam, lparam);
}

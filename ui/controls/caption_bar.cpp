// The caption button strip: layout, faces, hover fades, press and click, the tooltip, the
// caption-button sets of skinned windows and their sprite strips.
#include "ui/controls/caption_bar.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "ui/controls/button.h"
#include "draw/picture_set.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/display_scale.h"

QUILLON_DECLARE_PICTURE(CaptionButtonsPng);
QUILLON_DECLARE_PICTURE(CaptionButtonsFlatPng);

namespace {

// The low word is cast to a signed short so that coordinates left of or above the host's client
// area stay negative instead of wrapping to large positive values.
int PointX(LPARAM lparam) { return static_cast<short>(LOWORD(lparam)); }
int PointY(LPARAM lparam) { return static_cast<short>(HIWORD(lparam)); }

// The built-in strips (our own artwork, assets/make_caption_strips.py) and their keys.
constexpr COLORREF kClassicKey = 0x7F007F;
constexpr COLORREF kFlatKey = 0xFF00FF;


// One caption button: the request bit that asks for it, its name (also its tooltip), and four
// atlas piece numbers per style, in the order normal, hover, pressed, disabled, as Build copies
// them.
struct ButtonPieces {
  int bit;
  const char* name;
  int classic[4];
  int flat[4];
};
// In the order the buttons are added: skin, menu, minimise, maximise, close.
const ButtonPieces kButtons[] = {
    {kCaptionSkin, caption_name::kSkin, {6, 7, 8, 9}, {16, 17, 18, 16}},
    {kCaptionMenu, caption_name::kMenu, {11, 12, 13, 14}, {13, 14, 15, 13}},
    {kCaptionMinimize, caption_name::kMinimize, {15, 16, 17, 18}, {10, 11, 12, 10}},
    {kCaptionMaximize, caption_name::kMaximize, {19, 20, 21, 22}, {4, 5, 6, 4}},
    {kCaptionClose, caption_name::kClose, {27, 28, 29, 30}, {1, 2, 3, 1}},
};
// The maximise button's pieces while it shows the restore look, in the same normal, hover,
// pressed, disabled order; ShowRestoreLook swaps between these and the maximise entry.
constexpr int kClassicRestore[4] = {23, 24, 25, 26};
constexpr int kFlatRestore[4] = {7, 8, 9, 7};

// Total strip width in units, summed from the requested bits. For example, close, maximise and
// minimise in style 0 give 42 + 28 + 28 = 98. No bits give 0, which Build treats as failure.
int StripWidth(int buttons, int style) {
  int width = (buttons & kCaptionClose) ? (style == 0 ? 42 : 39) : 0;
  for (int bit : {kCaptionMaximize, kCaptionMinimize, kCaptionMenu, kCaptionSkin})
    if (buttons & bit) width += 28;
  return width;
}

}  // namespace

// The two sets are function-local statics, so each is built once on first use and outlives every
// bar that keeps a pointer to it. Any style other than 0 gets the flat set.
const PictureSet& CaptionStripPictures(int style) {
  static const PictureSet classic = QUILLON_PICTURE_SET(CaptionButtonsPng);
  static const PictureSet flat = QUILLON_PICTURE_SET(CaptionButtonsFlatPng);
  return style == 0 ? classic : flat;
}

void UseCaptionBars() {
  // The maker hands ownership of the new bar to its caller, or returns null when Build fails so
  // that no half-built bar is left registered.
  SetCaptionStripMaker([](HWND host, const CaptionStripRequest& request) -> std::unique_ptr<UiElement> {
    auto bar = std::make_unique<CaptionBar>();
    if (!bar->Build(host, request)) return nullptr;
    return bar;
  });
}

// ---------------------------------------------------------------------------------------
// The strip as a window's caption buttons

int CaptionBar::Build(HWND host, const CaptionStripRequest& request) {
  // Build can run again on a bar that already has an element. Sending WM_DESTROY first runs
  // OnDestroyed, which clears the old buttons, tooltip and anchor before the new strip is made.
  if (GetIndex() >= 1) HandleMessage(GetHostWindow(), WM_DESTROY, 0, 0);  // a strip built before goes
  int width = StripWidth(request.buttons, request.style);
  if (width == 0 || !ElementsOf(host)) return 0;
  SkinAtlas atlas;
  // The atlas is cut from a copy of the strip's base picture, using the style's key colour.
  // AtlasFor later swaps in the drawing made for a larger display scale.
  atlas.Load(CaptionStripPictures(request.style).Base()->Copy(), request.style == 0 ? kClassicKey : kFlatKey);
  RECT client = {};
  GetClientRect(host, &client);
  client.right = SizeToUnits(client.right, ScaleOf(host));  // laid out in units
  BarOptions options;
  // This places the bar's right edge frame_width - 2 units inside the client's right edge. For
  // example, a 400-unit client, a 98-unit strip and a 4-unit frame give x = 300, and right_gap_ =
  // 400 - 398 = 2.
  options.x = client.right - width - request.frame_width + 2;
  options.y = request.frame_width - (request.style == 0 ? 2 : 3);
  options.width = width;
  options.height = 21;
  if (!CreateBar(host, atlas, options)) return 0;
  // These fields are set only after CreateBar succeeds, so a failed build leaves pictures_ null
  // and right_gap_ at -1 (not anchored).
  style_ = request.style;
  pictures_ = &CaptionStripPictures(request.style);
  right_gap_ = client.right - (options.x + width);
  for (const ButtonPieces& pieces : kButtons) {
    if (!(request.buttons & pieces.bit)) continue;
    const int* piece = request.style == 0 ? pieces.classic : pieces.flat;
    ButtonOptions button;
    button.normal = piece[0], button.hover = piece[1], button.pressed = piece[2], button.disabled = piece[3];
    button.name = pieces.name;
    AddButton(button);
  }
  // The window's routine takes a window handle: it gets the host, not the bar's number.
  Routine on_click = request.on_click;
  // The lambda captures host and the routine by value, so it does not depend on request. It swaps
  // the bar's element number in args[0] for the host handle and passes the button number on
  // unchanged.
  SetOnButtonClick([host, on_click](RoutineArgs args) { return RoutineCall(on_click, {ToWord(host), args[1]}); });
  return GetIndex();
}

void CaptionBar::ShowRestoreLook(int button, bool restore) {
  // A bad button number does nothing. kButtons[3] is the maximise entry, by the order the table is
  // written in.
  if (!Button(button)) return;
  const int* piece = restore ? (style_ == 0 ? kClassicRestore : kFlatRestore)
                             : (style_ == 0 ? kButtons[3].classic : kButtons[3].flat);
  SetButton(button, piece[0], piece[1], piece[2], piece[3], std::nullopt,
            Text(restore ? caption_name::kRestore : caption_name::kMaximize));
}

RECT CaptionBar::HotButtonRect() const {
  // When no button is hot, hot_ is 0 and ButtonRect returns an empty RECT, so an all-zero
  // rectangle comes back. Otherwise the rectangle is shifted by the bar's position.
  RECT rect = ButtonRect(hot_);
  if (IsRectEmpty(&rect)) return RECT{};
  OffsetRect(&rect, GetX(), GetY());
  return rect;
}

// ---------------------------------------------------------------------------------------
// The bar

int CaptionBar::CreateBar(HWND host, const SkinAtlas& atlas, const BarOptions& options) {
  atlas_ = atlas;
  ElementOptions element;
  element.parent = options.parent;
  element.x = options.x, element.y = options.y;
  element.width = options.width.value_or(atlas.TotalWidth());
  element.height = options.height.value_or(atlas.TotalHeight());
  // The bar has a single tooltip tool, keyed by the element number, that starts with an empty
  // rectangle and no text. ShowTipFor later fills in the hovered button's name and rectangle.
  element.focusable = true;  // a press on a button never drags the window
  int index = CreateElement(host, element);
  if (!index) {
    atlas_.Clear();
    return 0;
  }
  FontSpec font = GetFont();
  font.size = 12;
  font.colour = 0xFFFFFF;
  SetFont(font);
  user_word_ = options.user_word;
  checkable_ = options.checkable;
  vertical_ = options.vertical;
  if (tooltip_.CreateTip(host)) {
    RECT empty = {};
    tooltip_.AddTool(&empty, Text(), static_cast<UINT_PTR>(index));
  }
  // The faces are drawn into the bar's buffer only; nothing is shown until a later paint presents
  // it.
  Paint(kPaintBufferOnly);
  return index;
}

bool CaptionBar::AddButton(const ButtonOptions& options) {
  if (options.position && *options.position < 1) return false;
  ButtonRecord record;
  record.normal = options.normal;
  record.hover = options.hover.value_or(options.normal);
  record.pressed = options.pressed.value_or(options.normal);
  record.disabled = options.disabled.value_or(options.normal);
  // When no size is given, the button takes the size of its normal piece, and that piece also
  // stands in for any state piece left out.
  record.width = options.width.value_or(atlas_.PieceWidth(options.normal));
  record.height = options.height.value_or(atlas_.PieceHeight(options.normal));
  record.extra_text = options.extra_text;
  record.name = options.name;
  record.checked = options.checked;
  record.user_word = options.user_word;
  // The 1-based position becomes an index clamped to the end. Position 1 inserts at the front;
  // position 10 in a 3-button bar gives min(9, 3) = 3, so the button is appended.
  size_t at = std::min<size_t>(options.position ? static_cast<size_t>(*options.position - 1) : buttons_.size(),
                               buttons_.size());
  buttons_.insert(buttons_.begin() + static_cast<std::ptrdiff_t>(at), record);
  // Relaying out rebuilds rects_ so that its indices keep matching buttons_ after the insert.
  LayoutButtons();
  Redraw();
  return true;
}

const CaptionBar::ButtonRecord* CaptionBar::Button(int button) const {
  return button >= 1 && button <= ButtonCount() ? &buttons_[button - 1] : nullptr;
}

CaptionBar::ButtonRecord* CaptionBar::MutableButton(int button) {
  return button >= 1 && button <= ButtonCount() ? &buttons_[button - 1] : nullptr;
}

RECT CaptionBar::ButtonRect(int button) const {
  return button >= 1 && button <= static_cast<int>(rects_.size()) ? rects_[button - 1] : RECT{};
}

int CaptionBar::SetButtonHidden(int button, bool hidden) {
  ButtonRecord* record = MutableButton(button);
  if (!record) return 0;
  // A hidden button keeps its slot, because LayoutButtons ignores hidden. It is skipped only by
  // drawing and by ButtonAt.
  record->hidden = hidden;
  Redraw();
  return 1;
}

int CaptionBar::SetButton(int button, std::optional<int> normal, std::optional<int> hover,
                          std::optional<int> pressed, std::optional<int> disabled, std::optional<Text> extra_text,
                          std::optional<Text> name) {
  ButtonRecord* record = MutableButton(button);
  if (!record) return 0;
  if (normal) record->normal = *normal;
  if (hover) record->hover = *hover;
  if (pressed) record->pressed = *pressed;
  if (disabled) record->disabled = *disabled;
  if (extra_text) record->extra_text = *extra_text;
  if (name) record->name = *name;
  // If the hovered button changed, its tooltip text is refreshed. The face is then redrawn at
  // once, without a fade, in its current hot and pressed state.
  if (button == hot_) ShowTipFor(button);
  DrawButton(button, true, false, button == hot_, button == pressed_);
  return 1;
}

int CaptionBar::RemoveButton(int button) {
  if (!Button(button)) return 0;
  buttons_.erase(buttons_.begin() + (button - 1));
  // The erase shifts every later button number down by one, so any stored hot or pressed number
  // could now point at the wrong button. All three are reset.
  hot_ = previous_hot_ = pressed_ = 0;
  LayoutButtons();
  Redraw();
  return 1;
}

// Buttons are stacked from 0 along one axis and centred on the other. For example, an 18-unit-high
// button in a 21-unit bar gets y = 3 / 2 = 1.
void CaptionBar::LayoutButtons() {
  RECT bar = LocalBounds();
  rects_.clear();
  int along = 0;
  for (const ButtonRecord& record : buttons_) {
    RECT rect;
    if (vertical_) {
      int x = (bar.right - record.width) / 2;
      rect = RECT{x, along, x + record.width, along + record.height};
      along += record.height;
    } else {
      int y = (bar.bottom - record.height) / 2;
      rect = RECT{along, y, along + record.width, y + record.height};
      along += record.width;
    }
    rects_.push_back(rect);
  }
}

// Without a picture set, or when the chosen variant is the 1x drawing, the base atlas is used. Any
// other variant is cut once into scaled_atlas_ with the same key colour, and it is cut again only
// when the chosen scale changes.
const SkinAtlas& CaptionBar::AtlasFor(float scale, float& picture_scale) const {
  picture_scale = 1.0f;
  const PictureVariant* variant = pictures_ ? pictures_->Pick(scale) : nullptr;
  if (!variant || variant->scale == 1.0f) return atlas_;
  if (scaled_atlas_scale_ != variant->scale) {
    scaled_atlas_.Load(variant->Copy(), atlas_.KeyColour());
    scaled_atlas_scale_ = variant->scale;
  }
  picture_scale = variant->scale;
  return scaled_atlas_;
}

void CaptionBar::DrawButtonFaceOn(Graphics& graphics, int button, bool hot, bool pressed) const {
  const ButtonRecord* record = Button(button);
  if (!record) return;
  RECT rect = ButtonRect(button);
  ButtonFace look;
  const SkinAtlas& atlas = AtlasFor(ScaleOf(GetHostWindow()), look.picture_scale);
  // The pieces are copied into local ByteSets, and look points at them. Those pointers are valid
  // only until this function returns, which is after DrawButtonFace has used them.
  ByteSet pictures[4] = {atlas.GetPiece(record->normal), atlas.GetPiece(record->hover),
                         atlas.GetPiece(record->pressed), atlas.GetPiece(record->disabled)};
  look.style = ButtonStyle::kFourState;
  for (int state = 0; state < 4; ++state) look.state_pictures[state] = &pictures[state];
  // On a disabled bar, hot and pressed are forced off, so the four-state look always shows the
  // disabled picture.
  look.disabled = GetDisabledFlag() != 0;
  look.hot = hot && !look.disabled;
  look.pressed = pressed && !look.disabled;
  look.text = record->extra_text;
  look.font = GetFont();
  DrawButtonFace(graphics, rect.right - rect.left, rect.bottom - rect.top, look);
}

Buffer CaptionBar::RenderButton(int button, bool hot, bool pressed) const {
  const ButtonRecord* record = Button(button);
  RECT rect = ButtonRect(button);
  // The buffer is sized in units at the host's scale. For a bad button number it is returned
  // unpainted.
  Buffer face = Buffer::ForUnits(rect.right - rect.left, rect.bottom - rect.top, ScaleOf(GetHostWindow()));
  if (!record || !face) return face;
  BufferCanvas canvas(face);
  if (canvas.ready()) DrawButtonFaceOn(canvas.graphics(), button, hot, pressed);
  return face;
}

void CaptionBar::DrawButton(int button, bool present, bool fade, bool hot, bool pressed) {
  const ButtonRecord* record = Button(button);
  if (!record || record->hidden || !IsCreated()) return;
  RECT rect = ButtonRect(button);
  // On a checkable bar, a checked button is drawn with its pressed face whatever the caller
  // passes.
  Buffer face = RenderButton(button, hot, pressed || (checkable_ && record->checked));
  // The face fades in only when the host has no pending update region; otherwise it goes straight
  // into the buffer. The animation is keyed by the button number so that StopAnimation can cancel
  // it on a press.
  if (fade && !GetUpdateRect(GetHostWindow(), nullptr, FALSE)) {
    AnimationOptions options;
    options.key = button;
    options.offset_x = rect.left, options.offset_y = rect.top;
    options.width = rect.right - rect.left, options.height = rect.bottom - rect.top;
    StartAnimation(std::move(face), options);
    return;
  }
  ElementRecord* entry = Entry();
  if (!entry || !entry->buffer || !face) return;
  RECT device = ToDevice(rect, entry->buffer.scale());  // the buffers hold device pixels
  // The slot is cleared to 0 before the new face is blended in, so nothing of the old face shows
  // through the new face's transparent pixels.
  entry->buffer.Fill(device, 0);
  BlendPixels(entry->buffer.dc(), device.left, device.top, face.width(), face.height(), face.dc(), 0, 0);
  // PresentArea takes host coordinates, so the button rectangle is shifted by the bar's position.
  if (present) PresentArea(RECT{GetX() + rect.left, GetY() + rect.top, GetX() + rect.right, GetY() + rect.bottom});
}

void CaptionBar::Paint(int reason) {
  Buffer* buffer = AcquireBuffer(reason != kPaintBufferOnly);
  if (!buffer) return;
  // Every button is redrawn without a fade, in the current hot and pressed state, into the buffer
  // acquired above.
  for (int button = 1; button <= ButtonCount(); ++button)
    DrawButton(button, false, false, button == hot_, button == pressed_);
  if (reason != kPaintBufferOnly) Present();
}

// Edges count as inside. Where two buttons share an edge, the earlier button in the list wins,
// because the first match is returned.
int CaptionBar::ButtonAt(int x, int y) const {
  for (int button = 1; button <= static_cast<int>(rects_.size()); ++button) {
    const RECT& r = rects_[button - 1];
    if (!buttons_[button - 1].hidden && r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) return button;
  }
  return 0;
}

void CaptionBar::ClearButtons() {
  // Any open tip is popped before the records it names are dropped. Setting scaled_atlas_scale_ to
  // 0 below makes the next AtlasFor cut its atlas again.
  if (IsWindow(tooltip_.GetTipWindow())) SendMessageA(tooltip_.GetTipWindow(), TTM_POP, 0, 0);
  atlas_.Clear();
  pictures_ = nullptr;
  scaled_atlas_.Clear();
  scaled_atlas_scale_ = 0.0f;
  buttons_.clear();
  rects_.clear();
  hot_ = previous_hot_ = pressed_ = 0;
}

int CaptionBar::SetChecked(int button, bool checked) {
  ButtonRecord* record = MutableButton(button);
  if (!record || !checkable_) return 0;
  // Nothing is redrawn when the state is unchanged. The redraw passes pressed false, but
  // DrawButton still adds the checked state.
  if (record->checked != checked) {
    record->checked = checked;
    DrawButton(button, true, false, button == hot_, false);
  }
  return 1;
}

int CaptionBar::IsChecked(int button) const {
  const ButtonRecord* record = Button(button);
  return record && checkable_ && record->checked ? 1 : 0;
}

void CaptionBar::Uncheck(std::optional<int> button) {
  if (button) {
    SetChecked(*button, false);
    return;
  }
  // With no button given, each button is unchecked in turn. On a bar that is not checkable every
  // call returns 0 and changes nothing.
  for (int each = 1; each <= ButtonCount(); ++each) SetChecked(each, false);
}

Text CaptionBar::GetButtonName(int button) const {
  const ButtonRecord* record = Button(button);
  return record ? record->name : Text();
}

int CaptionBar::SetButtonValue(int button, int value) {
  ButtonRecord* record = MutableButton(button);
  if (!record) return 0;
  record->user_word = value;
  return 1;
}

int CaptionBar::GetButtonValue(int button) const {
  const ButtonRecord* record = Button(button);
  return record ? record->user_word : 0;
}

// ---------------------------------------------------------------------------------------
// Input

void CaptionBar::ShowTipFor(int button) {
  const ButtonRecord* record = Button(button);
  if (!record || !tooltip_.GetTipWindow()) return;
  // The tool id is the element number, the same id CreateBar used when it added the tool.
  UINT_PTR id = static_cast<UINT_PTR>(GetIndex());
  tooltip_.UpdateTipText(id, record->name);
  RECT rect = HotButtonRect();
  tooltip_.NewToolRect(id, rect);
}

void CaptionBar::OnMouseMove(int x, int y) {
  hot_ = ButtonAt(x, y);
  // Faces change only when the hovered button changes: the one that was hot fades back to normal,
  // and the new one fades to hot and takes the tip.
  if (hot_ == previous_hot_) return;
  int previous = previous_hot_;
  previous_hot_ = hot_;
  if (previous) DrawButton(previous, true, true, false, false);
  if (hot_) {
    DrawButton(hot_, true, true, true, false);
    ShowTipFor(hot_);
  }
}

void CaptionBar::OnPress(int x, int y) {
  // A press off the buttons leaves pressed_ at 0. On a button, any fade still running is stopped
  // first so that it cannot paint over the pressed face.
  pressed_ = ButtonAt(x, y);
  if (!pressed_) return;
  StopAnimation(pressed_);
  DrawButton(pressed_, true, false, true, true);
}

void CaptionBar::OnRelease(int x, int y) {
  int released = ButtonAt(x, y);
  int was_pressed = pressed_;
  pressed_ = 0;
  // When the pointer is released off the pressed button, that button goes back to normal. The
  // routine is still called on every release, with the button under the pointer, which is 0 when
  // that is none.
  if (was_pressed && was_pressed != released) DrawButton(was_pressed, true, false, false, false);
  if (released) {
    StopAnimation(released);
    DrawButton(released, true, false, true, false);
  }
  if (checkable_ && released) SetChecked(released, !IsChecked(released));
  // The routine may close the window and release this bar: nothing of it is used after.
  Routine on_click = on_click_;
  if (on_click) RoutineCall(on_click, {GetIndex(), released});
}

void CaptionBar::KeepRightEdge(int host_width) {
  // The bar keeps its gap to the host's right edge. For example, with host width 500, a gap of 2
  // and a 98-unit bar, x = 500 - 2 - 98 = 400.
  if (right_gap_ < 0) return;
  RECT bar = LocalBounds();
  Move(host_width - right_gap_ - bar.right, std::nullopt);
}

LRESULT CaptionBar::OnControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOUSEMOVE:
      // lparam holds host client coordinates; subtracting the bar's position turns them into the
      // bar coordinates that ButtonAt uses.
      OnMouseMove(PointX(lparam) - GetX(), PointY(lparam) - GetY());
      break;
    case WM_LBUTTONDOWN:
      OnPress(PointX(lparam) - GetX(), PointY(lparam) - GetY());
      break;
    case WM_LBUTTONUP:
      OnRelease(PointX(lparam) - GetX(), PointY(lparam) - GetY());
      return 1;
    case WM_MOUSEHOVER: {
      RECT host = {};
      GetWindowRect(window, &host);
      // The host's screen position is recorded on hover. If the host has moved by the time the
      // mouse leaves, as when the window is dragged by its caption, the hot face is reset in the
      // buffer but not presented.
      hover_origin_ = POINT{host.left, host.top};
      break;
    }
    case WM_MOUSELEAVE: {
      RECT host = {};
      GetWindowRect(window, &host);
      bool moved = host.left != hover_origin_.x || host.top != hover_origin_.y;
      int hot = hot_;
      hot_ = previous_hot_ = pressed_ = 0;
      if (hot) DrawButton(hot, !moved, false, false, false);
      break;
    }
    case WM_MOVE:
      // The tip is popped when the window moves, so it is not left over a button that is no longer
      // under the pointer.
      if (IsWindow(tooltip_.GetTipWindow())) SendMessageA(tooltip_.GetTipWindow(), TTM_POP, 0, 0);
      break;
    case kMsgHostResized:
      KeepRightEdge(PointX(lparam));
      break;
    case kMsgCaptionButtonName:
      // The name is copied into the caller's Text when a pointer is given. The return value tells
      // whether the button number was valid.
      if (lparam) *reinterpret_cast<Text*>(lparam) = GetButtonName(static_cast<int>(wparam));
      return Button(static_cast<int>(wparam)) ? 1 : 0;
    case kMsgCaptionRestoreLook:
      ShowRestoreLook(static_cast<int>(wparam), lparam != 0);
      return 1;
    case kMsgCaptionHotRect:
      if (lparam) *reinterpret_cast<RECT*>(lparam) = HotButtonRect();
      return hot_ ? 1 : 0;
  }
  return OnElementMessage(window, message, wparam, lparam);
}

void CaptionBar::OnDestroyed() {
  // Resetting the click routine, the gap, checkable and vertical leaves the bar in the state Build
  // and CreateBar expect to start from.
  ClearButtons();
  tooltip_.DestroyTip();
  on_click_ = Routine();
  right_gap_ = -1;
  checkable_ = vertical_ = false;
}

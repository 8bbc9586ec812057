// SkinWindow's state and its window-level operations: geometry, layering, caption font,
// background settings, decorations, cursors and focus moves. Painting is elsewhere.
#include "ui/window/skin_window.h"

#include <algorithm>

#include "ui/core/display_scale.h"
#include "ui/window/accessibility.h"
#include "ui/window/keyboard_navigation.h"
#include "ui/window/shadow_window.h"

namespace {

// Any callback means the family exists; returning 0 stops the enumeration after the first match.
int CALLBACK MarkFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// The family name is GBK: it is looked up in UTF-16, so that "微软雅黑" is found whatever
// the system's ANSI code page is (an A call would read the bytes in that code page).
bool FontInstalled(const Text& face) {
  LOGFONTW font = {};
  font.lfCharSet = DEFAULT_CHARSET;
  // At most LF_FACESIZE - 1 characters are converted, which leaves room for the terminator written
  // below. A longer name fails the conversion and counts as not installed.
  int length = MultiByteToWideChar(kTextCodePage, 0, face.data(), static_cast<int>(face.size()), font.lfFaceName,
                                   LF_FACESIZE - 1);
  if (face.empty() || length <= 0) return false;
  font.lfFaceName[length] = L'\0';
  HDC dc = GetDC(nullptr);
  bool found = false;
  // DEFAULT_CHARSET with a face name lists that family in any character set, so the character set
  // does not decide whether the font is found.
  EnumFontFamiliesExW(dc, &font, MarkFontFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

// Numbers 1 to 12 pick from the table, so 12 gives the hand cursor. Any other number, including 0,
// gives the app-starting cursor.
LPCSTR StandardCursorName(int number) {
  static const LPCSTR kCursors[] = {IDC_CROSS,  IDC_HELP,   IDC_IBEAM, IDC_NO,       IDC_SIZEALL, IDC_SIZENESW,
                                    IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW, IDC_WAIT,    IDC_HAND};
  if (number >= 1 && number <= 12) return kCursors[number - 1];
  return IDC_APPSTARTING;
}

}  // namespace

RECT WindowRectInParent(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  // GetParent also returns the owner of a popup, so only a WS_CHILD window is mapped into its
  // parent's client coordinates; any other window keeps screen coordinates. Mapping two points
  // converts both corners.
  if (HWND parent = GetParent(window); parent && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

SkinWindow::SkinWindow() = default;

SkinWindow::~SkinWindow() {
  // Release comes first because a class cannot be unregistered while windows of it still exist.
  Release();
  if (!class_name_.empty()) UnregisterClassA(class_name_.c_str(), GetModuleHandleA(nullptr));
}

void SkinWindow::ResetState() {
  // Only a cursor loaded from a file is stored here; the shared system cursors are never
  // destroyed.
  if (cursor_) DestroyCursor(cursor_);
  cursor_ = nullptr;
  owner_ = window_ = nullptr;
  record_number_ = 0;
  mode_ = WindowMode{};
  placement_ = Placement{};
  background_ = BackgroundLayer{};
  frame_ = FrameStyle{};
  caption_ = CaptionStyle{};
  caption_place_ = CaptionPlace{};
  fade_ = FadeState{};
  pointer_ = PointerState{};
  lifecycle_ = Lifecycle{};
  routines_ = WindowRoutines{};
  composite_ = Buffer();
  icon_.clear();
  icon_pictures_ = nullptr;
  disabled_windows_.clear();
  previous_proc_ = nullptr;
  routine_cache_.clear();
  presentations_ = 0;
  // The class name stays because the class remains registered until the object is destroyed.
  ResetElement();  // the class name stays: the class is registered until the object goes
}

// Without a live record, a scratch member is reset on every call and returned. Writes through it
// are lost and reads always see the defaults.
TrackedElements& SkinWindow::Tracked() {
  if (WindowRecord* record = OwnRecord()) return record->elements.tracked;
  no_tracking_ = TrackedElements{};
  return no_tracking_;
}

// Casting away const lets the const overload share the reset of the scratch member.
const TrackedElements& SkinWindow::Tracked() const { return const_cast<SkinWindow*>(this)->Tracked(); }

int SkinWindow::GetFocusElement() const { return Tracked().focused; }
int SkinWindow::GetHotElement() const { return Tracked().hot; }

WindowRecord* SkinWindow::OwnRecord() const {
  WindowRecord* record = WindowRegistry::Instance().At(record_number_);
  // The record number can outlive the window. Checking the free flag and the handle keeps a slot
  // that was reused by another window from being taken as this one's.
  return record && !record->free && record->window == window_ && window_ ? record : nullptr;
}

SkinWindow* SkinWindow::FromHandle(HWND window) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  return record ? record->object : nullptr;
}

// A linear search of the cache makes repeated requests for the same method return the same
// Routine. The lambda captures this, so a routine must not be called after the object is gone.
Routine SkinWindow::MethodRoutine(WindowMethod method) {
  for (const auto& [cached, routine] : routine_cache_)
    if (cached == method) return routine;
  Routine routine = [this, method](RoutineArgs args) -> RoutineWord {
    switch (method) {
      case WindowMethod::kClose: return Close();
      case WindowMethod::kCloseIfOpen: CloseIfOpen(); return 0;
      case WindowMethod::kMaximize: Maximize(); return 0;
      case WindowMethod::kMinimize: Minimize(); return 0;
      case WindowMethod::kRestore: Restore(); return 0;
      case WindowMethod::kFocusNext: return FocusNext();
      case WindowMethod::kSetFocusElement: return SetFocusElement(args[0]);
      case WindowMethod::kRedraw:
        // The first argument asks for the result to be presented, the second for the elements to
        // be repainted; any nonzero value counts as true.
        RedrawLayers((args[0] ? kPresentResult : 0u) | (args[1] ? kRepaintElements : 0u));
        return 0;
      case WindowMethod::kPresentElement: PresentElement(args[0]); return 0;
    }
    return 0;
  };
  routine_cache_.emplace_back(method, routine);
  return routine;
}

int SkinWindow::LiveWindowCount() { return WindowRegistry::Instance().LiveModalCount(); }

SIZE SkinWindow::LogicalSize() const {
  // A stored logical size is used only when both sides are nonzero. Otherwise the client size in
  // device pixels is used, which is 0 x 0 without a window.
  if (placement_.logical_width && placement_.logical_height) return SIZE{placement_.logical_width, placement_.logical_height};
  RECT client = {};
  if (window_) GetClientRect(window_, &client);
  return SIZE{client.right, client.bottom};
}

SIZE SkinWindow::UnitSize() const {
  SIZE size = LogicalSize();
  float scale = Scale();
  return SIZE{SizeToUnits(size.cx, scale), SizeToUnits(size.cy, scale)};
}

float SkinWindow::Scale() const {
  WindowRecord* record = OwnRecord();
  // Without a live record, the scale is 1, so units and device pixels are equal.
  return record ? record->scale : 1.0f;
}

int SkinWindow::Close() {
  if (!window_) return 0;
  // A modal window is posted WM_NULL instead of SC_CLOSE. The result is PostMessageA's, nonzero
  // when the message was queued.
  if (mode_.modal) return PostMessageA(window_, WM_NULL, 0, 0);
  return PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void SkinWindow::CloseIfOpen() {
  if (window_) Close();
}

void SkinWindow::Maximize() {
  if (!window_) return;
  // The command is posted, so the flag is set before the window has actually changed.
  PostMessageA(window_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  placement_.maximized = true;
}

void SkinWindow::Minimize() {
  if (!window_) return;
  PostMessageA(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  placement_.minimized = true;
}

void SkinWindow::Restore() {
  if (!window_) return;
  placement_.restore_to_maximized = false;
  PostMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
  // Restoring a minimized window leaves maximized as it was, so a window minimized from maximized
  // is still marked maximized afterwards.
  if (!placement_.minimized) placement_.maximized = false;
  placement_.minimized = false;
}

int SkinWindow::SetBounds(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                          std::optional<int> height) {
  if (!window_) return 0;
  // Given in units; an absent value keeps the window's own device value.
  RECT rect = WindowRectInParent(window_);
  float scale = Scale();
  auto device = [scale](std::optional<int> units, LONG current) { return units ? ToDevice(*units, scale) : current; };
  return SetWindowPos(window_, nullptr, device(x, rect.left), device(y, rect.top),
                      device(width, rect.right - rect.left), device(height, rect.bottom - rect.top),
                      SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

void SkinWindow::OnGeometryChanged(Geometry which, int value) {
  switch (which) {
    case Geometry::kLeft: SetBounds(value); break;
    case Geometry::kTop: SetBounds(std::nullopt, value); break;
    case Geometry::kWidth: SetBounds(std::nullopt, std::nullopt, value); break;
    case Geometry::kHeight: SetBounds(std::nullopt, std::nullopt, std::nullopt, value); break;
  }
}

int SkinWindow::SetLayered(bool on) {
  if (!window_) return 0;
  LONG_PTR extended = GetWindowLongPtrA(window_, GWL_EXSTYLE);
  extended = on ? (extended | WS_EX_LAYERED) : (extended & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  SetWindowLongPtrA(window_, GWL_EXSTYLE, extended);
  // The property is kept in step with mode_.layered. Without a window, nothing is recorded and 0
  // is returned.
  WriteProperty(window_, window_property::kLayered, on ? 1 : 0);
  mode_.layered = on;
  return 1;
}

int SkinWindow::SetPictureMode(int mode, bool redraw) {
  background_.picture_mode = mode;
  if (redraw && window_) Redraw();
  return 1;
}

void SkinWindow::SetCaptionFont(std::optional<Text> name, std::optional<COLORREF> colour, std::optional<int> size,
                                std::optional<int> style, std::optional<int> glow,
                                std::optional<COLORREF> glow_colour, bool redraw) {
  // A family that is not installed falls back to the preferred family, then to the last fallback,
  // which is not checked. A glow of any nonzero value turns the glow on.
  if (name) {
    if (FontInstalled(*name)) {
      caption_.font = *name;
    } else if (FontInstalled("微软雅黑")) {
      caption_.font = "微软雅黑";
    } else {
      caption_.font = "宋体";
    }
  }
  if (colour) caption_.colour = *colour;
  if (size) caption_.size = *size;
  if (style) caption_.style = *style;
  if (glow) caption_.glow = *glow != 0;
  if (glow_colour) caption_.glow_colour = *glow_colour;
  if (redraw && window_) RedrawCaption();
}

void SkinWindow::ApplyDefaultCaptionFont() {
  // White 13-pixel text with a grey glow; without the preferred family, bold in the fallback.
  bool preferred = FontInstalled("微软雅黑");
  // In the fallback family the caption gets style 1; the preferred family keeps style 0.
  SetCaptionFont(preferred ? "微软雅黑" : "宋体", 0xffffff, 13, preferred ? 0 : 1, 1, 0x808080, false);
}

void SkinWindow::SetBackground(std::optional<int> colour, std::optional<int> alpha, std::optional<ByteSet> picture,
                               std::optional<int> mode, bool fade, std::optional<int> fade_interval) {
  if (colour) background_.colour = *colour;
  if (alpha) background_.alpha = *alpha;
  if (picture) {
    // Only a plain, non-nine-slice picture on a window that is not layered is flattened at once.
    StorePicture(*picture);
    if (!mode_.layered && !background_.nine_slice) FlattenPicture(2000, true);
  }
  if (mode) background_.picture_mode = *mode;
  if (!window_) return;
  // An embedded window is only marked for recomposition: a layered one posts itself WM_PAINT, any
  // other one invalidates itself.
  if (mode_.embedded) {
    lifecycle_.needs_recompose = true;
    if (mode_.layered) PostMessageA(window_, WM_PAINT, 0, 0);
    else InvalidateRect(window_, nullptr, FALSE);
    return;
  }
  if (!fade) {
    Redraw();
    if (!mode_.layered) {
      if (WindowRecord* record = OwnRecord()) {
        // The list is copied because the messages sent to children may change the record's list
        // while it is being walked.
        std::vector<HWND> children = record->children;
        for (HWND child : children) {
          SendMessageA(child, kMsgNeedsRecompose, 0, 0);
          InvalidateRect(child, nullptr, FALSE);
        }
      }
    }
    return;
  }
  StopFade();
  // The fade starts from a copy of what is shown now, taken before RebuildBackground replaces it.
  // When nothing has been drawn yet, the copy is empty and the window simply redraws.
  fade_.source = background_.buffer.Copy();
  if (!fade_.source) {  // nothing shown yet to fade from
    Redraw();
    return;
  }
  RebuildBackground();
  StartFade(fade_interval.value_or(60));
}

void SkinWindow::SetSkinMenuRoutines(Routine menu, Routine skin) {
  // The menu routine is always replaced, even by an empty one; the skin routine is only replaced
  // by a non-empty one.
  routines_.on_menu_button = std::move(menu);
  if (skin) routines_.on_skin_button = std::move(skin);
}

void SkinWindow::FireMouseEnter(RoutineWord value) {
  RoutineCall(GetEventRoutine(static_cast<int>(EventKind::kMouseEnter)), {value});
}

void SkinWindow::FireMouseLeave(RoutineWord value) {
  RoutineCall(GetEventRoutine(static_cast<int>(EventKind::kMouseLeave)), {value});
}

int SkinWindow::ExcludeElements(HDC dc) {
  WindowRecord* record = OwnRecord();
  if (!record) return 0;
  int count = 0;
  record->elements.ForEach([&](const ElementRecord& entry) {
    if (!entry.effective_visible) return;
    // Element rectangles are kept in units, and only effectively visible elements are excluded.
    // The count of excluded rectangles is returned.
    RECT rect = ToDevice(entry.rect, record->scale);  // a DC clips in device pixels
    ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    ++count;
  });
  return count;
}

int SkinWindow::ClipToElements(HDC dc) {
  WindowRecord* record = OwnRecord();
  if (!record) return 0;
  GdiRegion area(CreateRectRgn(0, 0, 0, 0));
  int count = 0;
  // Only top-level elements (parent 0) form the union, which is intersected with the current clip.
  // With no such element the region stays empty and nothing can be drawn.
  record->elements.ForEach([&](const ElementRecord& entry) {
    if (entry.parent != 0) return;
    area.Combine(GdiRegion::Rect(ToDevice(entry.rect, record->scale)), RGN_OR);
    ++count;
  });
  ExtSelectClipRgn(dc, area.get(), RGN_AND);
  return count;
}

int SkinWindow::AddDecorationOf(const ByteSet& picture, bool nine_slice, std::optional<int> x, std::optional<int> y,
                                std::optional<int> width, std::optional<int> height, int alpha, bool redraw) {
  SIZE client = UnitSize();
  // The RECT holds x, y, width and height, not right and bottom. Missing x and y give 0; missing
  // width and height give the client size in units.
  Decoration decoration{StateImage(), ByteSet(), RECT{x.value_or(0), y.value_or(0), width.value_or(client.cx),
                                                      height.value_or(client.cy)},
                        alpha, true};
  if (nine_slice) decoration.slices.Load(picture);
  else decoration.picture = picture;
  background_.decorations.push_back(std::move(decoration));
  if (redraw && window_) Redraw();
  // The result is the decoration's 1-based number, as SetDecoration expects.
  return static_cast<int>(background_.decorations.size());
}

int SkinWindow::AddDecoration(const ByteSet& picture, std::optional<int> x, std::optional<int> y,
                              std::optional<int> width, std::optional<int> height, int alpha, bool redraw) {
  return AddDecorationOf(picture, true, x, y, width, height, alpha, redraw);
}

int SkinWindow::AddDecorationImage(const ByteSet& picture, std::optional<int> x, std::optional<int> y,
                                   std::optional<int> width, std::optional<int> height, int alpha, bool redraw) {
  return AddDecorationOf(picture, false, x, y, width, height, alpha, redraw);
}

int SkinWindow::SetDecoration(int number, std::optional<int> x, std::optional<int> y, std::optional<int> width,
                              std::optional<int> height, bool redraw) {
  if (number < 1 || number > static_cast<int>(background_.decorations.size())) return 0;
  RECT& rect = background_.decorations[number - 1].rect;
  // As in AddDecorationOf, right and bottom hold width and height, so each absent value keeps its
  // stored one.
  rect = RECT{x.value_or(rect.left), y.value_or(rect.top), width.value_or(rect.right), height.value_or(rect.bottom)};
  if (redraw && window_) Redraw();
  return 1;
}

int SkinWindow::FreeAttachedSlot(HWND owner) {
  WindowRecord* record = WindowRegistry::Instance().Of(owner);
  if (!record) return 0;
  // Returns the first free slot's 1-based number, or 0 when every slot is busy or the owner has no
  // record.
  for (size_t i = 0; i < record->attached.size(); ++i)
    if (record->attached[i].free) return static_cast<int>(i) + 1;
  return 0;
}

// Without a composite, every point counts as opaque; a pixel value of exactly 0 counts as
// transparent.
int SkinWindow::IsTransparentAt(int x, int y) { return composite_ && composite_.PixelAt(x, y) == 0 ? 1 : 0; }

BufferPixel SkinWindow::PixelAt(int x, int y) {
  // An embedded window in a layered parent must compose first, or its composite may hold nothing
  // to read.
  if (EmbeddedInLayeredParent()) ComposeIntoCache(ComposeRequest{});  // its image lives in the parent's
  return composite_.PixelAt(x, y);
}

RECT SkinWindow::GetContentRect() {
  SIZE size = UnitSize();
  // The client area is inset by the frame width on every side, in units, given as left, top, right
  // and bottom.
  return RECT{frame_.width, frame_.width, size.cx - frame_.width, size.cy - frame_.width};
}

int SkinWindow::SetWindowCursor(int standard_cursor) {
  if (!window_) return 0;
  HCURSOR cursor = LoadCursor(nullptr, StandardCursorName(standard_cursor));
  if (!cursor) return 0;
  // The class cursor changes the cursor for every window of the class; SetCursor shows it at once,
  // without waiting for the mouse to move.
  SetClassLongPtrA(window_, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  SetCursor(cursor);
  return 1;  // shared system cursors are never destroyed
}

int SkinWindow::SetWindowCursor(const Text& file_name) {
  if (!window_) return 0;
  HCURSOR cursor = LoadCursorFromFileA(file_name.c_str());
  if (!cursor) return 0;
  SetClassLongPtrA(window_, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  SetCursor(cursor);
  // The old cursor is destroyed only after the class points at the new one, so the class never
  // names a destroyed cursor.
  if (cursor_) DestroyCursor(cursor_);
  cursor_ = cursor;  // owned: destroyed when replaced or released
  return 1;
}

int SkinWindow::TopMost(std::optional<int> on) {
  if (!window_) return 0;
  // Without an argument, this only reports the topmost state. An embedded window refuses to change
  // it and returns 0.
  if (!on) return (GetWindowLongPtrA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0;
  if (mode_.embedded) return 0;
  SetWindowPos(window_, *on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return *on ? 1 : 0;
}

// Without a width or height, the size of the primary monitor's work area is used. The rectangle
// again holds x, y, width and height.
void SkinWindow::SetMaximizeBounds(int x, int y, std::optional<int> width, std::optional<int> height) {
  RECT work = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  placement_.max_bounds_set = true;
  placement_.max_bounds = RECT{x, y, width.value_or(work.right - work.left), height.value_or(work.bottom - work.top)};
}

POINT SkinWindow::CursorOffset() const {
  POINT cursor = {};
  RECT rect = {};
  GetCursorPos(&cursor);
  if (window_) GetWindowRect(window_, &rect);
  // The offset is measured from the window's outer top-left corner, in device pixels. Without a
  // window, it is the cursor's screen position.
  return POINT{cursor.x - rect.left, cursor.y - rect.top};
}

// In units, like every position the window hands out.
int SkinWindow::MouseX() const { return ToUnits(CursorOffset().x, Scale()); }
int SkinWindow::MouseY() const { return ToUnits(CursorOffset().y, Scale()); }

void SkinWindow::SetFocusTo(int number, bool notify_old_only_if_focusable) {
  // The new number is stored before any message is sent, so handlers already see the new focus.
  // The old element is told first, only while it still exists and, when asked, only if it is
  // focusable.
  int old = Tracked().focused;
  Tracked().focused = number;
  WindowRecord* record = OwnRecord();
  ElementRecord* old_entry = record ? record->elements.Find(old) : nullptr;
  if (old > 0 && old_entry && (!notify_old_only_if_focusable || old_entry->focusable))
    SendElementMessage(old, window_, WM_KILLFOCUS, 0, 0);
  SendElementMessage(number, window_, WM_SETFOCUS, 1, 0);
  NotifyAccessibleFocus(window_, number);
}

int SkinWindow::SetFocusElement(int number) {
  WindowRecord* record = OwnRecord();
  if (!record) return 0;
  // Number 0 always succeeds and leaves the window holding the keys.
  if (number == 0) {
    DropFocus();
    return 1;
  }
  // A hidden or disabled element (or one under a disabled parent) cannot take the focus.
  if (!keyboard::CanHoldFocus(record->elements, number)) return 0;
  SetFocusTo(number, false);
  return 1;
}

void SkinWindow::DropFocus() {
  int focused = Tracked().focused;
  if (focused == 0) return;
  // The window keeps the keys, no element has the focus.
  Tracked().focused = 0;
  // The old element is told after the focus is cleared, so its handler already sees no element
  // focused.
  SendElementMessage(focused, window_, WM_KILLFOCUS, 0, 0);
  NotifyAccessibleFocus(window_, 0);
}

int SkinWindow::FocusNext() {
  // In Tab order (keyboard_navigation.cpp), which is creation order unless elements were
  // given tab-order keys.
  return MoveFocus(false) ? 1 : 0;
}

void SkinWindow::ScaleEmbeddedChildren(float scale) {
  // The system tells only the top-level window of a new scale; the skinned windows embedded
  // in it keep their place and size in units, so each moves and grows with it, before this
  // window composes them into its own picture.
  WindowRecord* record = OwnRecord();
  if (!record) return;
  // The list is copied because moving children may change the record's list.
  const std::vector<HWND> children = record->children;
  for (HWND child : children) {
    SkinWindow* embedded = FromHandle(child);
    if (!embedded || embedded == this) continue;
    float old_scale = embedded->Scale();
    RECT place = WindowRectInParent(child);
    SIZE size = embedded->UnitSize();
    // The position is converted to units at the child's old scale and back to device pixels at the
    // new one, so the child keeps its place and size in units.
    int left = ToUnits(place.left, old_scale), top = ToUnits(place.top, old_scale);
    RECT device = ToDevice(RECT{left, top, left + size.cx, top + size.cy}, scale);
    embedded->ApplyScale(scale, &device);
  }
}

void SkinWindow::ApplyScale(float scale, const RECT* suggested) {
  WindowRecord* record = OwnRecord();
  if (!record || scale <= 0.0f) return;
  // Taken before the record's scale changes, so the resize below keeps the same size in units.
  SIZE units = UnitSize();  // at the old scale
  record->scale = scale;
  // Nothing reaches the screen until every layer has the new scale: the resize below would
  // present the window at its new size with the elements' buffers still at the old scale.
  lifecycle_.rescaling = true;
  // A rectangle suggested by the caller is used as given; otherwise the window keeps its position
  // and only its size changes.
  if (suggested) {
    SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(window_, nullptr, 0, 0, ToDevice(units.cx, scale), ToDevice(units.cy, scale),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ScaleEmbeddedChildren(scale);
  // Every layer is painted again at the new scale: the background, each element's buffer
  // and the composite, whose old pixels have the old size.
  composite_ = Buffer();
  LayoutCaption();
  ApplyWindowRegion();
  RedrawLayers(kRepaintElements);
  lifecycle_.rescaling = false;
  // Presenting waits until the rescaling flag is cleared, so the first frame shown has every layer
  // at the new scale.
  ComposeAndPresent();  // the first frame at the new scale
  // The shadow is moved last, so it follows the window's new size and position.
  SyncShadow(window_, false, false);
}

SIZE SkinWindow::SizeAtScale(float scale) const {
  // The window's size follows from its units at every scale: scaling the device size from
  // one scale to the other rounds twice (125 % to 175 % made 617x503 of 618x502).
  SIZE units = UnitSize();
  return SIZE{ToDevice(units.cx, scale), ToDevice(units.cy, scale)};
}

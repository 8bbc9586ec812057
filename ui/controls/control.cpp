#include "ui/controls/control.h"

#include <algorithm>

#include "draw/brush.h"
#include "draw/font.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/display_scale.h"
#include "ui/core/glow_text.h"
#include "ui/core/keyboard_state.h"
#include "ui/window/accessibility.h"
#include "ui/window/skin_window.h"
#include "ui/core/window_registry.h"

namespace {

RoutineWord Word(WPARAM value) { return static_cast<RoutineWord>(value); }

bool SameSize(const RECT& a, const RECT& b) {
  return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

SIZE ClientSize(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

LPCSTR SystemCursorOf(int shape) {
  static const LPCSTR kShapes[] = {IDC_CROSS,     IDC_HELP,   IDC_IBEAM,    IDC_NO,     IDC_SIZEALL, IDC_SIZENESW,
                                   IDC_SIZENS,    IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW, IDC_WAIT,    IDC_HAND};
  if (shape >= 1 && shape <= 12) return kShapes[shape - 1];
  return IDC_APPSTARTING;
}

}  // namespace

Control::~Control() {
  // A control that goes while its host lives takes its entry, timers and class cursor with
  // it, so the host never calls a dead object. Nothing is sent from here.
  HWND host = GetHostWindow();
  const ElementRecord* entry = Entry();
  if (entry && entry->element == this) {
    if (animation_timer_) StopThreadTimer(animation_timer_);
    StopElementTimers(host, GetIndex());
    RestoreClassCursor();
    ReleaseElement(host, GetIndex());
  }
  ReleaseCursor();
}

// ---------------------------------------------------------------------------------------
// Creation and release

int Control::CreateElement(HWND host, const ElementOptions& options) {
  if (GetIndex() >= 1) return GetIndex();
  if (!ElementsOf(host)) return 0;
  int parent = FindElement(host, options.parent) ? options.parent : 0;
  RECT origin = parent ? FindElement(host, parent)->rect : RECT{};
  int host_x = origin.left + options.x, host_y = origin.top + options.y;

  SetHostWindow(host);
  ElementAttributes attributes;
  attributes.host_x = host_x;
  attributes.host_y = host_y;
  attributes.left = options.x;
  attributes.top = options.y;
  attributes.width = options.width;
  attributes.height = options.height;
  attributes.skin_word = options.skin && options.skin->IsLoaded() ? 1 : 0;
  attributes.skin = options.skin;
  attributes.visible = options.visible ? 1 : 0;
  attributes.disabled = options.disabled ? 1 : 0;
  attributes.extra_word1 = options.extra_word1;
  attributes.extra_word2 = options.extra_word2;
  SetAttributes(attributes);
  StoreText(options.text);
  SetBackground(options.back_colour, options.back_alpha);
  Marker(0);
  focusable_ = options.focusable;

  ElementRecord entry;
  entry.kind = options.kind;
  entry.parent = parent;
  entry.focusable = options.focusable;
  entry.rect = RECT{host_x, host_y, host_x + options.width, host_y + options.height};
  entry.inset_word = options.extra_word1;
  entry.corner_word = options.extra_word2;
  entry.element = this;
  entry.effective_visible = options.visible;
  entry.hidden_by_itself = !options.visible;
  entry.disabled = options.disabled;
  entry.routines = ElementRoutines{PaintRoutine(),     MessageRoutine(), TimerRoutine(), AnimationTimerRoutine(),
                                   ScrollRoutine(),    PreviewRoutine()};
  int index = RegisterElement(host, std::move(entry));
  if (index < 1) {
    ResetControl();  // nothing of a failed registration stays behind
    return 0;
  }
  SetIndex(index);
  SetParentIndex(parent);
  if (options.visible && parent) {
    const ElementRecord* parent_entry = FindElement(host, parent);
    if (!parent_entry || !parent_entry->effective_visible) {
      Entry()->effective_visible = false;
      SetVisibleFlag(0);
    }
  }
  if (parent) {
    SendElementMessage(parent, host, kMsgAddChild, index, 0);
    const ElementRecord* parent_entry = FindElement(host, parent);
    if (parent_entry && parent_entry->kind == kKindContainer) {
      RECT local = GetLocalRect();
      SendElementMessage(parent, host, kMsgChildMoved, index, reinterpret_cast<LPARAM>(&local));
    }
  }
  return index;
}

void Control::Destroy() {
  if (IsCreated()) SendElementMessage(GetIndex(), GetHostWindow(), WM_DESTROY, 0, 0);
}

void Control::ReleaseControl() {
  HWND host = GetHostWindow();
  int index = GetIndex();
  if (!host || index < 1) return;
  RestoreClassCursor();
  ReleaseCursor();
  RECT area = GetHostRect();
  int parent = GetParentIndex();
  if (parent) SendElementMessage(parent, host, kMsgRemoveChild, index, 0);
  // Each child's release edits this control's child list: walk a copy.
  for (int child : GetChildren()) SendElementMessage(child, host, WM_DESTROY, 0, 0);
  StopAnimation(0);  // every animation and its source buffer, without presenting
  animations_.clear();
  if (animation_timer_) StopThreadTimer(animation_timer_);
  animation_timer_ = 0;
  StopElementTimers(host, index);
  if (const ElementRecord* parent_entry = FindElement(host, parent); parent_entry && parent_entry->kind == kKindContainer)
    SendElementMessage(parent, host, kMsgChildRemoved, index, 0);
  bool was_shown = Entry() && Entry()->effective_visible;
  ReleaseElement(host, index);
  ResetControl();
  if (was_shown && IsWindowVisible(host)) PresentHostRect(host, area);
}

void Control::ResetControl() {
  animations_.clear();
  method_routines_.clear();
  animation_timer_ = 0;
  user_word_ = 0;
  font_ = FontSpec();
  back_colour_ = -1;
  back_alpha_ = 0;
  focusable_ = false;
  saved_class_cursor_ = nullptr;
  class_cursor_saved_ = false;
  ResetElement();
}

// ---------------------------------------------------------------------------------------
// The element protocol

LRESULT Control::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ElementRecord* entry = Entry()) {
    Routine preview = entry->routines.preview;
    if (RoutineCall(preview, {ToWord(window), static_cast<RoutineWord>(message), Word(wparam),
                              static_cast<RoutineWord>(lparam)}) == 1)
      return 0;
  }
  if (message == WM_DESTROY) OnDestroyed();
  return OnControlMessage(window, message, wparam, lparam);
}

LRESULT Control::OnElementMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      FireEvent(EventKind::kDestroy, {GetIndex()});
      ReleaseControl();
      return 1;
    case WM_MOVE:
      OnMoveMessage(wparam, lparam);
      return 1;
    case WM_SIZE:
      Paint(kPaintBufferOnly);
      return 1;
    case WM_SETFOCUS:
      OnSetFocus(window);
      return 1;
    case WM_KILLFOCUS:
      OnKillFocus();
      return 1;
    case WM_SHOWWINDOW: {
      const bool was_shown = ShownInTable();
      ApplyVisibility(wparam == 1, 1, LOWORD(lparam) == 1 ? 1 : 0, HIWORD(lparam) == 1 ? 1 : 0);
      // A hidden control has no buffer to fade into: its fades end here with their timer.
      if (!ShownInTable()) StopAnimation(0);
      AnnounceVisibility(was_shown);
      return 1;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
      Routine routine = GetEventRoutine(static_cast<int>(up ? EventKind::kKeyUp : EventKind::kKeyDown));
      if (!routine) return 1;
      return RoutineCall(routine, {GetIndex(), Word(wparam), ModifierKeys()});
    }
    case WM_MOUSEHOVER:
      if (cursor_) {
        if (!class_cursor_saved_) {  // a second hover must not save our own cursor
          saved_class_cursor_ = reinterpret_cast<HCURSOR>(SetClassLongPtrA(window, GCLP_HCURSOR, 0));
          class_cursor_saved_ = true;
        }
        SetCursor(cursor_);
      }
      FireEvent(EventKind::kMouseEnter, {GetIndex()});
      return 1;
    case WM_MOUSELEAVE:
      RestoreClassCursor();
      FireEvent(EventKind::kMouseLeave, {GetIndex()});
      return 1;
    case kMsgSetBackground:
      SetBackground(static_cast<int>(wparam), static_cast<int>(lparam));
      return 1;
    case kMsgGetBackColour:
      return back_colour_;
    case kMsgGetBackAlpha:
      return back_alpha_;
    case kMsgAddChild:
      if (wparam > 0) AddChild(static_cast<int>(wparam));
      return 1;
    case kMsgIsVisible:
      return GetVisibleFlag() ? 1 : 0;
    case kMsgGetHostRect:
      return reinterpret_cast<LRESULT>(SharedRect(GetHostRect()));
    case kMsgGetLocalRect:
      return reinterpret_cast<LRESULT>(SharedRect(GetLocalRect()));
    case kMsgRemoveChild:
      RemoveChild(static_cast<int>(wparam));
      return 1;
    case kMsgPresent:
      Present();
      return 1;
    case kMsgStopAnimations:
      StopAnimation();
      return 1;
  }
  return 1;
}

const RECT* Control::SharedRect(const RECT& rect) {
  // The answer to a rectangle query is the address of one process-wide copy, read by the
  // asker before the next query (one UI thread).
  static RECT shared;
  shared = rect;
  return &shared;
}

void Control::OnMoveMessage(WPARAM how, LPARAM lparam) {
  if (how == kMoveReported) {
    const ElementRecord* parent = FindElement(GetHostWindow(), GetParentIndex());
    if (parent && parent->kind == kKindContainer)
      SendElementMessage(GetParentIndex(), GetHostWindow(), kMsgChildMoved, GetIndex(), lparam);
    return;
  }
  std::optional<int> x, y, width, height;
  if (lparam) {
    const RECT& rect = *reinterpret_cast<const RECT*>(lparam);
    x = rect.left, y = rect.top, width = rect.right - rect.left, height = rect.bottom - rect.top;
  }
  SetBounds(x, y, width, height, how == kMoveAndPresent, how != kMoveFromParent && how != kMoveQuiet);
}

void Control::OnSetFocus(HWND window) {
  // The host keeps its own window procedure: default processing of every message still
  // reaches it (see the file comment). A hidden host is not given the keyboard: showing it
  // activates it, and activation gives it the focus; taking the focus while hidden would
  // activate a window nobody can see, away from the one the user works in.
  if (GetFocus() != window && IsWindowVisible(window)) SetFocus(window);
  FireEvent(EventKind::kFocus, {GetIndex()});
}

void Control::OnKillFocus() {
  FireEvent(EventKind::kBlur, {GetIndex()});
  if (const ElementRecord* entry = Entry(); entry && (entry->kind == 2 || entry->kind == kKindCheckBox))
    Paint(kPaintAndPresent);
}

void Control::FireEvent(EventKind kind, std::initializer_list<RoutineWord> args) {
  Routine routine = GetEventRoutine(static_cast<int>(kind));
  RoutineCall(routine, args);
}

// ---------------------------------------------------------------------------------------
// Geometry and visibility

ElementRecord* Control::Entry() const { return FindElement(GetHostWindow(), GetIndex()); }

RECT Control::LocalBounds() const {
  RECT rect = GetLocalRect();
  return RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
}

RECT Control::ParentOrigin() const {
  const ElementRecord* parent = FindElement(GetHostWindow(), GetParentIndex());
  return parent ? parent->rect : RECT{};
}

int Control::Left(std::optional<int> value) {
  if (!IsCreated()) return 0;
  if (value) SetBounds(value, std::nullopt);
  return GetLocalRect().left;
}

int Control::Top(std::optional<int> value) {
  if (!IsCreated()) return 0;
  if (value) SetBounds(std::nullopt, value);
  return GetLocalRect().top;
}

int Control::Width(std::optional<int> value) {
  if (!IsCreated()) return 0;
  if (value) SetBounds(std::nullopt, std::nullopt, value);
  RECT rect = GetLocalRect();
  return rect.right - rect.left;
}

int Control::Height(std::optional<int> value) {
  if (!IsCreated()) return 0;
  if (value) SetBounds(std::nullopt, std::nullopt, std::nullopt, value);
  RECT rect = GetLocalRect();
  return rect.bottom - rect.top;
}

void Control::SetBounds(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                        std::optional<int> height, std::optional<bool> present, std::optional<bool> repaint) {
  if (!IsCreated()) return;
  HWND host = GetHostWindow();
  RECT local = GetLocalRect(), old_area = GetHostRect();
  int left = x.value_or(local.left), top = y.value_or(local.top);
  int new_width = width.value_or(local.right - local.left), new_height = height.value_or(local.bottom - local.top);
  RECT origin = ParentOrigin();
  ElementAttributes attributes;
  attributes.host_x = origin.left + left;
  attributes.host_y = origin.top + top;
  attributes.left = left;
  attributes.top = top;
  attributes.width = new_width;
  attributes.height = new_height;
  SetAttributes(attributes);
  RECT area = GetHostRect();
  if (ElementRecord* entry = Entry()) entry->rect = area;
  if (!SameSize(area, old_area))
    SendElementMessage(GetIndex(), host, WM_SIZE, 0, MAKELPARAM(new_width, new_height));
  for (int child : GetChildren()) SendElementMessage(child, host, WM_MOVE, 0, 0);
  OnBoundsChanged();
  if (!GetVisibleFlag()) return;
  bool quiet = present && !*present && repaint && !*repaint;
  if (!quiet) Paint(kPaintBufferOnly);
  if (present && !*present) return;
  // The old place shows what lies under it again, the new one the control.
  RECT both;
  UnionRect(&both, &old_area, &area);
  PresentArea(both);
}

void Control::Move(std::optional<int> x, std::optional<int> y, std::optional<int> width, std::optional<int> height,
                   bool present) {
  SetBounds(x, y, width, height, present, true);
  RECT local = GetLocalRect();
  SendElementMessage(GetIndex(), GetHostWindow(), WM_MOVE, kMoveReported, reinterpret_cast<LPARAM>(&local));
}

int Control::Visible(std::optional<int> value) {
  if (!IsCreated()) return 0;
  if (!value) return GetVisibleFlag();
  return SetVisible(*value != 0);
}

int Control::SetVisible(bool visible, bool redraw) {
  if (!IsCreated()) return 0;
  HWND host = GetHostWindow();
  LPARAM word = redraw ? 1 : 0;
  WPARAM shown = visible ? 1 : 0;
  if (visible) {
    // Under a hidden ancestor the control stays hidden, but not by itself: it shows
    // again with that ancestor.
    int ancestor = GetParentIndex();
    for (int depth = 0; ancestor > 0 && depth < 64; ++depth) {
      const ElementRecord* entry = FindElement(host, ancestor);
      if (!entry) break;
      if (!entry->effective_visible) {
        if (ElementRecord* own = Entry()) own->hidden_by_itself = false;
        word |= kShowFromParent;
        shown = 0;
        break;
      }
      ancestor = entry->parent;
    }
  }
  SendElementMessage(GetIndex(), host, WM_SHOWWINDOW, shown, word);
  return GetVisibleFlag();
}

int Control::Disabled(std::optional<int> value) {
  if (!IsCreated()) return 0;
  if (!value) return GetDisabledFlag();
  SetDisabledFlag(*value != 0);
  if (ElementRecord* entry = Entry()) entry->disabled = *value != 0;
  Paint(kPaintAndPresent);
  NotifyAccessibleChange(GetHostWindow(), GetIndex(), EVENT_OBJECT_STATECHANGE);
  if (*value) FocusMayHaveGone(GetHostWindow(), GetIndex());  // a disabled element never keeps the focus
  return GetDisabledFlag();
}

int Control::HasFocus() const {
  const ElementTable* table = ElementsOf(GetHostWindow());
  return table && GetIndex() > 0 && table->tracked.focused == GetIndex() ? 1 : 0;
}

bool Control::ShownInTable() const {
  const ElementRecord* entry = Entry();
  return entry && entry->effective_visible && GetVisibleFlag();
}

bool Control::HostShown() const {
  HWND host = GetHostWindow();
  return host && IsWindowVisible(host);
}

// ---------------------------------------------------------------------------------------
// Appearance

Text DrawableFamily(const Text& family) {
  // A family GDI+ cannot make falls back to "微软雅黑", then "宋体". The drawing layer
  // itself makes no font for a missing face; this is the one place that substitutes.
  FontFamily found;
  if (found.CreateFontFamilyFromName(family)) return family;
  FontFamily fallback;
  return fallback.CreateFontFamilyFromName("微软雅黑") ? "微软雅黑" : "宋体";
}

void Control::SetFont(const FontSpec& font) {
  font_ = font;
  font_.family = DrawableFamily(font.family);
}

int Control::SetBackground(std::optional<int> colour, std::optional<int> alpha) {
  if (colour) back_colour_ = *colour;
  if (alpha) back_alpha_ = *alpha;
  return back_alpha_;
}

void Control::AnnounceVisibility(bool was_shown) {
  // A reader hears a control appear or go on a page that is on the screen (the progress
  // bar, "退出"); a window that shows or hides takes its elements with it unannounced.
  const bool shown = ShownInTable();
  if (shown == was_shown || !HostShown()) return;
  NotifyAccessibleChange(GetHostWindow(), GetIndex(), shown ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE);
}

void Control::SetCaption(const Text& text, bool redraw) {
  const bool renamed = IsCreated() && GetText().value_or(Text()) != text;
  StoreText(text);
  if (renamed) NotifyAccessibleChange(GetHostWindow(), GetIndex(), EVENT_OBJECT_NAMECHANGE);
  if (!redraw || !IsCreated()) return;
  StopAnimation();
  Paint(kPaintAndPresent);
}

void Control::ReleaseCursor() {
  // Only a cursor loaded from a file is ours; system cursors are shared.
  if (cursor_ && cursor_from_file_) DestroyCursor(cursor_);
  cursor_ = nullptr;
  cursor_from_file_ = false;
}

void Control::RestoreClassCursor() {
  if (!class_cursor_saved_) return;
  if (HWND host = GetHostWindow())
    SetClassLongPtrA(host, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(saved_class_cursor_));
  saved_class_cursor_ = nullptr;
  class_cursor_saved_ = false;
}

int Control::SetCursorShape(int shape, const Text& file) {
  HCURSOR cursor = nullptr;
  bool from_file = !file.empty();
  if (from_file) {
    WideText name = TextToWide(file);
    cursor = LoadCursorFromFileW(name.c_str());
  } else {
    cursor = LoadCursorA(nullptr, SystemCursorOf(shape));
  }
  if (!cursor) return 0;
  ReleaseCursor();
  cursor_ = cursor;
  cursor_from_file_ = from_file;
  return 1;
}

// ---------------------------------------------------------------------------------------
// Painting

Buffer* Control::AcquireBuffer(bool erase) {
  ElementRecord* entry = Entry();
  if (!entry) return nullptr;
  RECT bounds = LocalBounds();
  // Sized in units, with pixels at the host's scale; the canvas on it draws in units.
  entry->buffer.RenewForUnits(bounds.right, bounds.bottom, ScaleOf(GetHostWindow()));  // the old face goes
  if (GetVisibleFlag() && entry->effective_visible && entry->buffer) return &entry->buffer;
  entry->buffer = Buffer();
  if (erase) Present();
  return nullptr;
}

Buffer Control::CreateFaceBuffer() const {
  RECT bounds = LocalBounds();
  return Buffer::ForUnits(bounds.right, bounds.bottom, ScaleOf(GetHostWindow()));
}

void Control::Present() { PresentArea(GetHostRect()); }

void Control::PresentArea(const RECT& area) {
  if (IsCreated()) PresentHostRect(GetHostWindow(), area);
}

void DrawControlText(Graphics& graphics, const Text& text, const FontSpec& font, const RectF& layout,
                     const StringFormat& format, std::optional<COLORREF> colour, std::optional<int> style) {
  if (text.empty()) return;
  COLORREF text_colour = colour.value_or(font.colour);
  int text_style = style.value_or(font.style);
  if (font.glow) {
    DrawGlowText(graphics, text, layout, text_colour, font.glow_colour, font.glow_size, font.family, font.size,
                 text_style, &format);
    return;
  }
  Font gdi_font;
  SolidBrush brush;
  if (!gdi_font.CreateFromFamilyName(font.family, static_cast<float>(font.size), text_style)) return;
  if (!brush.CreateSolidFill(ColorToArgb(text_colour, 254))) return;
  graphics.DrawString(text, gdi_font, brush, layout, &format);
}

// ---------------------------------------------------------------------------------------
// Animations

int Control::StartAnimation(Buffer source, const AnimationOptions& options) {
  StopAnimation(options.key);
  RECT bounds = LocalBounds();
  AnimationEntry entry;
  entry.key = options.key;
  entry.source = std::move(source);
  entry.alpha = options.start_alpha;
  entry.corner = options.corner;
  entry.offset_x = options.offset_x;
  entry.offset_y = options.offset_y;
  entry.width = options.width.value_or(bounds.right);
  entry.height = options.height.value_or(bounds.bottom);
  entry.host_size = ClientSize(GetHostWindow());
  // A hidden control starts no fade: nothing would step it to its end.
  if (!IsCreated() || !entry.source || !ShownInTable()) return 0;  // the source goes with the entry
  auto reuse = std::find_if(animations_.begin(), animations_.end(), [](const AnimationEntry& a) { return a.finished; });
  std::size_t index = reuse - animations_.begin();
  if (reuse != animations_.end()) *reuse = std::move(entry);
  else animations_.push_back(std::move(entry));
  AnimationStep(index);
  Present();
  if (!animation_timer_) animation_timer_ = StartThreadTimer(options.interval, AnimationTimerRoutine(), GetHostWindow(), GetIndex());
  return 1;
}

int Control::AnimationStep(std::size_t index) {
  if (index >= animations_.size() || animations_[index].finished) return 0;
  AnimationEntry& entry = animations_[index];
  ElementRecord* element = Entry();
  if (!element || !element->buffer) {
    // Without a buffer (the control was hidden) the fade has nothing to draw into: it ends
    // now, so the timer stops instead of ticking until the control shows again.
    entry.finished = true;
    entry.source = Buffer();
    return 0;
  }
  SIZE host_size = ClientSize(GetHostWindow());
  if (host_size.cx != entry.host_size.cx || host_size.cy != entry.host_size.cy) {
    // The host changed size under the animation: its frames no longer fit.
    StopAnimation(0);
    Paint(kPaintAndPresent);
    return 0;
  }
  HDC target = element->buffer.dc();
  // The entry is in units; the buffers hold device pixels at the host's scale.
  const float scale = element->buffer.scale();
  const RECT place = ToDevice(
      RECT{entry.offset_x, entry.offset_y, entry.offset_x + entry.width, entry.offset_y + entry.height}, scale);
  const int width = place.right - place.left, height = place.bottom - place.top;
  GdiRegion clip;
  if (entry.corner >= 1) {
    int corner = ToDevice(entry.corner, scale);
    clip = GdiRegion::RoundRect(0, 0, ToDevice(entry.width, scale) + 1, ToDevice(entry.height, scale) + 1, corner);
    SelectClipRgn(target, clip.get());
  }
  if (entry.alpha > 200) entry.alpha = 255;
  if (entry.alpha >= 255) {
    entry.finished = true;
    // The last frame replaces the face outright: the old face must not show through.
    element->buffer.Fill(place, 0);
    BlendPixels(target, place.left, place.top, width, height, entry.source.dc(), 0, 0, 255);
    entry.source = Buffer();
  } else {
    BlendPixels(target, place.left, place.top, width, height, entry.source.dc(), 0, 0, entry.alpha);
    entry.alpha += 25;
  }
  SelectClipRgn(target, nullptr);
  return 1;
}

void Control::StopAnimation(std::optional<int> key) {
  if (key && *key != 0) {
    animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                     [&](const AnimationEntry& a) { return a.key == *key; }),
                      animations_.end());
    return;
  }
  if (animation_timer_) StopThreadTimer(animation_timer_);
  animation_timer_ = 0;
  animations_.clear();
  if (!key) Present();  // key 0: stop quietly (a release, a reset)
}

void Control::OnAnimationTimer(HWND, UINT, UINT_PTR, DWORD) {
  for (std::size_t index = 0; index < animations_.size(); ++index) AnimationStep(index);
  bool all_finished = std::all_of(animations_.begin(), animations_.end(), [](const AnimationEntry& a) { return a.finished; });
  if (all_finished) {
    if (animation_timer_) StopThreadTimer(animation_timer_);
    animation_timer_ = 0;
    animations_.clear();
  }
  Present();
}

// ---------------------------------------------------------------------------------------
// Timers and routines

UINT_PTR Control::StartTimer(UINT milliseconds) {
  if (!ElementsOf(GetHostWindow())) return 0;
  return StartThreadTimer(milliseconds, TimerRoutine(), GetHostWindow(), GetIndex());
}

void Control::StopTimer(UINT_PTR& id) {
  if (id) StopThreadTimer(id);
  id = 0;
}

Routine Control::MethodRoutine(ControlMethod method) {
  for (const auto& [cached, routine] : method_routines_)
    if (cached == method) return routine;
  Routine routine;
  switch (method) {
    case ControlMethod::kRedraw:
      routine = [this](RoutineArgs) { return Redraw(), 1; };
      break;
    case ControlMethod::kShow:
      routine = [this](RoutineArgs) { return SetVisible(true); };
      break;
    case ControlMethod::kHide:
      routine = [this](RoutineArgs) { return SetVisible(false); };
      break;
    case ControlMethod::kEnable:
      routine = [this](RoutineArgs) { return Disabled(0); };
      break;
    case ControlMethod::kDisable:
      routine = [this](RoutineArgs) { return Disabled(1); };
      break;
    case ControlMethod::kStopAnimations:
      routine = [this](RoutineArgs) { return StopAnimation(), 1; };
      break;
  }
  method_routines_.emplace_back(method, routine);
  return routine;
}

// ---------------------------------------------------------------------------------------
// Label

int Label::Create(HWND host, const Options& options) {
  if (IsCreated()) return GetIndex();
  if (!ElementsOf(host)) return 0;
  alignment_ = options.alignment;
  top_left_ = options.top_left;
  ellipsis_ = options.ellipsis;
  ElementOptions element = ElementAt(options);
  element.text = options.text;
  element.back_colour = options.back_colour;
  element.back_alpha = options.back_alpha;
  int index = CreateElement(host, element);
  if (index) Paint(kPaintAndPresent);
  return index;
}

void Label::OnDestroyed() {
  alignment_ = 0;
  top_left_ = ellipsis_ = false;
  text_scroll_ = 0;
}

// An ellipsis label shows whole lines only, the last one trimmed with the ellipsis. The
// line-limit flag that asks GDI+ for this cuts the top of the line under some GDI+ versions
// (Wine's), and without it they draw the cut-off next line too. So the label lays out what
// it shows itself: a label one line high draws that line without wrapping (trimmed at its
// width), a taller one draws into a rectangle of the whole lines that fit, placed as the
// alignment asks. A deliberate departure from the plain trimming format: the same look.
void Label::FitEllipsisLayout(Graphics& graphics, StringFormat& format, RectF& layout) const {
  format.SetStringFormatTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
  Font font;
  const FontSpec& spec = GetFont();
  float line = 0;
  if (font.CreateFromFamilyName(spec.family, static_cast<float>(spec.size), spec.style)) line = font.GetFontHeight(graphics);
  if (line <= 0) return;
  const int lines = std::max(1, static_cast<int>(layout.height / line));
  if (lines == 1) {
    format.SetStringFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    return;
  }
  const float height = lines * line;
  if (!top_left_) layout.y += (layout.height - height) / 2;
  layout.height = height;
  format.SetStringFormatLineAlign(Gdiplus::StringAlignmentNear);
}

void Label::ScrollText(int pixels) {
  text_scroll_ = std::max(pixels, 0);
  if (IsCreated()) Paint(kPaintAndPresent);
}

void Label::Paint(int reason) {
  if (reason != kPaintBufferOnly && reason != kPaintAndPresent) return;
  Buffer* buffer = AcquireBuffer(reason != 0);
  if (!buffer) return;
  RECT bounds = LocalBounds();
  {
    BufferCanvas canvas(*buffer);
    if (!canvas.ready()) return;
    Graphics& graphics = canvas.graphics();
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    if (BackColour() >= 0 && BackAlpha() >= 1) {
      SolidBrush back;
      if (back.CreateSolidFill(ColorToArgb(BackColour(), BackAlpha())))
        graphics.FillRectangleI(back, 0, 0, bounds.right, bounds.bottom);
    }
    // A scrolled text starts above the label; the lines it shows are those that fall in it.
    const float scroll = static_cast<float>(text_scroll_);
    RectF layout{0, -scroll, static_cast<float>(bounds.right), static_cast<float>(bounds.bottom) + scroll};
    StringFormat format;
    format.CreateStringFormat(0);
    if (top_left_) {
      format.SetStringFormatAlign(Gdiplus::StringAlignmentNear);
      format.SetStringFormatLineAlign(Gdiplus::StringAlignmentNear);
    } else {
      format.SetStringFormatAlign(static_cast<Gdiplus::StringAlignment>(std::clamp(alignment_, 0, 2)));
      format.SetStringFormatLineAlign(Gdiplus::StringAlignmentCenter);
    }
    if (ellipsis_) FitEllipsisLayout(graphics, format, layout);
    DrawControlText(graphics, Caption(), GetFont(), layout, format);
  }
  if (reason == kPaintAndPresent) Present();
}

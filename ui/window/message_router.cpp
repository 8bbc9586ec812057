// The skinned window's message handler: hit testing, hover, press, capture, focus,
// keyboard forwarding, dragging and resizing, system commands and the private messages.
// It never draws itself: painting goes through the background painter, composition and
// presentation. Element numbers from messages are checked before use.
#include <windowsx.h>

#include "ui/core/display_scale.h"
#include "ui/core/keyboard_state.h"
#include "ui/core/window_title.h"
#include "ui/window/accessibility.h"
#include "ui/window/skin_window.h"
#include "ui/window/shadow_window.h"
#include "ui/window/window_effects.h"

struct ResizeZone {
  LPCSTR cursor;
  WPARAM command;
};

namespace {

constexpr UINT kDpiChangedMessage = 0x02E0;  // WM_DPICHANGED, missing from older headers
constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;  // WM_GETDPISCALEDSIZE

int PointX(LPARAM lparam) { return static_cast<short>(LOWORD(lparam)); }
int PointY(LPARAM lparam) { return static_cast<short>(HIWORD(lparam)); }

RoutineWord Word(WPARAM value) { return static_cast<RoutineWord>(value); }

// The resize zone under (x, y), first match wins; nullptr outside every zone.
const ResizeZone* ZoneAt(int x, int y, int width, int height, int thickness) {
  static const ResizeZone kLeft{IDC_SIZEWE, SC_SIZE + 1}, kRight{IDC_SIZEWE, SC_SIZE + 2},
      kTop{IDC_SIZENS, SC_SIZE + 3}, kBottom{IDC_SIZENS, SC_SIZE + 6}, kTopLeft{IDC_SIZENWSE, SC_SIZE + 4},
      kTopRight{IDC_SIZENESW, SC_SIZE + 5}, kBottomLeft{IDC_SIZENESW, SC_SIZE + 7},
      kBottomRight{IDC_SIZENWSE, SC_SIZE + 8};
  bool middle_rows = y >= 11 && y < height - 10, middle_columns = x >= 11 && x < width - 10;
  if (x <= thickness && middle_rows) return &kLeft;
  if (x >= width - thickness && middle_rows) return &kRight;
  if (middle_columns && y <= thickness) return &kTop;
  if (middle_columns && y >= height - thickness - 2) return &kBottom;
  if (x <= 10 && y <= 10) return &kTopLeft;
  if (x >= width - 10 && y <= 10) return &kTopRight;
  if (x <= 10 && y >= height - 10) return &kBottomLeft;
  if (x >= width - 10 && y >= height - 10) return &kBottomRight;
  return nullptr;
}

// The messages an effect's frames cause by moving and sizing the window.
bool IsEffectGeometryMessage(UINT message) {
  return message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED || message == WM_MOVE ||
         message == WM_SIZE;
}

// How often a window looks for the pointer after it left (OnPointerWatch).
constexpr UINT kPointerWatchMs = 100;

// True when the pointer is over `window` now and the window takes input; `client` gets
// its client coordinates.
bool PointerIsOver(HWND window, POINT* client) {
  POINT cursor = {};
  if (!IsWindowVisible(window) || !IsWindowEnabled(window) || !GetCursorPos(&cursor) ||
      WindowFromPoint(cursor) != window)
    return false;
  *client = cursor;
  return ScreenToClient(window, client) != FALSE;
}

}  // namespace

std::vector<UINT>& ForwardedMessages() {
  static auto* messages = new std::vector<UINT>;  // never destroyed, like the registry
  return *messages;
}

LRESULT SkinWindow::DefaultProcessing(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  OnAccelerator(window, message, wparam, lparam);
  if (!class_name_.empty() || !previous_proc_) return DefWindowProcA(window, message, wparam, lparam);
  return CallWindowProcA(previous_proc_, window, message, wparam, lparam);
}

void SkinWindow::OnAccelerator(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const std::vector<UINT>& forwarded = ForwardedMessages();
  if (std::find(forwarded.begin(), forwarded.end(), message) == forwarded.end()) return;
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return;
  SendElementMessage(record->elements.tracked.captured ? record->elements.tracked.captured : Tracked().focused, window, message, wparam, lparam);
}

int SkinWindow::ElementAt(int x, int y) {
  const float scale = Scale();
  return ElementAtDevice(POINT{ToDevice(x, scale), ToDevice(y, scale)});
}

int SkinWindow::ElementAtDevice(POINT device) {
  WindowRecord* record = WindowRegistry::Instance().Of(window_);
  if (!record) return 0;
  const float scale = Scale();
  const int x = ToUnits(device.x, scale), y = ToUnits(device.y, scale);
  SIZE size = UnitSize();  // the frame and the corners are in units
  int f = frame_.width;
  if (mode_.resizable && f > 0 && y >= size.cy - 6 && (x >= size.cx - 6 || x <= 6)) return 0;
  Tracked().hot = 0;
  if (!(f + 1 < x && x < size.cx - f - 1 && f + 1 < y && y < size.cy - f - 1)) return 0;
  // Elements are found in the device pixels they are drawn in: rounding the point to units
  // instead moved the edges by a pixel at 125 %, 150 % and 175 %.
  auto inside = [device, scale](const RECT& r) { return DeviceRectHolds(r, device, scale); };
  for (int number = record->elements.Count(); number >= 1; --number) {
    const ElementRecord* entry = record->elements.Find(number);
    if (!entry || !entry->effective_visible || entry->disabled || !inside(entry->rect)) continue;
    if (entry->parent > 0) {
      const ElementRecord* parent = record->elements.Find(entry->parent);
      if (!parent || parent->disabled || !inside(parent->rect)) continue;
    }
    Tracked().hot = number;
    return number;
  }
  return 0;
}

void SkinWindow::RouteMouseMove(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return;
  if (record->elements.tracked.captured > 0) {
    SendElementMessage(record->elements.tracked.captured, window, message, wparam, lparam);
    return;
  }
  int hot = Tracked().hot;
  const ElementRecord* entry = record->elements.Find(hot);
  if (entry && entry->effective_visible) SendElementMessage(hot, window, message, wparam, lparam);
  NotifyHotChange(window, lparam);
}

void SkinWindow::NotifyHotChange(HWND window, LPARAM lparam) {
  int hot = Tracked().hot;
  if (hot == Tracked().previous_hot) return;
  int previous = Tracked().previous_hot;
  Tracked().previous_hot = hot;  // remembered first: the element routines below may move the mouse again
  if (previous > 0) SendElementMessage(previous, window, WM_MOUSELEAVE, 0, 0);
  if (hot > 0) SendElementMessage(hot, window, WM_MOUSEHOVER, 0, lparam);
}

void SkinWindow::ArmTracking(HWND window) {
  if (pointer_.tracking_armed) return;
  TRACKMOUSEEVENT track = {sizeof(track), TME_HOVER | TME_LEAVE, window, 1};
  TrackMouseEvent(&track);
}

void SkinWindow::TakePointerAt(HWND window, LPARAM lparam) {
  // A button message is not always preceded by a move to its point: a leave may have
  // cleared the hot element while the pointer came back, a window may appear under a
  // resting pointer, and touch, pen, remote and automated input press without moving.
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record || record->elements.tracked.captured > 0) return;
  ArmTracking(window);
  ElementAtDevice(pointer_.device_point);
  NotifyHotChange(window, lparam);
}

void SkinWindow::OnMouseMove(HWND window, WPARAM wparam, LPARAM lparam) {
  pointer_.leave_rechecked = false;
  KillTimer(window, kPointerWatchTimerId);  // the pointer is back
  if (pointer_.caption_drag_started) return DragTo(window, lparam);
  ArmTracking(window);
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  bool captured = record && record->elements.tracked.captured > 0;
  if (!captured) {
    ElementAtDevice(pointer_.device_point);
    UpdateBorderCursor(window, lparam);
  }
  RouteMouseMove(window, WM_MOUSEMOVE, wparam, lparam);
  record = WindowRegistry::Instance().Of(window);
  if (record && record->elements.tracked.captured == 0 && pointer_.press_may_drag && (wparam & MK_LBUTTON)) {
    pointer_.press_may_drag = false;
    BeginDragOrResize(window, lparam);
  }
}

void SkinWindow::OnMouseLeave(HWND window, LPARAM lparam) {
  pointer_.tracking_armed = false;
  // A press that may drag holds the capture: the pointer may run ahead of the window.
  if (!pointer_.holds_capture) pointer_.press_may_drag = false;
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  bool captured = record && record->elements.tracked.captured > 0;
  POINT inside = {};
  if (!pointer_.leave_rechecked && PointerIsOver(window, &inside)) {
    // A leave that arrives after the pointer came back (it left and returned between two
    // checks of the tracking) is stale: the pointer is here, so the tracking is armed
    // again and the element under it stays hot. Only one leave in a row is questioned,
    // so a system that keeps reporting a leave is believed the second time.
    pointer_.leave_rechecked = true;
    ArmTracking(window);
    if (!captured) {
      LPARAM point = PointInUnits(MAKELPARAM(inside.x, inside.y));
      ElementAtDevice(pointer_.device_point);
      NotifyHotChange(window, point);
    }
    return;
  }
  if (captured) SendElementMessage(record->elements.tracked.captured, window, WM_MOUSELEAVE, 0, 0);
  FireMouseLeave(ToWord(window));
  Tracked().hot = 0;
  RouteMouseMove(window, WM_MOUSEMOVE, 0, lparam);
  // A pointer that comes back to the very point where it was last seen moves nothing as
  // far as the system is concerned (Wine reports no move then): the window looks for it.
  SetTimer(window, kPointerWatchTimerId, kPointerWatchMs, nullptr);
}

void SkinWindow::OnPointerWatch(HWND window) {
  POINT inside = {};
  if (!PointerIsOver(window, &inside)) return;
  KillTimer(window, kPointerWatchTimerId);
  OnMouseMove(window, 0, PointInUnits(MAKELPARAM(inside.x, inside.y)));  // no button: a return never drags
}

int SkinWindow::ReleaseTarget(int pressed, bool on_window) const {
  if (on_window) return 0;
  return pressed > 0 ? pressed : Tracked().hot;
}

void SkinWindow::RememberPress(UINT message, int element) {
  bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
  (right ? Tracked().right_pressed : Tracked().left_pressed) = element;
  (right ? pointer_.right_on_window : pointer_.left_on_window) = element == 0;
}

LRESULT SkinWindow::RouteMouseMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return 0;
  return SendElementMessage(record->elements.tracked.captured > 0 ? record->elements.tracked.captured : Tracked().hot, window, message, wparam, lparam);
}

LRESULT SkinWindow::OnLeftDown(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return 1;
  RoutineWord args[] = {0, PointX(lparam), PointY(lparam), ModifierKeys()};
  if (int captured = record->elements.tracked.captured; captured > 0) {
    ElementRecord* entry = record->elements.Find(captured);
    Routine routine = entry && entry->element ? entry->element->GetEventRoutine(0) : Routine();
    if (!routine) return SendElementMessage(captured, window, message, wparam, lparam);
    args[0] = captured;
    if (!RoutineCall(routine, args, 4)) return 0;
    return SendElementMessage(captured, window, message, wparam, lparam);
  }
  TakePointerAt(window, lparam);
  if (!(record = WindowRegistry::Instance().Of(window))) return 1;  // an enter routine may release it
  Routine routine;
  int hot = Tracked().hot;
  RememberPress(message, record->elements.Find(hot) ? hot : 0);
  if (ElementRecord* entry = record->elements.Find(hot)) {
    routine = entry->element ? entry->element->GetEventRoutine(0) : Routine();
    bool focusable = entry->focusable;
    if (focusable) SetFocus(window);
    if (focusable && hot != Tracked().focused) SetFocusTo(hot, true);
    pointer_.press_may_drag = !focusable;
    if (pointer_.press_may_drag) BeginPressThatMayDrag(window, lparam);
    if (SendElementMessage(hot, window, message, wparam, lparam) == 0) return 0;
    args[0] = hot;
  } else {
    routine = GetEventRoutine(static_cast<int>(EventKind::kLeftDown));
    pointer_.press_may_drag = true;
    BeginPressThatMayDrag(window, lparam);
    args[0] = ToWord(window);
  }
  if (!routine) return 1;
  return RoutineCall(routine, args, 4) != 0;
}

LRESULT SkinWindow::OnLeftUp(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return 1;
  auto element_routine = [&record](int number, EventKind kind) {
    ElementRecord* entry = record->elements.Find(number);
    return entry && entry->element ? entry->element->GetEventRoutine(static_cast<int>(kind)) : Routine();
  };
  int pressed = record->elements.tracked.left_pressed;
  bool on_window = pointer_.left_on_window;
  record->elements.tracked.left_pressed = 0;
  pointer_.left_on_window = false;
  if (int captured = record->elements.tracked.captured; captured > 0) {
    Routine click = element_routine(captured, EventKind::kClick);
    LRESULT result = SendElementMessage(captured, window, message, wparam, lparam);
    if (!click) return result;
    RoutineCall(click, {captured});
    return 1;
  }
  TakePointerAt(window, lparam);
  if (!(record = WindowRegistry::Instance().Of(window))) return 1;
  RoutineWord args[] = {0, PointX(lparam), PointY(lparam), ModifierKeys()};
  Routine routine;
  int hot = Tracked().hot;
  // The release goes where the press went. It is a click only where it was pressed: a
  // press that moved off its element (or off the background) before the release clicks
  // nothing.
  int target = ReleaseTarget(pressed, on_window);
  if (record->elements.Find(target)) {
    routine = element_routine(target, EventKind::kLeftUp);
    Routine click = element_routine(target, EventKind::kClick);
    if (SendElementMessage(target, window, message, wparam, lparam) == 0) return 0;
    if (target == hot && target == Tracked().focused && !routine) {
      SendElementMessage(target, window, kMsgBeforeClick, wparam, lparam);
      if (click) {
        RoutineCall(click, {target});
        return 1;
      }
    }
    args[0] = target;
  } else {
    routine = GetEventRoutine(static_cast<int>(EventKind::kLeftUp));
    if (!routine && Tracked().focused == 0 && hot == 0) {
      if (Routine click = GetEventRoutine(static_cast<int>(EventKind::kClick))) {
        RoutineCall(click, {ToWord(window)});
        return 1;
      }
    }
    args[0] = ToWord(window);
  }
  if (!routine) return 1;
  return RoutineCall(routine, args, 4);
}

LRESULT SkinWindow::OnButtonMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, EventKind kind) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return 1;
  TakePointerAt(window, lparam);
  if (!(record = WindowRegistry::Instance().Of(window))) return 1;
  RoutineWord args[] = {ToWord(window), PointX(lparam), PointY(lparam), ModifierKeys()};
  Routine routine = GetEventRoutine(static_cast<int>(kind));
  int target = Tracked().hot;
  if (message == WM_RBUTTONUP) {
    target = ReleaseTarget(record->elements.tracked.right_pressed, pointer_.right_on_window);
    record->elements.tracked.right_pressed = 0;
    pointer_.right_on_window = false;
  } else {
    RememberPress(message, record->elements.Find(target) ? target : 0);  // a double click is a press too
  }
  if (ElementRecord* entry = record->elements.Find(target)) {
    routine = entry->element ? entry->element->GetEventRoutine(static_cast<int>(kind)) : Routine();
    if (SendElementMessage(target, window, message, wparam, lparam) == 0) return 0;
    args[0] = target;
  }
  if (!routine) return 1;
  return RoutineCall(routine, args, 4) != 0;
}

LRESULT SkinWindow::OnLeftDoubleClick(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return OnButtonMessage(window, message, wparam, lparam, EventKind::kDoubleClick);
}
LRESULT SkinWindow::OnRightDown(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return OnButtonMessage(window, message, wparam, lparam, EventKind::kRightDown);
}
LRESULT SkinWindow::OnRightUp(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return OnButtonMessage(window, message, wparam, lparam, EventKind::kRightUp);
}
LRESULT SkinWindow::OnRightDoubleClick(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return OnButtonMessage(window, message, wparam, lparam, EventKind::kRightDoubleClick);
}

void SkinWindow::NotifyResized(HWND window, WPARAM wparam, LPARAM lparam) {
  // The routine and the elements get the new client size in units.
  float scale = Scale();
  lparam = MAKELPARAM(static_cast<WORD>(SizeToUnits(PointX(lparam), scale)),
                      static_cast<WORD>(SizeToUnits(PointY(lparam), scale)));
  RoutineCall(GetEventRoutine(static_cast<int>(EventKind::kResize)),
              {ToWord(window), PointX(lparam), PointY(lparam)});
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  for (int number = 1; record && number <= record->elements.Count(); ++number) {
    SendElementMessage(number, window, kMsgHostResized, wparam, lparam);
    record = WindowRegistry::Instance().Of(window);  // the element may have changed the table
  }
}

void SkinWindow::NotifyMoved(HWND window, WPARAM, LPARAM lparam) {
  RoutineCall(GetEventRoutine(static_cast<int>(EventKind::kMove)), {ToWord(window), PointX(lparam), PointY(lparam)});
}

void SkinWindow::BeginDragOrResize(HWND window, LPARAM lparam) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  const ElementRecord* hot = record ? record->elements.Find(Tracked().hot) : nullptr;
  bool on_label = hot && !hot->focusable;
  if (placement_.maximized) return;
  if (mode_.draggable && (on_label || (!hot && !mode_.resizable))) return StartDrag(window, lparam);
  if (!mode_.resizable) return;
  if (const ResizeZone* zone = ResizeZoneAt(window, lparam)) {
    SetCursor(LoadCursor(nullptr, zone->cursor));
    SendMessageA(window, WM_SYSCOMMAND, zone->command, 0);
    return;
  }
  if (mode_.draggable && (!hot || on_label)) StartDrag(window, lparam);
}

// The window drags itself instead of handing the drag to the system's move loop: that
// loop starts from the first motion message, not from the press, so the window lagged the
// pointer by the first step, and a first step that already left the window never reached
// it. From the press on, the window keeps the pressed point under the pointer.
void SkinWindow::BeginPressThatMayDrag(HWND window, LPARAM) {
  POINT point = pointer_.device_point;
  RECT rect = {};
  ClientToScreen(window, &point);
  GetWindowRect(window, &rect);
  pointer_.press_offset = POINT{point.x - rect.left, point.y - rect.top};
  if (!(mode_.draggable || mode_.resizable) || placement_.maximized || GetCapture() == window) return;
  SetCapture(window);  // the moves that follow reach the window wherever the pointer goes
  pointer_.holds_capture = GetCapture() == window;
}

void SkinWindow::StartDrag(HWND window, LPARAM lparam) {
  pointer_.caption_drag_started = true;
  DragTo(window, lparam);
}

void SkinWindow::DragTo(HWND window, LPARAM) {
  POINT origin = pointer_.device_point;
  ClientToScreen(window, &origin);
  origin.x -= pointer_.press_offset.x;
  origin.y -= pointer_.press_offset.y;
  if (HWND parent = GetParent(window); parent && (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
    ScreenToClient(parent, &origin);
  SetWindowPos(window, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool SkinWindow::EndPressDrag(HWND window) {
  bool dragged = pointer_.caption_drag_started;
  pointer_.press_may_drag = pointer_.caption_drag_started = false;
  if (pointer_.holds_capture) {
    pointer_.holds_capture = false;
    if (GetCapture() == window) ReleaseCapture();
  }
  return dragged;
}

void SkinWindow::UpdateBorderCursor(HWND window, LPARAM lparam) {
  if (!mode_.resizable || placement_.maximized) return;
  if (const ResizeZone* zone = ResizeZoneAt(window, lparam)) SetCursor(LoadCursor(nullptr, zone->cursor));
}

const ResizeZone* SkinWindow::ResizeZoneAt(HWND window, LPARAM lparam) const {
  // A plain window drawn by a skin has no frame of its own to grab: its zones are 5 wide.
  int thickness = !mode_.layered && HasSkinImage() ? 5 : frame_.width;
  (void)window;
  SIZE size = UnitSize();
  return ZoneAt(PointX(lparam), PointY(lparam), size.cx, size.cy, thickness);
}

int SkinWindow::OnCloseRequest(HWND window, UINT, WPARAM, LPARAM) {
  // A window without a close routine may close.
  Routine on_close = routines_.on_close;  // the routine may close and release this window
  if (on_close && RoutineCall(on_close, {ToWord(window)}) != 1) return 0;
  if (window_ != window) return 1;
  SyncShadow(window, false, true);
  PlayCloseEffect(window, mode_.close_effect);
  return 1;
}

int SkinWindow::OnShowWindow(HWND window, WPARAM shown, LPARAM) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return 0;
  if (shown) {
    if (!lifecycle_.first_show_pending) {
      for (int number = 1; number <= record->elements.Count(); ++number) {
        const ElementRecord* entry = record->elements.Find(number);
        if (entry && entry->parent == 0 && !entry->hidden_by_itself)
          SendElementMessage(number, window, WM_SHOWWINDOW, 1, 0);
        record = WindowRegistry::Instance().Of(window);
        if (!record) return 0;
      }
    }
    for (HWND child : std::vector<HWND>(record->children))
      if (!ReadProperty(child, window_property::kChildHidden)) ShowWindow(child, SW_SHOWNA);
    if (mode_.embedded && lifecycle_.first_show_pending) {
      lifecycle_.first_show_pending = false;
      MarkShown();
      RepaintAll();
    } else if (!lifecycle_.first_show_pending) {
      // Before the first frame the background is left to the first paint, which draws it
      // again in any case just before it presents.
      RebuildBackground();
    }
    lifecycle_.needs_recompose = true;
    if (mode_.layered) PostMessageA(window, WM_PAINT, 0, 0);
    return 1;
  }
  for (int number = 1; number <= record->elements.Count(); ++number) {
    const ElementRecord* entry = record->elements.Find(number);
    if (entry && entry->parent == 0)
      SendElementMessage(number, window, WM_SHOWWINDOW, 0, entry->hidden_by_itself ? 0 : kShowFromParent);
    record = WindowRegistry::Instance().Of(window);
    if (!record) return 0;
  }
  for (HWND child : std::vector<HWND>(record->children)) {
    WriteProperty(child, window_property::kChildHidden, !IsWindowVisible(child));
    ShowWindow(child, SW_HIDE);
  }
  background_.buffer = Buffer();
  RemoveProperty(window, window_property::kBackground);
  return 1;
}

void SkinWindow::OnWindowPosChanging(HWND window, WINDOWPOS* position) {
  if (!position) return;
  WINDOWPOS copy = *position;
  bool sizing = !(copy.flags & SWP_NOSIZE);
  bool moving = !(copy.flags & SWP_NOMOVE);
  SIZE old = LogicalSize();
  if (sizing && copy.cx > 0 && copy.cy > 0) {
    placement_.growing = copy.cx > old.cx || copy.cy > old.cy;
    placement_.logical_width = copy.cx;
    placement_.logical_height = copy.cy;
  }
  bool size_changed = sizing && (copy.cx != old.cx || copy.cy != old.cy);
  if (size_changed && IsWindowVisible(window)) {
    RoutineCall(Routine(routines_.on_sizing), {ToWord(window), copy.cx, copy.cy});
    RebuildBackground();
  } else if (moving) {
    RoutineCall(Routine(routines_.on_moving), {ToWord(window), copy.x, copy.y});
  }
}

void SkinWindow::OnSize(HWND window, WPARAM wparam, LPARAM lparam) {
  // The new area must not show empty: compose at the new size (the background was rebuilt
  // at that size while the size changed) and present at once.
  if (mode_.layered && placement_.growing && IsWindowVisible(window)) ComposeAndPresent();
  LayoutCaption();
  ApplyWindowRegion();
  NotifyResized(window, wparam, lparam);
  lifecycle_.needs_recompose = true;
  if (!IsWindowVisible(window)) return;
  if (mode_.layered) {
    PostMessageA(window, WM_PAINT, 0, 0);
  } else if (!mode_.embedded) {
    if (WindowRecord* record = WindowRegistry::Instance().Of(window))
      for (HWND child : std::vector<HWND>(record->children))
        if (IsWindowVisible(child)) InvalidateRect(child, nullptr, FALSE);
  }
}

void SkinWindow::OnActivate(HWND window, WPARAM wparam) {
  bool active = LOWORD(wparam) != 0;
  SendElementMessage(Tracked().focused, window, active ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
  EventKind kind = active ? EventKind::kFocus : EventKind::kBlur;
  RoutineCall(GetEventRoutine(static_cast<int>(kind)), {ToWord(window)});
}

LRESULT SkinWindow::OnKey(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool key_up) {
  EventKind kind = key_up ? EventKind::kKeyUp : EventKind::kKeyDown;
  if (Routine routine = GetEventRoutine(static_cast<int>(kind))) {
    if (RoutineCall(routine, {ToWord(window), Word(wparam), ModifierKeys()}) == 0) return 0;
  }
  if (OnNavigationKey(message, wparam, lparam)) return 0;  // Tab, Space, Enter, Esc (keyboard_navigation.cpp)
  if (Tracked().focused > 0 && SendElementMessage(Tracked().focused, window, message, wparam, lparam) == 0) return 0;
  return DefaultProcessing(window, message, wparam, lparam);
}

void SkinWindow::OnSystemCommand(WPARAM command) {
  switch (command & 0xFFF0) {
    case SC_MAXIMIZE:
      placement_.minimized = false;
      placement_.maximized = true;
      SyncShadow(window_, false, true);
      break;
    case SC_RESTORE:
      placement_.minimized = false;
      placement_.maximized = placement_.restore_to_maximized;
      SyncShadow(window_, true, true);
      break;
    case SC_MINIMIZE:
      placement_.restore_to_maximized = placement_.maximized;
      placement_.minimized = true;
      placement_.maximized = false;
      SyncShadow(window_, false, true);
      break;
  }
}

void SkinWindow::SyncAttachedWindows(HWND window, std::optional<bool> shown) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return;
  RECT own;
  GetWindowRect(window, &own);
  for (const AttachedWindow& attached : std::vector<AttachedWindow>(record->attached)) {
    if (attached.free || !IsWindow(attached.window)) continue;
    if (shown) {
      ShowWindow(attached.window, *shown ? SW_SHOWNA : SW_HIDE);
    } else {
      SetWindowPos(attached.window, nullptr, own.left + attached.x, own.top + attached.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

void SkinWindow::OnDestroy(HWND window) {
  RoutineCall(GetEventRoutine(static_cast<int>(EventKind::kDestroy)), {ToWord(window)});
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  for (int number = 1; record && number <= record->elements.Count(); ++number) {
    const ElementRecord* entry = record->elements.Find(number);
    if (entry && entry->parent == 0 && entry->number > 0) SendElementMessage(number, window, WM_DESTROY, 0, 0);
    record = WindowRegistry::Instance().Of(window);
  }
  if (record)
    record->elements.ForEach([](ElementRecord& entry) { entry.buffer = Buffer(); });
}

LRESULT SkinWindow::OnCustomMessage(HWND window, UINT message, WPARAM wparam, LPARAM, bool* handled) {
  *handled = true;
  switch (message) {
    case kMsgSetFocusElement:
      return SetFocusElement(static_cast<int>(wparam));
    case kMsgGetBackgroundColour:
      return background_.colour;
    case kMsgGetBackgroundAlpha:
      return background_.alpha;
    case kMsgGetFocusElement:
      return Tracked().focused;
    case kMsgNeedsRecompose:
      lifecycle_.needs_recompose = true;
      return 0;
    case kMsgCheckFocus:
      KeepFocusOnFitElement();
      return 0;
    case kMsgPressElement:
      PressElement(static_cast<int>(wparam));
      return 0;
  }
  (void)window;
  *handled = false;
  return 0;
}

void SkinWindow::RecomposeAfterEmbeddedMove(HWND window) {
  // The child shows its ancestors' backgrounds at its place, and a layered parent shows
  // the child inside its own image: both change when the child moves.
  HWND parent = EmbeddingParent();
  if (!parent || !ReadProperty(parent, window_property::kShown)) return;
  if (ReadProperty(parent, window_property::kLayered) == 1) {
    SendMessageA(parent, kMsgNeedsRecompose, 0, 0);
    PostMessageA(parent, WM_PAINT, 0, 5);
    return;
  }
  lifecycle_.needs_recompose = true;
  InvalidateRect(window, nullptr, FALSE);
}

LRESULT SkinWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // A number whose element is gone points nowhere: a key or click meant for it gets the
  // window's handling and default processing instead of being lost.
  if (WindowRecord* record = OwnRecord()) record->elements.ForgetReleased();
  bool handled = false;
  LRESULT custom = OnCustomMessage(window, message, wparam, lparam, &handled);
  if (handled) return custom;
  if (IsEffectGeometryMessage(message) && IsPlayingEffect(window))
    return DefaultProcessing(window, message, wparam, lparam);  // an effect frame, not a move or resize
  using Family = std::optional<LRESULT> (SkinWindow::*)(HWND, UINT, WPARAM, LPARAM);
  static constexpr Family kFamilies[] = {&SkinWindow::OnLifecycleMessage, &SkinWindow::OnPaintingMessage,
                                         &SkinWindow::OnPlacementMessage, &SkinWindow::OnMouseMessage,
                                         &SkinWindow::OnKeyboardMessage, &SkinWindow::OnTimerOrCommand};
  for (Family family : kFamilies)
    if (std::optional<LRESULT> result = (this->*family)(window, message, wparam, lparam)) return *result;
  return DefaultProcessing(window, message, wparam, lparam);
}

std::optional<LRESULT> SkinWindow::OnLifecycleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      BindHandle(window);
      RoutineCall(Routine(routines_.on_create), {ToWord(window)});
      return std::nullopt;
    case WM_CLOSE:
      return OnClose(window, message, wparam, lparam);
    case WM_DESTROY:
      EndDialog();
      ReenableDisabledWindows();  // a modal window destroyed without WM_CLOSE (its loop took WM_QUIT)
      OnDestroy(window);
      return std::nullopt;
    case WM_NCDESTROY:
      return OnNcDestroy(window, message, wparam, lparam);
  }
  return std::nullopt;
}

LRESULT SkinWindow::OnClose(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  RECT before = {};
  GetWindowRect(window, &before);
  if (!OnCloseRequest(window, message, wparam, lparam)) return 0;
  if (mode_.modal && !lifecycle_.closing) {
    lifecycle_.closing = true;
    EndDialog();
    ReenableDisabledWindows();
  }
  LRESULT result = DefaultProcessing(window, message, wparam, lparam);
  // A window procedure further down may still keep the window open: it must not stay in
  // the close effect's last frame.
  if (IsWindow(window) && window_ == window && IsCloseEffect(mode_.close_effect)) RestoreAfterCloseEffect(before);
  return result;
}

LRESULT SkinWindow::OnNcDestroy(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND parent = reinterpret_cast<HWND>(ReadProperty(window, window_property::kEmbeddingParent));
  if (mode_.embedded && parent && ReadProperty(parent, window_property::kLayered)) {
    SendMessageA(parent, kMsgNeedsRecompose, 0, 0);
    PostMessageA(parent, WM_PAINT, 0, 0);
  }
  WNDPROC previous = class_name_.empty() ? previous_proc_ : nullptr;
  Release();
  return previous ? CallWindowProcA(previous, window, message, wparam, lparam)
                  : DefWindowProcA(window, message, wparam, lparam);
}

std::optional<LRESULT> SkinWindow::OnPaintingMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SHOWWINDOW:
      SyncAttachedWindows(window, wparam != 0);
      SyncShadow(window, wparam != 0, true);
      // Elements hidden with their window keep the focus for when it shows again.
      keeps_focus_while_hidden_ = wparam == 0;
      OnShowWindow(window, wparam, lparam);
      keeps_focus_while_hidden_ = false;
      return std::nullopt;
    case WM_ERASEBKGND:
      SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
      if (!mode_.layered && background_.ready) CopyCacheTo(reinterpret_cast<HDC>(wparam));
      return 1;
    case WM_PAINT:
      OnPaintMessage(window, lparam);
      return 0;
    case WM_SETTEXT: {
      LRESULT result = DefaultProcessing(window, message, wparam, lparam);
      if (lparam) {
        StoreText(reinterpret_cast<const char*>(lparam));
        SetWindowTitle(window, reinterpret_cast<const char*>(lparam));  // GBK, not the ANSI code page
      }
      RedrawCaption();
      return result;
    }
  }
  return std::nullopt;
}

std::optional<LRESULT> SkinWindow::OnPlacementMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lparam));
      break;
    case WM_EXITSIZEMOVE:
      pointer_.press_may_drag = false;
      break;
    case WM_WINDOWPOSCHANGING:
      OnWindowPosChanging(window, reinterpret_cast<WINDOWPOS*>(lparam));
      break;
    case WM_WINDOWPOSCHANGED:
      OnWindowPosChanged(window);
      break;
    case WM_MOVE:
      SyncAttachedWindows(window, std::nullopt);
      NotifyMoved(window, wparam, lparam);
      if (mode_.embedded) RecomposeAfterEmbeddedMove(window);
      break;
    case WM_SIZE:
      OnSize(window, wparam, lparam);
      break;
    case WM_SYSCOMMAND:
      OnSystemCommand(wparam);
      break;
    case WM_QUERYOPEN:
      OnQueryOpen(window);
      break;
    case kDpiChangedMessage:
      // The window moved to a monitor of another scale (or the scale changed): the new DPI
      // is the low word of wParam, the rectangle the system suggests is at lParam.
      if (!mode_.embedded) ApplyScale(LOWORD(wparam) / 96.0f, reinterpret_cast<const RECT*>(lparam));
      return 0;
    case kGetDpiScaledSizeMessage:
      // Asked before WM_DPICHANGED: the size at the new DPI (wParam), from the units.
      if (mode_.embedded || !lparam || wparam == 0) break;
      *reinterpret_cast<SIZE*>(lparam) = SizeAtScale(static_cast<float>(wparam) / 96.0f);
      return TRUE;
  }
  return std::nullopt;
}

void SkinWindow::OnGetMinMaxInfo(MINMAXINFO* info) {
  if (!placement_.maximized || !info) return;
  RECT work = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const RECT& bounds = placement_.max_bounds;  // x, y, width, height
  info->ptMaxPosition = placement_.max_bounds_set ? POINT{bounds.left, bounds.top} : POINT{work.left, work.top};
  info->ptMaxSize = placement_.max_bounds_set ? POINT{bounds.right, bounds.bottom}
                                              : POINT{work.right - work.left, work.bottom - work.top};
}

void SkinWindow::OnWindowPosChanged(HWND window) {
  SyncShadow(window, false, false);
  if (!mode_.follow_owner || mode_.attached_slot <= 0) return;
  WindowRecord* owner = WindowRegistry::Instance().Of(owner_);
  RECT own, owner_rect;
  if (owner && mode_.attached_slot <= static_cast<int>(owner->attached.size()) && GetWindowRect(window, &own) &&
      GetWindowRect(owner_, &owner_rect)) {
    owner->attached[mode_.attached_slot - 1].x = own.left - owner_rect.left;
    owner->attached[mode_.attached_slot - 1].y = own.top - owner_rect.top;
  }
}

void SkinWindow::OnQueryOpen(HWND window) {
  placement_.minimized = false;
  placement_.maximized = placement_.restore_to_maximized;
  SyncShadow(window, true, true);
  if (mode_.embedded) return;
  background_.ready = true;
  if (WindowRecord* record = WindowRegistry::Instance().Of(window))
    for (HWND child : std::vector<HWND>(record->children))
      if (IsWindowVisible(child)) PostMessageA(child, WM_PAINT, 0, 0);
}

LPARAM SkinWindow::PointInUnits(LPARAM device) {
  // Elements and the routines think in units; dragging and the border zones keep the
  // device point, which a round trip through units would blur by a pixel.
  pointer_.device_point = POINT{PointX(device), PointY(device)};
  float scale = Scale();
  if (scale == 1.0f) return device;
  return MAKELPARAM(static_cast<WORD>(ToUnits(PointX(device), scale)),
                    static_cast<WORD>(ToUnits(PointY(device), scale)));
}

std::optional<LRESULT> SkinWindow::OnMouseMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // A button handler that answers 0 stops the message; any other answer lets it go on.
  auto stop_on_zero = [](LRESULT result) { return result == 0 ? std::optional<LRESULT>(0) : std::nullopt; };
  bool client_point = message == WM_MOUSEMOVE || (message >= WM_LBUTTONDOWN && message <= WM_RBUTTONDBLCLK);
  if (client_point) lparam = PointInUnits(lparam);
  switch (message) {
    case WM_MOUSEMOVE:
      OnMouseMove(window, wparam, lparam);
      break;
    case WM_MOUSEHOVER:
      pointer_.tracking_armed = true;
      FireMouseEnter(ToWord(window));
      break;
    case WM_MOUSELEAVE:
      OnMouseLeave(window, lparam);
      break;
    case WM_CAPTURECHANGED:
      // Another window (a sizing loop, a message box) took the capture: the press ends here.
      if (reinterpret_cast<HWND>(lparam) != window) EndPressDrag(window);
      break;
    case WM_LBUTTONDOWN:
      return stop_on_zero(OnLeftDown(window, message, wparam, lparam));
    case WM_LBUTTONUP:
      if (EndPressDrag(window)) {  // the release that ends a drag is not a click
        if (WindowRecord* record = WindowRegistry::Instance().Of(window)) record->elements.tracked.left_pressed = 0;
        pointer_.left_on_window = false;
        break;
      }
      return stop_on_zero(OnLeftUp(window, message, wparam, lparam));
    case WM_LBUTTONDBLCLK:
      return stop_on_zero(OnLeftDoubleClick(window, message, wparam, lparam));
    case WM_RBUTTONDOWN:
      return stop_on_zero(OnRightDown(window, message, wparam, lparam));
    case WM_RBUTTONUP:
      return stop_on_zero(OnRightUp(window, message, wparam, lparam));
    case WM_RBUTTONDBLCLK:
      return stop_on_zero(OnRightDoubleClick(window, message, wparam, lparam));
    case WM_MOUSEWHEEL:
      RouteMouseMessage(window, message, wparam, lparam);
      break;
  }
  return std::nullopt;
}

std::optional<LRESULT> SkinWindow::OnKeyboardMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATE:
      OnActivate(window, wparam);
      break;
    case WM_IME_CHAR:
      // An element that took the character (answer 0) has inserted it; default processing
      // would turn it into two more WM_CHARs.
      if (Tracked().focused > 0 && SendElementMessage(Tracked().focused, window, message, wparam, lparam) == 0)
        return 0;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CHAR:
    case WM_IME_COMPOSITION:
    case WM_HOTKEY:
      SendElementMessage(Tracked().focused, window, message, wparam, lparam);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return OnKey(window, message, wparam, lparam, false);
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return OnKey(window, message, wparam, lparam, true);
    // The keyboard's focus cue and the screen reader's object (keyboard_navigation.cpp,
    // accessibility.cpp).
    case WM_CHANGEUISTATE:
      if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) break;  // a child asks its parent
      SendMessageA(window, WM_UPDATEUISTATE, wparam, 0);
      return 0;
    case WM_UPDATEUISTATE:
      OnUpdateUiState(wparam);
      break;
    case WM_GETOBJECT: {
      bool answered = false;
      LRESULT answer = AnswerGetObject(window, wparam, lparam, &answered);
      if (answered) return answer;
      break;
    }
  }
  return std::nullopt;
}

std::optional<LRESULT> SkinWindow::OnTimerOrCommand(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == kFadeTimerId) {
    OnFadeTimer();
    return 0;
  }
  if (message == WM_TIMER && wparam == kPointerWatchTimerId) {
    OnPointerWatch(window);
    return 0;
  }
  if (message == WM_COMMAND && lparam == 0) OnAccelerator(window, message, wparam, lparam);
  return std::nullopt;
}

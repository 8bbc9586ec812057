// The skinned window's message handler: hit testing, hover, press, capture, focus,
// keyboard forwarding, dragging and resizing, system commands and the private messages.
#include <windowsx.h>

#include "ui/window/skin_window.h"

struct ResizeZone {
  LPCSTR cursor;
  WPARAM command;
};

namespace {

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
  SendElementMessage(record->captured ? record->captured : focused_, window, message, wparam, lparam);
}

int SkinWindow::ElementAt(int x, int y) {
  WindowRecord* record = WindowRegistry::Instance().Of(window_);
  if (!record) return 0;
  SIZE size = LogicalSize();
  int f = frame_width_;
  if (resizable_ && f > 0 && y >= size.cy - 6 && (x >= size.cx - 6 || x <= 6)) return 0;
  hot_ = 0;
  if (!(f + 1 < x && x < size.cx - f - 1 && f + 1 < y && y < size.cy - f - 1)) return 0;
  auto inside = [x, y](const RECT& r) { return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom; };
  for (int number = record->ElementCount(); number >= 1; --number) {
    const ElementRecord* entry = record->LiveElement(number);
    if (!entry || !entry->effective_visible || entry->disabled || !inside(entry->rect)) continue;
    if (entry->parent > 0) {
      const ElementRecord* parent = record->Element(entry->parent);
      if (!parent || parent->disabled || !inside(parent->rect)) continue;
    }
    hot_ = number;
    return number;
  }
  return 0;
}

void SkinWindow::RouteMouseMove(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return;
  if (record->captured > 0) {
    SendElementMessage(record->captured, window, message, wparam, lparam);
    return;
  }
  int hot = hot_;
  const ElementRecord* entry = record->LiveElement(hot);
  if (entry && entry->effective_visible) SendElementMessage(hot, window, message, wparam, lparam);
  if (hot != previous_hot_) {
    int previous = previous_hot_;
    previous_hot_ = hot;  // remembered first: the element routines below may move the mouse again
    if (previous > 0) SendElementMessage(previous, window, WM_MOUSELEAVE, 0, 0);
    if (hot > 0) SendElementMessage(hot, window, WM_MOUSEHOVER, 0, lparam);
  }
}

LRESULT SkinWindow::RouteMouseMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return 0;
  return SendElementMessage(record->captured > 0 ? record->captured : hot_, window, message, wparam, lparam);
}

LRESULT SkinWindow::OnLeftDown(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return 1;
  RoutineWord args[] = {0, PointX(lparam), PointY(lparam), ModifierKeys()};
  if (int captured = record->captured; captured > 0) {
    ElementRecord* entry = record->LiveElement(captured);
    Routine routine = entry && entry->element ? entry->element->GetEventRoutine(0) : Routine();
    if (!routine) return SendElementMessage(captured, window, message, wparam, lparam);
    args[0] = captured;
    if (!RoutineCall(routine, args, 4)) return 0;
    return SendElementMessage(captured, window, message, wparam, lparam);
  }
  Routine routine;
  int hot = hot_;
  if (ElementRecord* entry = record->LiveElement(hot)) {
    routine = entry->element ? entry->element->GetEventRoutine(0) : Routine();
    bool focusable = entry->focusable;
    if (focusable) SetFocus(window);
    if (focusable && hot != focused_) SetFocusTo(hot, true);
    press_may_drag_ = !focusable;
    if (SendElementMessage(hot, window, message, wparam, lparam) == 0) return 0;
    args[0] = hot;
  } else {
    routine = GetEventRoutine(static_cast<int>(EventKind::kLeftDown));
    press_may_drag_ = true;
    args[0] = ToWord(window);
  }
  if (!routine) return 1;
  return RoutineCall(routine, args, 4) != 0;
}

LRESULT SkinWindow::OnLeftUp(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return 1;
  auto element_routine = [record](int number, EventKind kind) {
    ElementRecord* entry = record->LiveElement(number);
    return entry && entry->element ? entry->element->GetEventRoutine(static_cast<int>(kind)) : Routine();
  };
  if (int captured = record->captured; captured > 0) {
    Routine click = element_routine(captured, EventKind::kClick);
    LRESULT result = SendElementMessage(captured, window, message, wparam, lparam);
    if (!click) return result;
    RoutineCall(click, {captured});
    return 1;
  }
  RoutineWord args[] = {0, PointX(lparam), PointY(lparam), ModifierKeys()};
  Routine routine;
  int hot = hot_;
  if (record->LiveElement(hot)) {
    routine = element_routine(hot, EventKind::kLeftUp);
    Routine click = element_routine(hot, EventKind::kClick);
    if (SendElementMessage(hot, window, message, wparam, lparam) == 0) return 0;
    if (hot == focused_ && !routine) {
      SendElementMessage(hot, window, kMsgBeforeClick, wparam, lparam);
      if (click) {
        RoutineCall(click, {hot});
        return 1;
      }
    }
    args[0] = hot;
  } else {
    routine = GetEventRoutine(static_cast<int>(EventKind::kLeftUp));
    if (!routine && focused_ == 0) {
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
  RoutineWord args[] = {ToWord(window), PointX(lparam), PointY(lparam), ModifierKeys()};
  Routine routine = GetEventRoutine(static_cast<int>(kind));
  int hot = hot_;
  if (ElementRecord* entry = record->LiveElement(hot)) {
    routine = entry->element ? entry->element->GetEventRoutine(static_cast<int>(kind)) : Routine();
    if (SendElementMessage(hot, window, message, wparam, lparam) == 0) return 0;
    args[0] = hot;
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
  RoutineCall(GetEventRoutine(static_cast<int>(EventKind::kResize)),
              {ToWord(window), PointX(lparam), PointY(lparam)});
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  for (int number = 1; record && number <= record->ElementCount(); ++number) {
    SendElementMessage(number, window, kMsgHostResized, wparam, lparam);
    record = WindowRegistry::Instance().Of(window);  // the element may have changed the table
  }
}

void SkinWindow::NotifyMoved(HWND window, WPARAM, LPARAM lparam) {
  RoutineCall(GetEventRoutine(static_cast<int>(EventKind::kMove)), {ToWord(window), PointX(lparam), PointY(lparam)});
}

void SkinWindow::BeginDragOrResize(HWND window, LPARAM lparam) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  const ElementRecord* hot = record ? record->LiveElement(hot_) : nullptr;
  bool on_label = hot && !hot->focusable;
  auto drag = [&] {
    caption_drag_started_ = true;
    SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);  // the system's move loop takes over
  };
  if (maximized_) return;
  if (draggable_ && (on_label || (!hot && !resizable_))) return drag();
  if (!resizable_) return;
  if (const ResizeZone* zone = ResizeZoneAt(window, lparam)) {
    SetCursor(LoadCursor(nullptr, zone->cursor));
    SendMessageA(window, WM_SYSCOMMAND, zone->command, 0);
    return;
  }
  if (draggable_ && (!hot || on_label)) drag();
}

void SkinWindow::UpdateBorderCursor(HWND window, LPARAM lparam) {
  if (!resizable_ || maximized_) return;
  if (const ResizeZone* zone = ResizeZoneAt(window, lparam)) SetCursor(LoadCursor(nullptr, zone->cursor));
}

const ResizeZone* SkinWindow::ResizeZoneAt(HWND window, LPARAM lparam) const {
  // A plain window drawn by a skin has no frame of its own to grab: its zones are 5 wide.
  int thickness = !layered_ && HasSkinImage() ? 5 : frame_width_;
  RECT client;
  GetClientRect(window, &client);
  return ZoneAt(PointX(lparam), PointY(lparam), client.right, client.bottom, thickness);
}

int SkinWindow::OnCloseRequest(HWND window, UINT, WPARAM, LPARAM) {
  // A window without a close routine may close.
  Routine on_close = on_close_;  // the routine may close and release this window
  if (on_close && RoutineCall(on_close, {ToWord(window)}) != 1) return 0;
  return 1;
}

int SkinWindow::OnShowWindow(HWND window, WPARAM shown, LPARAM) {
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (!record) return 0;
  if (shown) {
    if (!first_show_pending_) {
      for (int number = 1; number <= record->ElementCount(); ++number) {
        const ElementRecord* entry = record->LiveElement(number);
        if (entry && entry->parent == 0 && !entry->hidden_by_itself)
          SendElementMessage(number, window, WM_SHOWWINDOW, 1, 0);
        record = WindowRegistry::Instance().Of(window);
        if (!record) return 0;
      }
    }
    for (HWND child : std::vector<HWND>(record->children))
      if (!ReadProperty(child, window_property::kChildHidden)) ShowWindow(child, SW_SHOWNA);
    if (embedded_ && first_show_pending_) {
      first_show_pending_ = false;
      WriteProperty(window, window_property::kShown, 1);
      Redraw(false, true);
    } else {
      Redraw(false, false);
    }
    needs_recompose_ = true;
    if (layered_) PostMessageA(window, WM_PAINT, 0, 0);
    return 1;
  }
  for (int number = 1; number <= record->ElementCount(); ++number) {
    const ElementRecord* entry = record->LiveElement(number);
    if (entry && entry->parent == 0)
      SendElementMessage(number, window, WM_SHOWWINDOW, 0, entry->hidden_by_itself ? 0 : kShowFromParent);
    record = WindowRegistry::Instance().Of(window);
    if (!record) return 0;
  }
  for (HWND child : std::vector<HWND>(record->children)) {
    WriteProperty(child, window_property::kChildHidden, !IsWindowVisible(child));
    ShowWindow(child, SW_HIDE);
  }
  background_ = Buffer();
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
    growing_ = copy.cx > old.cx || copy.cy > old.cy;
    logical_width_ = copy.cx;
    logical_height_ = copy.cy;
  }
  bool size_changed = sizing && (copy.cx != old.cx || copy.cy != old.cy);
  if (size_changed && IsWindowVisible(window)) {
    RoutineCall(Routine(on_sizing_), {ToWord(window), copy.cx, copy.cy});
    Redraw(false, false);
  } else if (moving) {
    RoutineCall(Routine(on_moving_), {ToWord(window), copy.x, copy.y});
  }
}

void SkinWindow::OnSize(HWND window, WPARAM wparam, LPARAM lparam) {
  if (layered_ && growing_ && composite_) PresentImage(composite_);
  LayoutCaption();
  ApplyWindowRegion();
  NotifyResized(window, wparam, lparam);
  needs_recompose_ = true;
  if (!IsWindowVisible(window)) return;
  if (layered_) {
    PostMessageA(window, WM_PAINT, 0, 0);
  } else if (!embedded_) {
    if (WindowRecord* record = WindowRegistry::Instance().Of(window))
      for (HWND child : std::vector<HWND>(record->children))
        if (IsWindowVisible(child)) InvalidateRect(child, nullptr, FALSE);
  }
}

void SkinWindow::OnActivate(HWND window, WPARAM wparam) {
  bool active = LOWORD(wparam) != 0;
  SendElementMessage(focused_, window, active ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
  EventKind kind = active ? EventKind::kFocus : EventKind::kBlur;
  RoutineCall(GetEventRoutine(static_cast<int>(kind)), {ToWord(window)});
}

LRESULT SkinWindow::OnKey(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool key_up) {
  EventKind kind = key_up ? EventKind::kKeyUp : EventKind::kKeyDown;
  if (Routine routine = GetEventRoutine(static_cast<int>(kind))) {
    if (RoutineCall(routine, {ToWord(window), Word(wparam), ModifierKeys()}) == 0) return 0;
  }
  if (key_up && wparam == VK_TAB) FocusNext();
  if (focused_ > 0 && SendElementMessage(focused_, window, message, wparam, lparam) == 0) return 0;
  return DefaultProcessing(window, message, wparam, lparam);
}

void SkinWindow::OnSystemCommand(WPARAM command) {
  switch (command & 0xFFF0) {
    case SC_MAXIMIZE:
      minimized_ = false;
      maximized_ = true;
      break;
    case SC_RESTORE:
      minimized_ = false;
      maximized_ = restore_to_maximized_;
      break;
    case SC_MINIMIZE:
      restore_to_maximized_ = maximized_;
      minimized_ = true;
      maximized_ = false;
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
  for (int number = 1; record && number <= record->ElementCount(); ++number) {
    const ElementRecord* entry = record->LiveElement(number);
    if (entry && entry->parent == 0 && entry->number > 0) SendElementMessage(number, window, WM_DESTROY, 0, 0);
    record = WindowRegistry::Instance().Of(window);
  }
  if (record)
    for (ElementRecord& entry : record->elements) entry.buffer = Buffer();
}

LRESULT SkinWindow::OnCustomMessage(HWND window, UINT message, WPARAM wparam, LPARAM, bool* handled) {
  *handled = true;
  switch (message) {
    case kMsgSetFocusElement:
      return SetFocusElement(static_cast<int>(wparam));
    case kMsgGetBackgroundColour:
      return background_colour_;
    case kMsgGetBackgroundAlpha:
      return background_alpha_;
    case kMsgGetFocusElement:
      return focused_;
    case kMsgNeedsRecompose:
      needs_recompose_ = true;
      return 0;
  }
  (void)window;
  *handled = false;
  return 0;
}

LRESULT SkinWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  bool handled = false;
  LRESULT custom = OnCustomMessage(window, message, wparam, lparam, &handled);
  if (handled) return custom;
  switch (message) {
    case WM_CREATE:
      BindHandle(window);
      RoutineCall(Routine(on_create_), {ToWord(window)});
      break;
    case WM_CLOSE:
      if (!OnCloseRequest(window, message, wparam, lparam)) return 0;
      if (modal_ && !closing_) {
        closing_ = true;
        ReenableDisabledWindows();
      }
      break;
    case WM_DESTROY:
      ReenableDisabledWindows();  // a modal window destroyed without WM_CLOSE (its loop took WM_QUIT)
      OnDestroy(window);
      break;
    case WM_NCDESTROY: {
      HWND parent = reinterpret_cast<HWND>(ReadProperty(window, window_property::kEmbeddingParent));
      if (embedded_ && parent && ReadProperty(parent, window_property::kLayered)) {
        SendMessageA(parent, kMsgNeedsRecompose, 0, 0);
        PostMessageA(parent, WM_PAINT, 0, 0);
      }
      WNDPROC previous = class_name_.empty() ? previous_proc_ : nullptr;
      Release();
      return previous ? CallWindowProcA(previous, window, message, wparam, lparam)
                      : DefWindowProcA(window, message, wparam, lparam);
    }
    case WM_SHOWWINDOW:
      SyncAttachedWindows(window, wparam != 0);
      OnShowWindow(window, wparam, lparam);
      break;
    case WM_ERASEBKGND:
      SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
      if (!layered_ && background_ready_) CopyCacheTo(reinterpret_cast<HDC>(wparam));
      return 1;
    case WM_PAINT:
      OnPaintMessage(window, lparam);
      return 0;
    case WM_SETTEXT: {
      LRESULT result = DefaultProcessing(window, message, wparam, lparam);
      if (lparam) StoreText(reinterpret_cast<const char*>(lparam));
      DrawCaption(false);
      return result;
    }
    case WM_GETMINMAXINFO:
      if (maximized_ && lparam) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        RECT work = {};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        info->ptMaxPosition = max_bounds_set_ ? POINT{max_bounds_.left, max_bounds_.top} : POINT{work.left, work.top};
        info->ptMaxSize = max_bounds_set_ ? POINT{max_bounds_.right, max_bounds_.bottom}
                                          : POINT{work.right - work.left, work.bottom - work.top};
      }
      break;
    case WM_EXITSIZEMOVE:
      press_may_drag_ = false;
      break;
    case WM_WINDOWPOSCHANGING:
      OnWindowPosChanging(window, reinterpret_cast<WINDOWPOS*>(lparam));
      break;
    case WM_WINDOWPOSCHANGED:
      if (follow_owner_ && attached_slot_ > 0) {
        WindowRecord* owner = WindowRegistry::Instance().Of(owner_);
        RECT own, owner_rect;
        if (owner && attached_slot_ <= static_cast<int>(owner->attached.size()) && GetWindowRect(window, &own) &&
            GetWindowRect(owner_, &owner_rect)) {
          owner->attached[attached_slot_ - 1].x = own.left - owner_rect.left;
          owner->attached[attached_slot_ - 1].y = own.top - owner_rect.top;
        }
      }
      break;
    case WM_MOVE:
      SyncAttachedWindows(window, std::nullopt);
      NotifyMoved(window, wparam, lparam);
      break;
    case WM_SIZE:
      OnSize(window, wparam, lparam);
      break;
    case WM_MOUSEMOVE: {
      if (!tracking_armed_) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_HOVER | TME_LEAVE, window, 1};
        TrackMouseEvent(&track);
      }
      WindowRecord* record = WindowRegistry::Instance().Of(window);
      bool captured = record && record->captured > 0;
      if (!captured) {
        ElementAt(PointX(lparam), PointY(lparam));
        UpdateBorderCursor(window, lparam);
      }
      RouteMouseMove(window, message, wparam, lparam);
      record = WindowRegistry::Instance().Of(window);
      if (record && record->captured == 0 && press_may_drag_ && (wparam & MK_LBUTTON)) {
        press_may_drag_ = false;
        BeginDragOrResize(window, lparam);
      }
      break;
    }
    case WM_MOUSEHOVER:
      tracking_armed_ = true;
      FireMouseEnter(ToWord(window));
      break;
    case WM_MOUSELEAVE: {
      tracking_armed_ = false;
      press_may_drag_ = false;
      if (WindowRecord* record = WindowRegistry::Instance().Of(window); record && record->captured > 0)
        SendElementMessage(record->captured, window, WM_MOUSELEAVE, 0, 0);
      FireMouseLeave(ToWord(window));
      hot_ = 0;
      RouteMouseMove(window, WM_MOUSEMOVE, 0, lparam);
      break;
    }
    case WM_LBUTTONDOWN:
      if (OnLeftDown(window, message, wparam, lparam) == 0) return 0;
      break;
    case WM_LBUTTONUP:
      press_may_drag_ = false;
      if (OnLeftUp(window, message, wparam, lparam) == 0) return 0;
      break;
    case WM_LBUTTONDBLCLK:
      if (OnLeftDoubleClick(window, message, wparam, lparam) == 0) return 0;
      break;
    case WM_RBUTTONDOWN:
      if (OnRightDown(window, message, wparam, lparam) == 0) return 0;
      break;
    case WM_RBUTTONUP:
      if (OnRightUp(window, message, wparam, lparam) == 0) return 0;
      break;
    case WM_RBUTTONDBLCLK:
      if (OnRightDoubleClick(window, message, wparam, lparam) == 0) return 0;
      break;
    case WM_MOUSEWHEEL:
      RouteMouseMessage(window, message, wparam, lparam);
      break;
    case WM_ACTIVATE:
      OnActivate(window, wparam);
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case WM_HOTKEY:
      SendElementMessage(focused_, window, message, wparam, lparam);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return OnKey(window, message, wparam, lparam, false);
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return OnKey(window, message, wparam, lparam, true);
    case WM_SYSCOMMAND:
      OnSystemCommand(wparam);
      break;
    case WM_QUERYOPEN:
      minimized_ = false;
      maximized_ = restore_to_maximized_;
      if (!embedded_) {
        background_ready_ = true;
        if (WindowRecord* record = WindowRegistry::Instance().Of(window))
          for (HWND child : std::vector<HWND>(record->children))
            if (IsWindowVisible(child)) PostMessageA(child, WM_PAINT, 0, 0);
      }
      break;
    case WM_TIMER:
      if (wparam == kFadeTimerId) {
        OnFadeTimer();
        return 0;
      }
      break;
    case WM_COMMAND:
      if (lparam == 0) OnAccelerator(window, message, wparam, lparam);
      break;
  }
  return DefaultProcessing(window, message, wparam, lparam);
}

// Creation and release of skinned windows, and the modal message loop. Release sends no
// message: it may run from a destructor or the exit routine.
#include <algorithm>

#include "ui/core/display_scale.h"
#include "ui/core/window_title.h"
#include "ui/window/accessibility.h"
#include "ui/window/skin_atlas.h"
#include "ui/window/shadow_window.h"
#include "ui/window/skin_window.h"
#include "ui/window/toolkit.h"

namespace {

// The object whose CreateNew is creating a window: WM_CREATE binds the new handle to it.
SkinWindow* g_creating = nullptr;

constexpr DWORD kCreateNewStyle =
    WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | 0x40;

Text NextClassName() {
  static int next = 1;
  return "ondaWindow_" + std::to_string(next++);
}

POINT CentredPosition(HWND owner, int width, int height) {
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner && IsWindow(owner)) GetWindowRect(owner, &area);
  return POINT{area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2};
}

// The toolkit draws the whole window and hit-tests in client coordinates, so the client
// area must be the whole window: a system caption and frame are taken away (the window
// becomes a popup when it is not a child) and the window keeps its place and size.
void RemoveSystemFrame(HWND window) {
  constexpr LONG_PTR kSystemFrame = WS_CAPTION | WS_THICKFRAME;
  constexpr LONG_PTR kEdges = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE;
  LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE), extended = GetWindowLongPtrA(window, GWL_EXSTYLE);
  if (!(style & kSystemFrame) && !(extended & kEdges)) return;
  RECT rect = WindowRectInParent(window);
  style &= ~kSystemFrame;
  if (!(style & WS_CHILD)) style |= WS_POPUP;
  SetWindowLongPtrA(window, GWL_STYLE, style);
  SetWindowLongPtrA(window, GWL_EXSTYLE, extended & ~kEdges);
  SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM list) {
  if (IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

LRESULT CALLBACK SkinWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (WindowRecord* record = WindowRegistry::Instance().Of(window); record && record->object)
    return record->object->HandleMessage(window, message, wparam, lparam);
  if (message == WM_CREATE && g_creating) {
    SkinWindow* object = g_creating;
    g_creating = nullptr;
    return object->HandleMessage(window, message, wparam, lparam);
  }
  auto previous = reinterpret_cast<WNDPROC>(ReadProperty(window, window_property::kPreviousProc));
  if (previous && previous != SkinWindowProc) return CallWindowProcA(previous, window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

void SkinWindow::StoreOptions(const SkinOptions& options) {
  StorePicture(options.picture, options.picture_scale);
  background_.picture_mode = options.picture.empty() ? 0 : options.picture_mode;
  background_.colour = options.background_colour;
  background_.alpha = options.background_alpha.value_or(255);
  mode_.draggable = options.draggable;
  mode_.resizable = options.resizable;
  frame_.border_colour = options.border_colour;
  mode_.layered = options.layered;
  owner_ = options.owner;
  mode_.close_effect = options.close_effect;
  mode_.show_effect = options.show_effect;
  frame_.drawn = options.frame;
  frame_.thin = options.thin_frame;
  frame_.smooth_corners = options.smooth_corners;
  icon_ = options.icon;
  icon_pictures_ = options.icon_pictures;
  mode_.caption_button_style = options.caption_button_style;
  caption_.shown = options.show_caption;
  mode_.follow_owner = options.follow_owner && options.owner;
  ElementAttributes skin;
  skin.skin = &options.skin;
  skin.skin_word = options.skin.IsLoaded();
  SetAttributes(skin);
  if (options.skin.IsLoaded()) frame_.width = options.skin.GetBorderWidth();
  else if (!frame_.drawn) frame_.width = 0;
  else if (frame_.thin) frame_.width = 2;
  else frame_.width = mode_.layered ? 3 : 2;
}

void SkinWindow::StorePicture(const ByteSet& picture, float picture_scale) {
  background_.picture = picture;
  background_.nine_slice = !picture.empty() && HasGuideLines(picture);
  background_.picture_slices.Clear();
  if (!background_.nine_slice) return;
  background_.picture_slices.Load(picture);
  background_.picture_slices.SetPictureScale(picture_scale);
}

void SkinWindow::ComputeFrameProperties(bool smooth_corners) {
  // Element clipping reads these; the window keeps its own copy to spare the lookups.
  if (frame_.width > 0 && HasSkinImage()) {
    frame_.clip_inset = frame_.width;
    frame_.clip_corner = Skin().GetCornerSize();
  } else if (frame_.width > 0 && frame_.drawn) {
    frame_.clip_inset = frame_.width - 1;
    if (smooth_corners) frame_.clip_corner = 5;
  }
  if (mode_.layered && frame_.drawn && smooth_corners) frame_.clip_corner = 8;
  if (frame_.clip_inset) WriteProperty(window_, window_property::kClipFrame, frame_.clip_inset);
  if (frame_.clip_corner) WriteProperty(window_, window_property::kClipCorner, frame_.clip_corner);
}

int SkinWindow::TakeRecord(HWND window) {
  record_number_ = WindowRegistry::Instance().Take(window, this);
  // The one place the window's scale is decided: an embedded window takes its parent's.
  if (WindowRecord* record = WindowRegistry::Instance().At(record_number_)) {
    HWND parent = mode_.embedded ? GetParent(window) : nullptr;
    if (parent && WindowRegistry::Instance().Of(parent)) record->scale = ScaleOf(parent);
    else if (pending_scale_ > 0.0f) record->scale = pending_scale_;  // CreateNew made it at this scale
    else record->scale = DisplayScaleOf(window);
  }
  return record_number_;
}

void SkinWindow::ScaleExistingWindow(const RECT& units) {
  // A window skinned where it stands was sized in units: it takes its size (and its place,
  // from the top-left corner of its parent or the screen) at the window's scale.
  float scale = Scale();
  if (scale == 1.0f) return;
  RECT device = ToDevice(units, scale);
  SetWindowPos(window_, nullptr, device.left, device.top, device.right - device.left, device.bottom - device.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void SkinWindow::InstallWindowProc(HWND window) {
  previous_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinWindowProc)));
  WriteProperty(window, window_property::kPreviousProc, reinterpret_cast<LONG_PTR>(previous_proc_));
}

HWND SkinWindow::CreateOn(HWND window, const SkinOptions& options) { return SkinExisting(window, options, false); }

HWND SkinWindow::SkinExisting(HWND window, const SkinOptions& options, bool embedded) {
  if (!window || ReadProperty(window, window_property::kRecordNumber) > 0 || window_) return nullptr;
  if (!class_name_.empty()) {
    UnregisterClassA(class_name_.c_str(), GetModuleHandleA(nullptr));
    class_name_.clear();
  }
  mode_.embedded = embedded;
  RemoveSystemFrame(window);
  RECT rect = WindowRectInParent(window);
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  lifecycle_.first_show_pending = true;
  Marker(0);
  StoreOptions(options);
  if (!mode_.layered && !background_.nine_slice && (background_.picture_mode == 0 || background_.picture_mode == 1))
    FlattenPicture(1000, background_.picture_mode == 0 || mode_.embedded);
  window_ = window;
  ComputeFrameProperties(options.smooth_corners);
  if (mode_.layered) {
    LONG_PTR extended = GetWindowLongPtrA(window, GWL_EXSTYLE) | WS_EX_LAYERED;
    if (options.click_through) extended |= WS_EX_TRANSPARENT;
    SetWindowLongPtrA(window, GWL_EXSTYLE, extended);
    WriteProperty(window, window_property::kLayered, 1);
  }
  SetHostWindow(window);
  TakeRecord(window);
  ScaleExistingWindow(rect);
  if (mode_.follow_owner) {
    if (WindowRecord* owner = WindowRegistry::Instance().Of(owner_)) {
      mode_.attached_slot = FreeAttachedSlot(owner_);
      if (mode_.attached_slot == 0) {
        owner->attached.emplace_back();
        mode_.attached_slot = static_cast<int>(owner->attached.size());
      }
      // The offset from the owner is kept in device pixels, as the owner's moves apply it.
      float scale = Scale();
      POINT offset = {ToDevice(rect.left, scale), ToDevice(rect.top, scale)};
      owner->attached[mode_.attached_slot - 1] = AttachedWindow{window, false, offset.x, offset.y};
      RECT owner_rect;
      GetWindowRect(owner_, &owner_rect);
      SetWindowPos(window, nullptr, owner_rect.left + offset.x, owner_rect.top + offset.y, ToDevice(width + 1, scale),
                   ToDevice(height + 1, scale), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  ElementAttributes geometry;
  geometry.left = rect.left, geometry.top = rect.top, geometry.width = width + 1, geometry.height = height + 1;
  SetAttributes(geometry);
  SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) | WS_SYSMENU);
  StoreText(GetWindowTitle(window));
  ApplyDefaultCaptionFont();
  background_.decorations.clear();
  routine_cache_.clear();
  background_.ready = true;
  LayoutCaption();
  ApplyWindowRegion();
  InstallWindowProc(window);
  if (!mode_.layered && !embedded && HasSkinImage()) CreateShadow(window, Skin());
  BuildCaptionButtons(options.caption_buttons);
  // The background is drawn when the window is first composed: a program goes on to set its
  // caption's font and place its elements, and a background drawn now would be drawn again.
  if (IsWindowVisible(window)) {
    // Already on the screen, so already shown: presentations reach it from now on, and its
    // next paint draws the first skinned frame.
    MarkShown();
    lifecycle_.needs_recompose = true;
    if (mode_.layered) PostMessageA(window, WM_PAINT, 0, 0);
    else InvalidateRect(window, nullptr, FALSE);
  }
  return window;
}

void SkinWindow::BindHandle(HWND window) {
  window_ = window;
  ComputeFrameProperties(frame_.smooth_corners);
  if (mode_.layered) WriteProperty(window, window_property::kLayered, 1);
  SetHostWindow(window);
  TakeRecord(window);
  RECT rect = WindowRectInParent(window);
  float scale = Scale();
  ElementAttributes geometry;
  geometry.left = SizeToUnits(rect.left, scale), geometry.top = SizeToUnits(rect.top, scale);
  geometry.width = SizeToUnits(rect.right - rect.left, scale);
  geometry.height = SizeToUnits(rect.bottom - rect.top, scale);
  SetAttributes(geometry);
  if (!mode_.layered && HasSkinImage()) CreateShadow(window, Skin());
}

void SkinWindow::DisableOtherWindows() {
  std::vector<HWND> enabled;
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&enabled));
  for (HWND other : enabled) EnableWindow(other, FALSE);
  disabled_windows_ = std::move(enabled);
}

void SkinWindow::EndDialog() {
  // Announced while the window still exists (its close was accepted), or as it is destroyed.
  if (!lifecycle_.dialog_open) return;
  lifecycle_.dialog_open = false;
  NotifyWindowEvent(window_, EVENT_SYSTEM_DIALOGEND);
}

void SkinWindow::ReenableDisabledWindows() {
  std::vector<HWND> windows = std::move(disabled_windows_);
  disabled_windows_.clear();
  for (HWND other : windows)
    if (IsWindow(other)) EnableWindow(other, TRUE);
}

HWND SkinWindow::CreateNew(const CreateNewOptions& options) {
  if (window_) return nullptr;
  StoreOptions(options);
  if (!mode_.layered && !background_.nine_slice && (background_.picture_mode == 0 || background_.picture_mode == 1)) FlattenPicture(1000, true);
  mode_.modal = options.modal;
  routines_.on_create = options.on_create;
  lifecycle_.first_show_pending = true;
  if (options.register_class || class_name_.empty()) {
    if (!class_name_.empty()) UnregisterClassA(class_name_.c_str(), GetModuleHandleA(nullptr));
    class_name_ = NextClassName();
    if (!RegisterSkinClass(GetModuleHandleA(nullptr), class_name_, SkinWindowProc)) {
      class_name_.clear();
      return nullptr;
    }
  }
  // Sizes and a given place are in units: the window is made at the scale of the monitor it
  // opens on (its owner's, else the screen's centre).
  float scale = ScaleForNewWindow(options.owner);
  pending_scale_ = scale;
  int width = ToDevice(options.width, scale), height = ToDevice(options.height, scale);
  POINT centred = CentredPosition(options.owner, width, height);
  int x = options.x ? ToDevice(*options.x, scale) : centred.x, y = options.y ? ToDevice(*options.y, scale) : centred.y;
  // A given place converts by its edges, so a box laid out inside an area stays inside it.
  if (options.x) width = ToDevice(*options.x + options.width, scale) - x;
  if (options.y) height = ToDevice(*options.y + options.height, scale) - y;
  DWORD extended = 0;
  if (mode_.layered) extended |= WS_EX_LAYERED | (options.click_through ? WS_EX_TRANSPARENT : 0);
  if (options.topmost) extended |= WS_EX_TOPMOST;
  if (!options.show_in_taskbar) extended |= WS_EX_TOOLWINDOW;
  // The defaults come first: the creation routine runs inside CreateWindowExA (WM_CREATE)
  // and whatever caption or font it sets must stay.
  StoreText(options.caption);
  ApplyDefaultCaptionFont();
  if (mode_.modal) DisableOtherWindows();
  SkinWindow* outer = g_creating;
  g_creating = this;
  HWND window = CreateWindowExA(extended, class_name_.c_str(), options.caption.c_str(), kCreateNewStyle, x, y,
                                width, height, options.owner, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
  g_creating = outer;
  pending_scale_ = 0.0f;
  if (!window || window_ != window) {
    if (mode_.modal) ReenableDisabledWindows();
    return nullptr;
  }
  TakeOwnerUiState();
  // The system keeps the title as UTF-16 from the GBK caption (the routine may have changed it).
  SetWindowTitle(window, GetText().value_or(options.caption));
  background_.ready = true;
  LayoutCaption();
  ApplyWindowRegion();
  BuildCaptionButtons(options.caption_buttons);
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (record) record->modal = false;
  if (mode_.modal && record) {
    record->modal = true;
    // A reader reads a modal window as a dialog, from its start to its end.
    lifecycle_.dialog_open = true;
    NotifyWindowEvent(window, EVENT_SYSTEM_DIALOGSTART);
    RunMessageLoop();
  }
  return window;
}

HWND SkinWindow::CreateChildOn(HWND window, HWND parent, const SkinOptions& options) {
  if (!window || ReadProperty(window, window_property::kRecordNumber) > 0 || window_) return nullptr;
  LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_BORDER | WS_CAPTION);
  LONG_PTR extended = GetWindowLongPtrA(window, GWL_EXSTYLE) &
                      ~static_cast<LONG_PTR>(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME);
  constexpr LONG_PTR kToolTopEdge = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_WINDOWEDGE;
  if ((extended & kToolTopEdge) == kToolTopEdge) extended &= ~kToolTopEdge;
  mode_.reparented = false;
  if ((style & WS_POPUP) && parent) {
    style = (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD;
    SetWindowLongPtrA(window, GWL_STYLE, style);
    SetParent(window, parent);
    mode_.reparented = true;
  } else {
    SetWindowLongPtrA(window, GWL_STYLE, style);
  }
  SetWindowLongPtrA(window, GWL_EXSTYLE, extended & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  SkinOptions child = options;
  child.owner = GetAncestor(window, GA_ROOTOWNER);
  if (child.owner == window) child.owner = parent;
  child.layered = false;
  child.follow_owner = false;
  child.background_alpha = options.background_alpha.value_or(0);
  if (!SkinExisting(window, child, true)) return nullptr;
  WriteProperty(window, window_property::kEmbedded, 1);
  WriteProperty(window, window_property::kEmbeddingParent, reinterpret_cast<LONG_PTR>(owner_));
  if (WindowRecord* owner = WindowRegistry::Instance().Of(owner_)) owner->children.push_back(window);
  return window;
}

void SkinWindow::Release() {
  HWND window = window_;
  if (window) {
    // First cut every path into this object: window procedure, record number, timers.
    // When another subclass sits above ours, the window procedure cannot be put back: our
    // routine stays in the chain, and it finds the window's own procedure through
    // "Fc_hProc", which must then stay.
    bool unhooked = true;
    if (class_name_.empty() && previous_proc_) {
      unhooked = GetWindowLongPtrA(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&SkinWindowProc);
      if (unhooked) SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_proc_));
    }
    if (unhooked) RemoveProperty(window, window_property::kPreviousProc);
    WindowRegistry::Instance().Unpublish(window);
    DestroyShadow(window);  // a shadow never outlives its window's skin
    // The window's own cursor is destroyed below: the class must not keep showing it.
    if (cursor_ && GetClassLongPtrA(window, GCLP_HCURSOR) == reinterpret_cast<ULONG_PTR>(cursor_))
      SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursor(nullptr, IDC_ARROW)));
    KillTimer(window, kFadeTimerId);
    KillTimer(window, kPointerWatchTimerId);
    StopRoutineTimers(window);
    for (const char* name : {window_property::kIsSkinned, window_property::kLayered, window_property::kClipFrame, window_property::kClipCorner,
                             window_property::kBackground, window_property::kComposite, window_property::kFading,
                             window_property::kFadeSource, window_property::kFadeAlpha, window_property::kShown,
                             window_property::kShowEffectPlayed, window_property::kEmbedded,
                             window_property::kEmbeddingParent, window_property::kChildHidden,
                             window_property::kUpdatingPart})
      RemoveProperty(window, name);
    if (WindowRecord* owner = WindowRegistry::Instance().Of(owner_)) {
      if (mode_.attached_slot >= 1 && mode_.attached_slot <= static_cast<int>(owner->attached.size()))
        owner->attached[mode_.attached_slot - 1].free = true;
      auto& children = owner->children;
      children.erase(std::remove(children.begin(), children.end(), window), children.end());
    }
  }
  if (record_number_ > 0) {
    WindowRecord* record = WindowRegistry::Instance().At(record_number_);
    if (record && record->window == window) WindowRegistry::Instance().Free(record_number_);
  }
  Text class_name = class_name_;  // stays registered until the object creates another window
  ResetState();
  class_name_ = class_name;
}

void SkinWindow::RunMessageLoop() {
  MSG message;
  for (;;) {
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (!window_) return;
      WaitMessage();
      continue;
    }
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // the outer loop must end too
      return;
    }
    if (message.message == WM_NULL && message.hwnd) PostMessageA(message.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void ReleaseSkinnedWindows() {
  WindowRegistry& registry = WindowRegistry::Instance();
  for (int number = 1; number <= registry.Count(); ++number) {
    WindowRecord* record = registry.At(number);
    if (record && !record->free && record->object) record->object->Release();
  }
  StopAllRoutineTimers();
}

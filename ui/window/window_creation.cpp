// Creation and release of skinned windows, and the modal message loop.
#include <algorithm>

#include "ui/window/skin_atlas.h"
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
  StorePicture(options.picture);
  picture_mode_ = options.picture.empty() ? 0 : options.picture_mode;
  background_colour_ = options.background_colour;
  background_alpha_ = options.background_alpha.value_or(255);
  draggable_ = options.draggable;
  resizable_ = options.resizable;
  border_colour_ = options.border_colour;
  layered_ = options.layered;
  owner_ = options.owner;
  close_effect_ = options.close_effect;
  show_effect_ = options.show_effect;
  frame_ = options.frame;
  thin_frame_ = options.thin_frame;
  smooth_corners_ = options.smooth_corners;
  icon_ = options.icon;
  caption_button_style_ = options.caption_button_style;
  show_caption_ = options.show_caption;
  follow_owner_ = options.follow_owner && options.owner;
  ElementAttributes skin;
  skin.skin = &options.skin;
  skin.skin_word = options.skin.IsLoaded();
  SetAttributes(skin);
  if (options.skin.IsLoaded()) frame_width_ = options.skin.GetBorderWidth();
  else if (!frame_) frame_width_ = 0;
  else if (thin_frame_) frame_width_ = 2;
  else frame_width_ = layered_ ? 3 : 2;
}

void SkinWindow::StorePicture(const ByteSet& picture) {
  picture_ = picture;
  picture_nine_slice_ = !picture.empty() && HasGuideLines(picture);
  picture_skin_.Clear();
  if (picture_nine_slice_) picture_skin_.Load(picture);
}

void SkinWindow::ComputeFrameProperties(bool smooth_corners) {
  // Element clipping reads these; the window keeps its own copy to spare the lookups.
  if (frame_width_ > 0 && HasSkinImage()) {
    clip_frame_ = frame_width_;
    clip_corner_ = Skin().GetCornerSize();
  } else if (frame_width_ > 0 && frame_) {
    clip_frame_ = frame_width_ - 1;
    if (smooth_corners) clip_corner_ = 5;
  }
  if (layered_ && frame_ && smooth_corners) clip_corner_ = 8;
  if (clip_frame_) WriteProperty(window_, window_property::kClipFrame, clip_frame_);
  if (clip_corner_) WriteProperty(window_, window_property::kClipCorner, clip_corner_);
}

int SkinWindow::TakeRecord(HWND window) {
  record_number_ = WindowRegistry::Instance().Take(window, this);
  return record_number_;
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
  embedded_ = embedded;
  RECT rect = WindowRectInParent(window);
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  first_show_pending_ = true;
  Marker(0);
  StoreOptions(options);
  if (!layered_ && !picture_nine_slice_ && (picture_mode_ == 0 || picture_mode_ == 1))
    FlattenPicture(1000, picture_mode_ == 0 || embedded_);
  window_ = window;
  ComputeFrameProperties(options.smooth_corners);
  if (layered_) {
    LONG_PTR extended = GetWindowLongPtrA(window, GWL_EXSTYLE) | WS_EX_LAYERED;
    if (options.click_through) extended |= WS_EX_TRANSPARENT;
    SetWindowLongPtrA(window, GWL_EXSTYLE, extended);
    WriteProperty(window, window_property::kLayered, 1);
  }
  SetHostWindow(window);
  TakeRecord(window);
  if (follow_owner_) {
    if (WindowRecord* owner = WindowRegistry::Instance().Of(owner_)) {
      attached_slot_ = FreeAttachedSlot(owner_);
      if (attached_slot_ == 0) {
        owner->attached.emplace_back();
        attached_slot_ = static_cast<int>(owner->attached.size());
      }
      owner->attached[attached_slot_ - 1] = AttachedWindow{window, false, rect.left, rect.top};
      RECT owner_rect;
      GetWindowRect(owner_, &owner_rect);
      SetWindowPos(window, nullptr, owner_rect.left + rect.left, owner_rect.top + rect.top, width + 1, height + 1,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  ElementAttributes geometry;
  geometry.left = rect.left, geometry.top = rect.top, geometry.width = width + 1, geometry.height = height + 1;
  SetAttributes(geometry);
  SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) | WS_SYSMENU);
  char caption[512] = {};
  GetWindowTextA(window, caption, sizeof(caption));
  StoreText(caption);
  ApplyDefaultCaptionFont();
  decorations_.clear();
  routine_cache_.clear();
  background_ready_ = true;
  LayoutCaption();
  ApplyWindowRegion();
  InstallWindowProc(window);
  if (layered_) Redraw(false, false);
  return window;
}

void SkinWindow::BindHandle(HWND window) {
  window_ = window;
  ComputeFrameProperties(smooth_corners_);
  if (layered_) WriteProperty(window, window_property::kLayered, 1);
  SetHostWindow(window);
  TakeRecord(window);
  RECT rect = WindowRectInParent(window);
  ElementAttributes geometry;
  geometry.left = rect.left, geometry.top = rect.top;
  geometry.width = rect.right - rect.left, geometry.height = rect.bottom - rect.top;
  SetAttributes(geometry);
}

void SkinWindow::DisableOtherWindows() {
  std::vector<HWND> enabled;
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&enabled));
  for (HWND other : enabled) EnableWindow(other, FALSE);
  disabled_windows_ = std::move(enabled);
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
  if (!layered_ && !picture_nine_slice_ && (picture_mode_ == 0 || picture_mode_ == 1)) FlattenPicture(1000, true);
  modal_ = options.modal;
  on_create_ = options.on_create;
  first_show_pending_ = true;
  if (options.register_class || class_name_.empty()) {
    if (!class_name_.empty()) UnregisterClassA(class_name_.c_str(), GetModuleHandleA(nullptr));
    class_name_ = NextClassName();
    if (!RegisterSkinClass(GetModuleHandleA(nullptr), class_name_, SkinWindowProc)) {
      class_name_.clear();
      return nullptr;
    }
  }
  POINT centred = CentredPosition(options.owner, options.width, options.height);
  int x = options.x.value_or(centred.x), y = options.y.value_or(centred.y);
  DWORD extended = 0;
  if (layered_) extended |= WS_EX_LAYERED | (options.click_through ? WS_EX_TRANSPARENT : 0);
  if (options.topmost) extended |= WS_EX_TOPMOST;
  if (!options.show_in_taskbar) extended |= WS_EX_TOOLWINDOW;
  if (modal_) DisableOtherWindows();
  SkinWindow* outer = g_creating;
  g_creating = this;
  HWND window = CreateWindowExA(extended, class_name_.c_str(), options.caption.c_str(), kCreateNewStyle, x, y,
                                options.width, options.height, options.owner, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
  g_creating = outer;
  if (!window || window_ != window) {
    if (modal_) ReenableDisabledWindows();
    return nullptr;
  }
  StoreText(options.caption);
  ApplyDefaultCaptionFont();
  background_ready_ = true;
  LayoutCaption();
  ApplyWindowRegion();
  WindowRecord* record = WindowRegistry::Instance().Of(window);
  if (record) record->modal = false;
  if (modal_ && record) {
    record->modal = true;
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
  reparented_ = false;
  if ((style & WS_POPUP) && parent) {
    style = (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD;
    SetWindowLongPtrA(window, GWL_STYLE, style);
    SetParent(window, parent);
    reparented_ = true;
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
    if (class_name_.empty() && previous_proc_ &&
        GetWindowLongPtrA(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&SkinWindowProc))
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_proc_));
    RemoveProperty(window, window_property::kRecordNumber);
    // The window's own cursor is destroyed below: the class must not keep showing it.
    if (cursor_ && GetClassLongPtrA(window, GCLP_HCURSOR) == reinterpret_cast<ULONG_PTR>(cursor_))
      SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursor(nullptr, IDC_ARROW)));
    KillTimer(window, kFadeTimerId);
    StopRoutineTimers(window);
    for (const char* name : {window_property::kIsSkinned, window_property::kPreviousProc,
                             window_property::kLayered, window_property::kClipFrame, window_property::kClipCorner,
                             window_property::kBackground, window_property::kComposite, window_property::kFading,
                             window_property::kFadeSource, window_property::kFadeAlpha, window_property::kShown,
                             window_property::kShowEffectPlayed, window_property::kEmbedded,
                             window_property::kEmbeddingParent, window_property::kChildHidden,
                             window_property::kUpdatingPart})
      RemoveProperty(window, name);
    if (WindowRecord* owner = WindowRegistry::Instance().Of(owner_)) {
      if (attached_slot_ >= 1 && attached_slot_ <= static_cast<int>(owner->attached.size()))
        owner->attached[attached_slot_ - 1].free = true;
      auto& children = owner->children;
      children.erase(std::remove(children.begin(), children.end(), window), children.end());
    }
  }
  if (record_number_ > 0) {
    WindowRecord* record = WindowRegistry::Instance().At(record_number_);
    if (record && record->window == window) WindowRegistry::Instance().Free(record_number_);
  }
  ::Text class_name = class_name_;  // stays registered until the object creates another window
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

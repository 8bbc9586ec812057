#include "ui/window/toolkit.h"

#include "draw/gdiplus_api.h"

namespace {

HICON LoadSmallIcon(HINSTANCE instance) {
  HICON icon = static_cast<HICON>(
      LoadImageA(instance, MAKEINTRESOURCEA(kAppIconResource), IMAGE_ICON, 16, 16, 0));
  if (!icon) icon = static_cast<HICON>(LoadImageA(instance, "DEFAULT_ICON", IMAGE_ICON, 16, 16, 0));
  return icon;
}

// Shadow windows draw themselves with UpdateLayeredWindow and take no input.
LRESULT CALLBACK ShadowWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCHITTEST) return HTTRANSPARENT;
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

ToolkitState& Toolkit() {
  static ToolkitState state;
  return state;
}

void StartToolkit(HINSTANCE instance) {
  EnsureGdiplusStarted();
  ToolkitState& state = Toolkit();
  if (!state.default_icon) state.default_icon = LoadSmallIcon(instance);
  state.ibeam_cursor = LoadCursor(nullptr, IDC_IBEAM);
  RegisterSkinClass(instance, kShadowClassName, ShadowWindowProc);
}

void StopToolkit() {
  ToolkitState& state = Toolkit();
  if (state.default_icon) DestroyIcon(state.default_icon);
  state = ToolkitState{};
}

bool RegisterSkinClass(HINSTANCE instance, const Text& class_name, WNDPROC window_procedure) {
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hIcon = Toolkit().default_icon;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = class_name.c_str();  // the system copies the name
  return RegisterClassExA(&window_class) != 0;
}

/*
 * Registers the window class and creates the application's top-level popup window, then pumps its
 * messages until it is closed. CreateAppWindow registers the class, creates the window, sets its
 * title, runs the caller's callback and only then shows and paints it. RunAppMessageLoop runs
 * next; it ends when WM_DESTROY posts a quit message with code 0.
 */
#include "app/app_window.h"

#include "ui/core/window_title.h"

namespace {

LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

bool RegisterAppWindowClass(HINSTANCE instance, HICON icon) {
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_DBLCLKS;  // the page's elements get double clicks (the folder field selects all)
  window_class.lpfnWndProc = AppWindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = icon;
  window_class.hIconSm = icon;  // already 16x16: the system need not make a small copy
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = kAppWindowClass;
  // A class already registered counts as success, so a second call to CreateAppWindow in the same
  // process still gets a window.
  return RegisterClassExA(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HWND CreateAppWindow(HINSTANCE instance, HICON icon, const std::function<void(HWND)>& on_created) {
  if (!RegisterAppWindowClass(instance, icon)) return nullptr;
  HWND window = CreateWindowExA(0, kAppWindowClass, kAppWindowCaption,
                                WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, kAppWindowX,
                                kAppWindowY, kAppWindowWidth, kAppWindowHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return nullptr;
  SetWindowTitle(window, kAppWindowCaption);
  // The callback runs while the window is still hidden, so the page is built before the first
  // paint.
  if (on_created) on_created(window);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return window;
}

int RunAppMessageLoop() {
  MSG message;
  // GetMessage returns 0 for WM_QUIT and -1 on an error; testing for > 0 ends the loop in both
  // cases.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // After WM_QUIT, wParam holds the code given to PostQuitMessage, here 0.
  return static_cast<int>(message.wParam);
}

// The floor of start-up speed: one layered popup of the installer's size and place, filled
// with the installer's background colour and presented with UpdateLayeredWindow, as the
// installer presents its page. Ends on WM_CLOSE.
#include <windows.h>

namespace {

constexpr int kX = 50, kY = 50, kWidth = 353, kHeight = 287;
constexpr DWORD kAzure = 0xFF0088FF;  // premultiplied ARGB, opaque

// The default procedure destroys the window on WM_CLOSE. The resulting WM_DESTROY posts the quit
// message that ends the loop in WinMain.
LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void Present(HWND window) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kWidth;
  // A negative height makes the DIB top-down, so row 0 of the bits is the top of the window.
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && memory) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    auto* pixels = static_cast<DWORD*>(bits);
    // Fills all 353 * 287 = 101,311 pixels of the section with one colour.
    for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = kAzure;
    POINT origin = {0, 0}, position = {kX, kY};
    SIZE size = {kWidth, kHeight};
    // Uses per-pixel source alpha with a constant alpha of 255, so the premultiplied pixels are
    // taken as they are.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(window, screen, &position, &size, memory, &origin, 0, &blend, ULW_ALPHA);
    // The bitmap is deselected before it is deleted below.
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = FloorProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = "QuillonStartFloor";
  RegisterClassExA(&window_class);
  HWND window = CreateWindowExA(WS_EX_LAYERED, window_class.lpszClassName, "start floor", WS_POPUP, kX, kY, kWidth,
                                kHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  // The layered content is set before the window is shown, so the first frame shown is already the
  // filled one.
  Present(window);
  ShowWindow(window, SW_SHOWNORMAL);
  MSG message;
  // The loop stops on WM_QUIT, where GetMessageA returns 0, and on an error, where it returns -1.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

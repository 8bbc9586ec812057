// The sample product's program. On start it leaves a stamp file beside itself, so that an
// install can be seen to have started it, then shows a window saying the product is installed.
#include <windows.h>

namespace {

const char kClassName[] = "QuillonProductWindow";
const char kMessage[] = "Quillon 已安装，欢迎使用！";

// Writes "quill.started" into the folder of the running program by replacing the file-name part of
// its own path. It gives up silently when the path cannot be read or the result would not fit.
void WriteStartStamp() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means the path was truncated.
  if (length == 0 || length >= MAX_PATH) return;
  char* name = path;
  // Stepping with CharNextA moves a whole double-byte character at a time, so a trail byte that
  // equals '\\' is never taken for a separator.
  for (char* p = path; *p; p = CharNextA(p)) {
    if (*p == '\\') name = p + 1;
  }
  const char stamp[] = "quill.started";
  // sizeof(stamp) counts the terminating zero, so the check includes room for it.
  if (name - path + sizeof(stamp) > MAX_PATH) return;
  lstrcpyA(name, stamp);
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  // 9 is the length of "started\r\n" without its zero.
  WriteFile(file, "started\r\n", 9, &written, nullptr);
  CloseHandle(file);
}

LRESULT CALLBACK ProductWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      DrawTextA(dc, kMessage, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      // Ends the message loop in WinMain, so closing the window ends the program.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WriteStartStamp();
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = ProductWindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kClassName;
  RegisterClassA(&window_class);
  HWND window = CreateWindowA(kClassName, "Quillon", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              420, 180, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, show);
  MSG message;
  // GetMessageA returns -1 on error, so the loop tests for greater than zero and stops on both 0
  // and -1.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

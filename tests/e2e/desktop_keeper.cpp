// desktop_keeper.exe: holds the test display's Wine desktop open for a whole test run.
// Wine closes a desktop, and ends its explorer.exe, a second after its last program ends; the
// next program then starts a new explorer, which under load now and then fails to set the
// display up, and that program gets no window at all. Kept running beside the tests, this
// program is a user of the desktop with no visible window, so one explorer serves the run.
// It ends when its window gets WM_CLOSE, or when the Wine server is stopped.
//
// `desktop_keeper.exe --wait` instead waits until a keeper holds the desktop (its window
// exists), at most a minute, and ends with 0 then, 1 otherwise. scripts/with-display runs it
// before the tests: a test that started the desktop's explorer itself would leave it holding
// that test's output pipe, and CTest would wait for ever. Under qemu a keeper takes seconds.
#include <windows.h>

#include <cstring>

namespace {

constexpr char kClassName[] = "QuillonDesktopKeeper";

int WaitForKeeper() {
  for (int tries = 0; tries < 600; ++tries) {
    if (FindWindowExA(HWND_MESSAGE, nullptr, kClassName, nullptr)) return 0;
    Sleep(100);
  }
  return 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  if (std::strcmp(arguments, "--wait") == 0) return WaitForKeeper();
  GetDesktopWindow();  // starts the desktop's explorer now if none runs
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  if (!RegisterClassA(&window_class)) return 1;
  // A message-only window: never shown, never listed among the display's windows.
  if (!CreateWindowA(window_class.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr))
    return 1;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}

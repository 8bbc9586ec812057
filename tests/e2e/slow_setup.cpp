// slow_setup.exe: the installer as it ships (its page, window, worker and payload) on a slow
// disk: every write of the install's file layer waits QUILLON_SLOW_WRITE_MS milliseconds
// (default 20) first. The end-to-end steps use it to act while an install is surely running.
#include <windows.h>

#include <cstdlib>

#include "app/system/file_layer.h"
#include "app/installer.h"
#include "app/page/installer_page.h"

namespace {

DWORD g_delay_ms = 20;

BOOL WINAPI SlowWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  Sleep(g_delay_ms);
  return WriteFile(file, data, size, written, overlapped);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (const char* delay = std::getenv("QUILLON_SLOW_WRITE_MS")) g_delay_ms = static_cast<DWORD>(std::atoi(delay));
  FileLayer().write_file = &SlowWrite;
  static Installer installer([](Installer& self, HWND window) -> InstallPage* {
    InstallerPage& page = self.Globals().Make<InstallerPage>(self.Objects(), self.ActionsForPage());
    page.BuildPage(window);
    return &page;
  });
  return installer.Main(instance);
}

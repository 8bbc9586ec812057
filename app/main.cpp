// Quillon Setup's entry.
#include <windows.h>

#include "app/image/payload.h"
#include "app/installer.h"
#include "app/page/installer_page.h"
#include "app/uninstall/uninstaller.h"

namespace {

// Only System32 is searched for DLLs from here on, so nothing planted beside the exe or
// in the current folder is loaded. The call is looked up because Windows 7 without
// KB2533623 lacks it.
void RestrictDllSearchToSystem32() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  auto set_directories = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
  if (set_directories) set_directories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  RestrictDllSearchToSystem32();
  // The same program without its payload is the product's uninstaller (Uninst.exe).
  if (!PayloadCarried()) return RunUninstaller(instance, GetCommandLineW());
  static Installer installer([](Installer& self, HWND window) -> InstallPage* {
    InstallerPage& page = self.Globals().Make<InstallerPage>(self.Objects(), self.ActionsForPage());
    page.BuildPage(window);
    return &page;
  });
  return installer.Run(instance, GetCommandLineW());
}

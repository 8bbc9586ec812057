#pragma once
// Loading a system DLL at run time from the system folder only, never from the program's
// folder, the current folder or PATH.
#include <windows.h>

using LoadLibraryExFunction = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);

// Loads `name` (such as L"gdiplus.dll") with LOAD_LIBRARY_SEARCH_SYSTEM32. Windows 7 without
// the update that adds that flag refuses it (ERROR_INVALID_PARAMETER); then the DLL is
// loaded by its full path in the system folder. `load` is the loader (a test's stand-in).
HMODULE LoadSystemLibrary(const wchar_t* name, LoadLibraryExFunction load = &LoadLibraryExW);

// Points `function` at the export `name` of `module`, or at nothing when it has none.
template <class Function>
void ResolveFunction(HMODULE module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

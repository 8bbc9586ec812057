// A DLL planted beside a program to see whether the program loads it: on load it leaves
// "<its own path>.loaded". It exports the two GDI+ entry points that a naive program
// imports statically, so such a program can start with it.
#include <windows.h>

namespace {

void LeaveLoadedMark(HINSTANCE module) {
  char path[MAX_PATH + 16];
  DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  lstrcatA(path, ".loaded");
  HANDLE mark = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
}

}  // namespace

extern "C" {

__declspec(dllexport) int WINAPI GdiplusStartup(ULONG_PTR* token, const void*, void*) {
  if (token) *token = 0;
  return 18;  // GdiplusNotInitialized
}

__declspec(dllexport) void WINAPI GdiplusShutdown(ULONG_PTR) {}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) LeaveLoadedMark(module);
  return TRUE;
}

}  // extern "C"

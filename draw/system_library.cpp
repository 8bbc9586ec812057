#include "draw/system_library.h"

#include <string>

namespace {

std::wstring SystemFolderPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring path(folder, length);
  if (path.back() != L'\\') path += L'\\';
  return path + name;
}

}  // namespace

HMODULE LoadSystemLibrary(const wchar_t* name, LoadLibraryExFunction load) {
  HMODULE module = load(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  std::wstring path = SystemFolderPath(name);
  // A full path is loaded from exactly there; the altered search path makes the DLL's own
  // dependencies come from its folder, the system folder, too.
  return path.empty() ? nullptr : load(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

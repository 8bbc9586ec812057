// System DLLs come from the system folder only, also on a Windows 7 that refuses
// LOAD_LIBRARY_SEARCH_SYSTEM32: then the DLL is loaded by its full path there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/system_library.h"

namespace {

struct LoadCall {
  std::wstring name;
  DWORD flags;
};
std::vector<LoadCall> g_calls;

// Windows 7 without its update: the search flags are an invalid parameter.
HMODULE WINAPI OldLoader(LPCWSTR name, HANDLE file, DWORD flags) {
  g_calls.push_back({name, flags});
  if (flags & LOAD_LIBRARY_SEARCH_SYSTEM32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryExW(name, file, flags);
}

// A system that knows the flag but has no such DLL.
HMODULE WINAPI MissingLoader(LPCWSTR name, HANDLE, DWORD flags) {
  g_calls.push_back({name, flags});
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

TEST(LoadSystemLibrary, UsesTheSearchFlagWhereItIsKnown) {
  HMODULE module = LoadSystemLibrary(L"gdiplus.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddress(module, "GdiplusStartup"), nullptr);
}

TEST(LoadSystemLibrary, LoadsByFullSystemPathWhenTheFlagIsRefused) {
  g_calls.clear();
  HMODULE module = LoadSystemLibrary(L"gdiplus.dll", &OldLoader);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].name, L"gdiplus.dll");
  EXPECT_EQ(g_calls[0].flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
  EXPECT_EQ(g_calls[1].name, SystemFolder() + L"\\gdiplus.dll");
  EXPECT_EQ(g_calls[1].flags & LOAD_LIBRARY_SEARCH_SYSTEM32, 0u);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module, GetModuleHandleW(L"gdiplus.dll"));
}

TEST(LoadSystemLibrary, AMissingDllIsNotLookedForElsewhere) {
  g_calls.clear();
  EXPECT_EQ(LoadSystemLibrary(L"absent.dll", &MissingLoader), nullptr);
  EXPECT_EQ(g_calls.size(), 1u);
}

}  // namespace

#include "draw/gdiplus_api.h"

namespace {

ULONG_PTR g_gdiplus_token = 0;

template <class Function>
bool Resolve(HMODULE module, const char* name, Function& slot) {
  FARPROC address = module ? GetProcAddress(module, name) : nullptr;
  if (!address) return false;
  slot = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
  return true;
}

struct LoadedApi {
  GdiplusApi table;
  bool complete = false;

  LoadedApi() {
    // System32 only: never the exe's folder, the current folder or PATH.
    HMODULE module = LoadLibraryExW(L"gdiplus.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    complete = module != nullptr;
    complete &= Resolve(module, "GdiplusStartup", table.GdiplusStartup);
    complete &= Resolve(module, "GdiplusShutdown", table.GdiplusShutdown);
#define QUILLON_RESOLVE_GDIPLUS_FUNCTION(name) complete &= Resolve(module, #name, table.name);
    QUILLON_GDIPLUS_FLAT_FUNCTIONS(QUILLON_RESOLVE_GDIPLUS_FUNCTION)
#undef QUILLON_RESOLVE_GDIPLUS_FUNCTION
  }
};

const LoadedApi& Loaded() {
  static const LoadedApi api;
  return api;
}

}  // namespace

const GdiplusApi& Gdip() { return Loaded().table; }

bool GdiplusAvailable() { return Loaded().complete; }

ULONG_PTR GdiplusToken() { return g_gdiplus_token; }

ULONG_PTR StartGdiplus() {
  Gdiplus::GdiplusStartupInput input;  // version 1, no callback, nothing suppressed
  ULONG_PTR token = 0;
  if (Gdip().GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 0;
  return token;
}

ULONG_PTR EnsureGdiplusStarted() {
  if (g_gdiplus_token == 0) g_gdiplus_token = StartGdiplus();
  return g_gdiplus_token;
}

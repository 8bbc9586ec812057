#include "draw/gdiplus_api.h"

#include <cstring>

#include "draw/system_library.h"

namespace {

ULONG_PTR g_gdiplus_token = 0;

// Static storage with constant initial values (the stubs), so the addresses of its members
// are constants and the table below is plain read-only data, not code.
GdiplusApi g_api;

struct Slot {
  const char* name;
  void* function_pointer;  // the address of one member of g_api
};

const Slot kSlots[] = {
    {"GdiplusStartup", &g_api.GdiplusStartup},
    {"GdiplusShutdown", &g_api.GdiplusShutdown},
#define QUILLON_GDIPLUS_SLOT(name) {#name, &g_api.name},
    QUILLON_GDIPLUS_FLAT_FUNCTIONS(QUILLON_GDIPLUS_SLOT)
#undef QUILLON_GDIPLUS_SLOT
};

// Fills g_api from gdiplus.dll in System32 (never the exe's folder, the current folder or
// PATH). Returns true when every function was found; missing ones keep their stubs.
bool LoadApi() {
  HMODULE module = LoadSystemLibrary(L"gdiplus.dll");
  if (!module) return false;
  bool complete = true;
  for (const Slot& slot : kSlots) {
    FARPROC address = GetProcAddress(module, slot.name);
    if (address) {
      std::memcpy(slot.function_pointer, &address, sizeof(address));
    } else {
      complete = false;
    }
  }
  return complete;
}

bool Loaded() {
  static const bool complete = LoadApi();
  return complete;
}

}  // namespace

const GdiplusApi& Gdip() {
  Loaded();
  return g_api;
}

bool GdiplusAvailable() { return Loaded(); }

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

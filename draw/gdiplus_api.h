#pragma once
// The GDI+ flat API, loaded at run time from the System32 folder only.
//
// The program has no static import of gdiplus.dll, so a gdiplus.dll planted beside the exe
// is never loaded. Every function the drawing layer calls is listed below; its type is the
// SDK declaration's. A function that could not be found answers GdiplusNotInitialized (or
// a null pointer), so a missing GDI+ leaves drawing empty instead of crashing.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

// Flat functions from namespace Gdiplus::DllExports. Extend this list as wrappers need more.
#define QUILLON_GDIPLUS_FLAT_FUNCTIONS(X) \
  X(GdipCreateFromHDC)                    \
  X(GdipDeleteGraphics)

namespace gdiplus_api_detail {

template <class Function>
struct Missing;

template <class Result, class... Args>
struct Missing<Result(WINAPI*)(Args...)> {
  static Result WINAPI Call(Args...) {
    if constexpr (std::is_void_v<Result>) {
      return;
    } else if constexpr (std::is_pointer_v<Result>) {
      return nullptr;
    } else {
      return static_cast<Result>(Gdiplus::GdiplusNotInitialized);
    }
  }
};

}  // namespace gdiplus_api_detail

struct GdiplusApi {
  template <class Function>
  static constexpr Function kMissing = &gdiplus_api_detail::Missing<Function>::Call;

  decltype(&Gdiplus::GdiplusStartup) GdiplusStartup = kMissing<decltype(&Gdiplus::GdiplusStartup)>;
  decltype(&Gdiplus::GdiplusShutdown) GdiplusShutdown = kMissing<decltype(&Gdiplus::GdiplusShutdown)>;
#define QUILLON_DECLARE_GDIPLUS_FUNCTION(name) \
  decltype(&Gdiplus::DllExports::name) name = kMissing<decltype(&Gdiplus::DllExports::name)>;
  QUILLON_GDIPLUS_FLAT_FUNCTIONS(QUILLON_DECLARE_GDIPLUS_FUNCTION)
#undef QUILLON_DECLARE_GDIPLUS_FUNCTION
};

// The table, loaded on first use. Never null.
const GdiplusApi& Gdip();

// True when gdiplus.dll was found in System32 and every listed function resolved.
bool GdiplusAvailable();

// The token of the running GDI+ start-up, 0 while GDI+ has not (successfully) started.
ULONG_PTR GdiplusToken();

// Starts GDI+ (version 1, no debug callback, background thread and external codecs on)
// and returns the token, 0 on failure. Does not store it: see EnsureGdiplusStarted.
ULONG_PTR StartGdiplus();

// Starts GDI+ once per process: calls StartGdiplus while the stored token is 0 and keeps
// the result, so a failed start is tried again by the next caller.
ULONG_PTR EnsureGdiplusStarted();

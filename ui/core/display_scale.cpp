// Display scales from the system's DPI queries, and the unit conversions.
#include "ui/core/display_scale.h"

#include <cmath>
#include <vector>

#include "draw/system_library.h"
#include "ui/core/window_registry.h"

namespace {

// Every scale is a DPI divided by this, so 96 DPI is scale 1 and 144 DPI is scale 1.5.
constexpr float kBaseDpi = 96.0f;

// Functions newer than the oldest supported system are looked up at run time.
using DpiForWindowFunction = UINT(WINAPI*)(HWND);
using DpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

DpiForWindowFunction DpiForWindow() {
  // The lookup runs once, on the first call, and the result is kept; it stays nullptr when user32
  // has no such function, and callers then fall back to the monitor or the system DPI.
  static DpiForWindowFunction function = [] {
    DpiForWindowFunction found = nullptr;
    ResolveFunction(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow", found);
    return found;
  }();
  return function;
}

// shcore (Windows 8.1 on) comes from the system folder only, and stays loaded for the
// process like the system's own DLLs: the scale is asked for until the last window goes.
DpiForMonitorFunction DpiForMonitor() {
  static DpiForMonitorFunction function = [] {
    DpiForMonitorFunction found = nullptr;
    if (HMODULE shcore = LoadSystemLibrary(L"shcore.dll")) ResolveFunction(shcore, "GetDpiForMonitor", found);
    return found;
  }();
  return function;
}

// Only DPIs from 24 to 960 are believed, and any other answer gives 1.0: 120 gives 1.25, while 0
// (no answer) gives 1.0.
float ScaleOfDpi(UINT dpi) { return dpi >= 24 && dpi <= 960 ? static_cast<float>(dpi) / kBaseDpi : 1.0f; }

float MonitorScale(HMONITOR monitor) {
  UINT x = 0, y = 0;
  // Only the horizontal DPI is used; a missing monitor, a missing function, a failed call or an x
  // of 0 each fall through to the system scale.
  if (monitor && DpiForMonitor() && SUCCEEDED(DpiForMonitor()(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x)
    return ScaleOfDpi(x);
  return SystemDisplayScale();
}

}  // namespace

float SystemDisplayScale() {
  // The screen's DC is released before the answer is turned into a scale; a failed GetDC or a
  // non-positive answer reaches ScaleOfDpi as 0 and so gives 1.0.
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return ScaleOfDpi(dpi > 0 ? static_cast<UINT>(dpi) : 0);
}

float DisplayScaleOf(HWND window) {
  // The window's own DPI comes first; a 0 answer falls through to the monitor nearest the window,
  // and a null window goes straight to the system scale.
  if (window && DpiForWindow()) {
    if (UINT dpi = DpiForWindow()(window)) return ScaleOfDpi(dpi);
  }
  return window ? MonitorScale(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)) : SystemDisplayScale();
}

// Taking the nearest monitor means a point off every monitor still gets a scale.
float DisplayScaleAt(POINT point) { return MonitorScale(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST)); }

float ScaleForNewWindow(HWND owner) {
  // An owner the registry knows answers through ScaleOf, and any other live window through its
  // monitor's DPI.
  if (owner && IsWindow(owner)) return WindowRegistry::Instance().Of(owner) ? ScaleOf(owner) : DisplayScaleOf(owner);
  // With no usable owner, the centre of the primary screen decides.
  return DisplayScaleAt(POINT{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2});
}

int ToDevice(int units, float scale) {
  // Scale 1 returns the input exactly; otherwise the product is rounded half away from zero, so 7
  // units at 1.5 gives 10.5, then 11, and -7 gives -11.
  return scale == 1.0f ? units : static_cast<int>(std::lround(units * static_cast<double>(scale)));
}

RECT ToDevice(const RECT& units, float scale) {
  return RECT{ToDevice(units.left, scale), ToDevice(units.top, scale), ToDevice(units.right, scale),
              ToDevice(units.bottom, scale)};
}

bool DeviceRectHolds(const RECT& units, POINT point, float scale) {
  RECT device = ToDevice(units, scale);
  // All four edges count as inside, right and bottom included.
  return device.left <= point.x && point.x <= device.right && device.top <= point.y && point.y <= device.bottom;
}

int ToUnits(int device, float scale) {
  if (scale == 1.0f || scale <= 0.0f) return device;
  // The pixel's centre is divided by the scale and floored: device 2 at 1.5 gives 2.5 / 1.5 =
  // 1.67, so unit 1, and device -1 gives -0.33, so unit -1.
  return static_cast<int>(std::floor((device + 0.5) / scale));
}

int SizeToUnits(int device, float scale) {
  if (scale == 1.0f || scale <= 0.0f) return device;
  // Rounded to nearest, so at 1.5 a size of 15 gives 10 and a size of 16 gives 11.
  return static_cast<int>(std::lround(device / static_cast<double>(scale)));
}

RECT ToUnitsInside(const RECT& device, float scale) {
  if (scale == 1.0f || scale <= 0.0f) return device;
  // The small epsilon keeps an edge that lands exactly on a unit from being pushed one unit
  // inwards by floating error: at 1.5, left 3 stays 2.0 and left 4 rounds up to 3.
  auto up = [scale](LONG value) { return static_cast<LONG>(std::ceil(value / static_cast<double>(scale) - 1e-6)); };
  auto down = [scale](LONG value) { return static_cast<LONG>(std::floor(value / static_cast<double>(scale) + 1e-6)); };
  // Right and bottom round down, so at 1.5 a right of 10 (6.67) becomes 6.
  return RECT{up(device.left), up(device.top), down(device.right), down(device.bottom)};
}

GdiRegion ToDevice(const GdiRegion& units, float scale) {
  if (!units) return GdiRegion();
  DWORD size = GetRegionData(units.get(), 0, nullptr);
  // A size of 0 means the data could not be read, and the answer is an empty rectangle region
  // rather than no region.
  if (size == 0) return GdiRegion(CreateRectRgn(0, 0, 0, 0));
  std::vector<char> storage(size);
  auto* data = reinterpret_cast<RGNDATA*>(storage.data());
  if (GetRegionData(units.get(), size, data) == 0) return GdiRegion(CreateRectRgn(0, 0, 0, 0));
  if (scale == 1.0f) return GdiRegion(ExtCreateRegion(nullptr, size, data));
  // Each rectangle is scaled on its own, edges rounded like ToDevice, so that neighbouring
  // rectangles still meet without a gap.
  auto* rects = reinterpret_cast<RECT*>(data->Buffer);
  // Buffer holds nCount RECTs after the header, and each one is scaled in place.
  for (DWORD i = 0; i < data->rdh.nCount; ++i) rects[i] = ToDevice(rects[i], scale);
  // The rounding keeps the order of the values, so the scaled bounds still enclose every scaled
  // rectangle.
  data->rdh.rcBound = ToDevice(data->rdh.rcBound, scale);
  return GdiRegion(ExtCreateRegion(nullptr, size, data));
}

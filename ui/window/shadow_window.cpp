// The shadow window: its registry, its window procedure, painting and following its window.
#include "ui/window/shadow_window.h"

#include <vector>

#include "ui/core/buffer.h"
#include "ui/core/buffer_canvas.h"
#include "ui/core/display_scale.h"
#include "ui/core/window_properties.h"
#include "ui/window/skin_window.h"
#include "ui/window/toolkit.h"

namespace shadow_property {
// Both windows carry properties so each can find the other. kRecordNumber is a 1-based index into
// Shadows(), and RecordOf finds no record for any number below 1.
constexpr char kShadow[] = "Yyck_yyWxck";      // on the window: its shadow
constexpr char kShadowed[] = "Yyck_yyfck";     // on the shadow: its window
constexpr char kWidth[] = "Yyck_yykd";         // on the shadow: how far it reaches out
constexpr char kCorner[] = "Yyck_yyysd";       // on the shadow: corner of the cut-out
constexpr char kRecordNumber[] = "Yyck_bkID";  // on the shadow: its record
}  // namespace shadow_property

namespace {

// One slot per shadow that was created with a loaded skin. A freed slot stays in the vector and
// TakeRecord reuses it, so numbers already written on other shadows keep pointing at the same
// slots.
struct ShadowRecord {
  HWND shadow = nullptr;
  StateImage skin;  // the shadow's own copy
  bool free = false;
};

std::vector<ShadowRecord>& Shadows() {
  // Records are reused and never erased, so the vector only grows to the largest number of shadows
  // alive at once.
  static auto* shadows = new std::vector<ShadowRecord>;  // never destroyed, like the registry
  return *shadows;
}

// What CreateWindowExA hands to WM_CREATE (its creation parameter).
struct ShadowParameters {
  // The window being shadowed; it becomes the shadow's owner through CreateWindowExA.
  HWND window;
  // How far the shadow reaches out on each side, in units; PaintShadow also uses it as the
  // cut-out's offset.
  int width;
  int corner;
  // Points at CreateShadow's argument, so it is only valid during CreateWindowExA; OnCreate copies
  // the image into a record.
  const StateImage* skin;
};

// First fit: takes the lowest free slot, or appends one when none is free, and returns its index
// plus one. With slots [busy, free, busy] it returns 2. With three busy slots it appends a fourth
// and returns 4.
int TakeRecord(HWND shadow, const StateImage& skin) {
  std::vector<ShadowRecord>& shadows = Shadows();
  size_t at = 0;
  while (at < shadows.size() && !shadows[at].free) ++at;
  if (at == shadows.size()) shadows.emplace_back();
  shadows[at] = ShadowRecord{shadow, skin, false};
  return static_cast<int>(at) + 1;
}

// Besides the range check, the slot must be in use and hold this very handle. A number left on a
// shadow after its slot was freed or reused by another shadow therefore gives null, not someone
// else's record.
ShadowRecord* RecordOf(HWND shadow) {
  int number = static_cast<int>(ReadProperty(shadow, shadow_property::kRecordNumber));
  std::vector<ShadowRecord>& shadows = Shadows();
  if (number < 1 || number > static_cast<int>(shadows.size())) return nullptr;
  ShadowRecord& record = shadows[number - 1];
  return !record.free && record.shadow == shadow ? &record : nullptr;
}

// The window's screen rectangle, grown on every side by the shadow width converted to device
// pixels at the window's scale.
RECT GrownRect(HWND window, int width) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  width = ToDevice(width, ScaleOf(window));  // the shadow's width is in units
  InflateRect(&rect, width, width);
  return rect;
}

// Draws the skin over the whole shadow, clears the area where the window's client area lies, then
// hands the image to the layered window at its current screen position. A shadow without a record
// (its skin was not loaded) or without a linked window is never drawn.
void PaintShadow(HWND shadow) {
  ShadowRecord* record = RecordOf(shadow);
  HWND window = reinterpret_cast<HWND>(ReadProperty(shadow, shadow_property::kShadowed));
  if (!record || !window) return;
  // Width and corner are in units; the image is drawn at the shadowed window's scale.
  float scale = ScaleOf(window);
  // The shadow is grown by this width on every side, so the window's client area starts this many
  // units in from the shadow's corner.
  int d = static_cast<int>(ReadProperty(shadow, shadow_property::kWidth));
  int corner = static_cast<int>(ReadProperty(shadow, shadow_property::kCorner));
  RECT own = {}, inner = {};
  GetWindowRect(shadow, &own);
  GetClientRect(window, &inner);
  // Sized in device pixels of the shadow's current rectangle; the skin is then laid out in the
  // buffer's units.
  Buffer image(own.right - own.left, own.bottom - own.top, scale);
  if (!image) return;
  {
    // The canvas lives only in this block, so its drawing is finished before the cut-out is
    // cleared and the image is presented.
    BufferCanvas canvas(image);
    if (!canvas.ready()) return;
    record->skin.SetBounds(0, 0, image.UnitWidth(), image.UnitHeight());
    record->skin.DrawNormal(canvas.graphics());
  }
  // The window's own area stays clear: the shadow never covers the window.
  RECT cut = {d, d, d + SizeToUnits(inner.right, scale), d + SizeToUnits(inner.bottom, scale)};
  // A corner below 1 gives a square cut-out. Otherwise the rounded corner is clamped to at most
  // 100, so a corner of 150 is drawn as 100.
  GdiRegion cut_out = corner < 1 ? GdiRegion::Rect(cut)
                                 : GdiRegion::RoundRect(cut.left, cut.top, cut.right + 1, cut.bottom + 1,
                                                        std::min(std::max(corner, 1), 100));
  // Pixels set to 0 have zero alpha, so the opaque window shows through and the shadow never draws
  // over it.
  FillRegion(image, cut_out, 0);
  // The constant alpha of 255 leaves the per-pixel alpha of the image in charge of the shadow's
  // transparency.
  UpdateLayered(shadow, image.dc(), 255, own.left, own.top, image.width(), image.height());
}

// The links are written first because GrownRect and PaintShadow below read them. A record is only
// taken for a loaded skin; without one, the shadow exists but is never painted.
void OnCreate(HWND shadow, const ShadowParameters& parameters) {
  WriteProperty(parameters.window, shadow_property::kShadow, reinterpret_cast<LONG_PTR>(shadow));
  WriteProperty(shadow, shadow_property::kShadowed, reinterpret_cast<LONG_PTR>(parameters.window));
  WriteProperty(shadow, shadow_property::kWidth, parameters.width);
  WriteProperty(shadow, shadow_property::kCorner, parameters.corner);
  if (parameters.skin && parameters.skin->IsLoaded())
    WriteProperty(shadow, shadow_property::kRecordNumber, TakeRecord(shadow, *parameters.skin));
  RECT rect = GrownRect(parameters.window, parameters.width);
  // This replaces the 100x100 placeholder size from CreateShadow with the grown rectangle, without
  // activating anything.
  SetWindowPos(shadow, HWND_BOTTOM, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOACTIVATE);
  PaintShadow(shadow);
}

void OnDestroy(HWND shadow) {
  // Clearing the handle and the skin copy makes the slot match no shadow until TakeRecord hands it
  // out again.
  if (ShadowRecord* record = RecordOf(shadow)) {
    record->free = true;
    record->skin.Clear();
    record->shadow = nullptr;
  }
  HWND window = reinterpret_cast<HWND>(ReadProperty(shadow, shadow_property::kShadowed));
  // The window's link is only removed while it still names this shadow, so a newer shadow of the
  // same window keeps its link.
  if (ReadProperty(window, shadow_property::kShadow) == reinterpret_cast<LONG_PTR>(shadow))
    RemoveProperty(window, shadow_property::kShadow);
  for (const char* name : {shadow_property::kShadowed, shadow_property::kWidth, shadow_property::kCorner,
                           shadow_property::kRecordNumber})
    RemoveProperty(shadow, name);
}

}  // namespace

// A size change repaints because the layered image must match the new size. Hit testing returns
// HTTRANSPARENT and mouse activation is refused, so the shadow never takes input.
LRESULT CALLBACK ShadowWindowProc(HWND shadow, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      // Without creation parameters, the shadow is created unlinked and without a record, and
      // returning 0 lets creation go on.
      if (create && create->lpCreateParams) OnCreate(shadow, *static_cast<const ShadowParameters*>(create->lpCreateParams));
      return 0;
    }
    case WM_SIZE:
      PaintShadow(shadow);
      return 0;
    case WM_DESTROY:
      OnDestroy(shadow);
      return 0;
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // clicks go to whatever lies under it
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
  }
  return DefWindowProcA(shadow, message, wparam, lparam);
}

HWND CreateShadow(HWND window, const StateImage& skin) {
  // A window that already has a live shadow gets that same shadow back, so calling this twice
  // creates only one.
  if (!window || ShadowOf(window)) return ShadowOf(window);
  // The parameters may live on the stack because CreateWindowExA delivers WM_CREATE before it
  // returns.
  ShadowParameters parameters = {window, skin.GetBorderWidth(), skin.GetCornerSize(), &skin};
  return CreateWindowExA(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE, kShadowClassName, "",
                         WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MINIMIZEBOX | WS_SYSMENU | WS_DISABLED, 0,
                         0, 100, 100, window, nullptr, GetModuleHandleA(nullptr), &parameters);
}

HWND ShadowOf(HWND window) {
  HWND shadow = reinterpret_cast<HWND>(ReadProperty(window, shadow_property::kShadow));
  // IsWindow makes a property that outlived its shadow read as no shadow.
  return shadow && IsWindow(shadow) ? shadow : nullptr;
}

void SyncShadow(HWND window, bool show, bool show_only) {
  HWND shadow = ShadowOf(window);
  if (!shadow) return;
  if (show_only) {
    // SW_SHOWNA shows the shadow without activating it, so the window keeps the focus.
    ShowWindow(shadow, show ? SW_SHOWNA : SW_HIDE);
    return;
  }
  // The move reads the width stored on the shadow at creation. When the size changes, WM_SIZE runs
  // PaintShadow.
  RECT rect = GrownRect(window, static_cast<int>(ReadProperty(shadow, shadow_property::kWidth)));
  MoveWindow(shadow, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

void DestroyShadow(HWND window) {
  if (HWND shadow = ShadowOf(window)) DestroyWindow(shadow);
  // The property is removed even when the shadow was already gone, so no stale handle is left on
  // the window.
  RemoveProperty(window, shadow_property::kShadow);
}

// Only slots in use are counted. A shadow created without a loaded skin has no record and is not
// counted.
int LiveShadowCount() {
  int count = 0;
  for (const ShadowRecord& record : Shadows()) count += record.free ? 0 : 1;
  return count;
}

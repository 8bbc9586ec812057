// The toolkit start-up: GDI+, the default icon, the I-beam and the shadow window class (the
// check-mark atlas is cut when a check box first asks for it); and the one helper that
// registers the toolkit's window classes.
#include "ui/window/toolkit.h"

#include "draw/gdiplus_api.h"
#include "ui/window/embedded_assets.h"
#include "ui/window/shadow_window.h"

namespace {

HICON LoadSmallIcon(HINSTANCE instance) {
  HICON icon = static_cast<HICON>(
      LoadImageA(instance, MAKEINTRESOURCEA(kAppIconResource), IMAGE_ICON, 16, 16, 0));
  if (!icon) icon = static_cast<HICON>(LoadImageA(instance, "DEFAULT_ICON", IMAGE_ICON, 16, 16, 0));
  return icon;
}


void LoadMarksAtlas(ToolkitState& state) {
  if (state.marks_cut) return;
  state.marks_cut = true;  // a strip that cannot be cut is not tried again at every paint
  SkinAtlas& atlas = state.marks_atlas;
  ByteView strip = CheckMarksStrip();
  atlas.Load(ByteSet(strip.data, strip.data + strip.size));
}

}  // namespace

ToolkitState& Toolkit() {
  // Never destroyed: the exit routine may run from exit(), after function-local statics
  // made later than its registration have already been torn down.
  static auto* state = new ToolkitState;
  return *state;
}

void StartToolkit(HINSTANCE instance) {
  EnsureGdiplusStarted();
  ToolkitState& state = Toolkit();
  if (!state.default_icon) state.default_icon = LoadSmallIcon(instance);
  state.ibeam_cursor = LoadCursor(nullptr, IDC_IBEAM);
  RegisterSkinClass(instance, kShadowClassName, ShadowWindowProc);
}

SkinAtlas& MarksAtlas() {
  // Cut on first use, when a check box is first drawn: a program without a check box, or a
  // window drawn before its first check box, never waits for the strip to be cut.
  LoadMarksAtlas(Toolkit());
  return Toolkit().marks_atlas;
}

const SkinAtlas& MarksAtlasFor(const PictureVariant& variant) {
  if (variant.scale == 1.0f) return MarksAtlas();
  auto& scaled = Toolkit().scaled_marks;
  for (const auto& [scale, atlas] : scaled)
    if (scale == variant.scale) return atlas;
  scaled.emplace_back(variant.scale, SkinAtlas());
  scaled.back().second.Load(variant.Copy());
  return scaled.back().second;
}

void StopToolkit() {
  ToolkitState& state = Toolkit();
  if (state.default_icon) DestroyIcon(state.default_icon);
  state = ToolkitState{};
}

bool RegisterSkinClass(HINSTANCE instance, const Text& class_name, WNDPROC window_procedure) {
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hIcon = Toolkit().default_icon;
  // The icon is already 16x16: given as the small icon too, it spares the system making a
  // small copy at every registration (about 2 ms under Wine, before the first frame).
  window_class.hIconSm = Toolkit().default_icon;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = class_name.c_str();  // the system copies the name
  return RegisterClassExA(&window_class) != 0;
}

#pragma once
// The toolkit's one-time start-up and its module state.
#include <windows.h>

#include <deque>
#include <utility>

#include "draw/picture_set.h"
#include "draw/text.h"
#include "ui/window/skin_atlas.h"

// Icon resource loaded as the toolkit window class's icon; "DEFAULT_ICON" is the fallback.
constexpr int kAppIconResource = 129;
// Class name of the drop-shadow windows.
constexpr char kShadowClassName[] = "FCckyy";

struct ToolkitState {
  HICON default_icon = nullptr;   // the small (16x16) application icon
  HCURSOR ibeam_cursor = nullptr; // the system I-beam, shared, never destroyed
  SkinAtlas marks_atlas;          // the check-box strip cut into its six pieces, on first use
  bool marks_cut = false;         // the strip has been cut (or found uncuttable)
  // The strips drawn for larger scales, each cut when a check box is first drawn there.
  std::deque<std::pair<float, SkinAtlas>> scaled_marks;
};

// The toolkit's module state; empty until StartToolkit.
ToolkitState& Toolkit();

// The process-wide check-box atlas: pieces 1 large mark, 2 hot box, 3 mark, 4 small mark,
// 5 normal box, 6 disabled box. The strip is cut on the first call.
SkinAtlas& MarksAtlas();
// The same atlas cut from `variant`, a drawing of CheckMarkPictures (the 96-DPI one is
// MarksAtlas). Each is cut on its first call.
const SkinAtlas& MarksAtlasFor(const PictureVariant& variant);

// Starts GDI+ if no UI object has yet, loads the default icon and the I-beam cursor and
// registers the shadow window class (the check-mark atlas waits for MarksAtlas). Safe to
// call more than once.
void StartToolkit(HINSTANCE instance);

// Frees what StartToolkit loaded. Called by the exit routine.
void StopToolkit();

// Registers a toolkit window class: redraw on resize, double clicks, the default icon, the
// arrow cursor and the button-face background. Returns true when the class was registered.
bool RegisterSkinClass(HINSTANCE instance, const Text& class_name, WNDPROC window_procedure);

#include "ui/core/area_presenter.h"

#include "ui/core/window_properties.h"
#include "ui/core/window_registry.h"

void PresentHostArea(HWND host, const RECT& area) {
  if (!ElementsOf(host) || IsRectEmpty(&area)) return;
  if (!ReadProperty(host, window_property::kShown) || ReadProperty(host, window_property::kUpdatingPart)) return;
  WriteProperty(host, window_property::kUpdatingPart, 1);
  // The window recomposes on its next presenting paint (lParam 5) and presents.
  SendMessageA(host, kMsgNeedsRecompose, 0, 0);
  SendMessageA(host, WM_PAINT, 0, 5);
  WriteProperty(host, window_property::kUpdatingPart, 0);
}

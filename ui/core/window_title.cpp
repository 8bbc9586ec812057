#include "ui/core/window_title.h"

void SetWindowTitle(HWND window, const Text& title) {
  WideText wide = TextToWide(title);
  // DefWindowProcW stores the UTF-16 text as it is; the window's own procedure is ANSI.
  DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

Text GetWindowTitle(HWND window) {
  // GetWindowTextW would ask the ANSI procedure, which answers through the ANSI code page.
  auto length = DefWindowProcW(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return Text();
  WideText wide(static_cast<std::size_t>(length) + 1, L'\0');
  auto copied = DefWindowProcW(window, WM_GETTEXT, wide.size(), reinterpret_cast<LPARAM>(&wide[0]));
  wide.resize(static_cast<std::size_t>(copied));
  return WideToText(wide);
}

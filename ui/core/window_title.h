#pragma once
// Window titles as GBK text, stored by the system as UTF-16 whatever its ANSI code page.
//
// The toolkit's windows have ANSI window procedures, so a title that passed through them
// would be converted with the system's ANSI code page and garbled where it is not 936. These
// helpers never go through the window's procedure.
#include <windows.h>

#include "draw/drawing_object.h"

// Sets the title that the system shows (taskbar, task switcher, window lists).
void SetWindowTitle(HWND window, const Text& title);
// The window's title as GBK text.
Text GetWindowTitle(HWND window);

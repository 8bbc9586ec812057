#pragma once
// The drop shadow of a plain (not layered) skinned window: a second, layered, click-through
// window of the class "FCckyy" a little larger than its window on every side, owned by it,
// that shows the skin's frame and shadow around it while the window itself stays opaque.
//
// A shadow follows its window: shown, hidden and moved with it, destroyed with it (it is
// owned by the window) or when the window lets go of its skin. It never takes input: it is
// disabled, never activated, and transparent to the mouse.
#include <windows.h>

#include "draw/state_image.h"

// Creates the shadow of `window` drawn from `skin`; returns it, or 0. The shadow width is
// the skin's border width, the cut-out's corner its corner size.
HWND CreateShadow(HWND window, const StateImage& skin);
// With `show_only`: shows (SW_SHOWNA) or hides the shadow. Otherwise moves it to the window's rectangle grown by the shadow
// width. Nothing for a window without a shadow.
void SyncShadow(HWND window, bool show, bool show_only);
// Destroys the shadow of `window`, if it has one.
void DestroyShadow(HWND window);
// The shadow window of `window`, or 0.
HWND ShadowOf(HWND window);
// The window procedure of the "FCckyy" class.
LRESULT CALLBACK ShadowWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Shadow records in use (tests: none is left behind).
int LiveShadowCount();

#pragma once
// The keyboard settings of a skinned window, set and read from its handle alone: which
// element Enter and Esc press, each element's place in the Tab order, and whether the
// focus cue shows. The window's keyboard handling (ui/window) acts on them; controls ask
// whether to draw their focus cue.
#include <windows.h>

#include "draw/text.h"

// Private message to a skinned window: the focused element may no longer hold the focus
// (it was disabled or hidden); the window moves the focus on. Returns 0.
constexpr UINT kMsgCheckFocus = WM_USER + 143;  // 1167

// Enter presses `number` when the focus is on no button. When nothing has the focus yet,
// the focus starts there. 0 clears it. False when the window is not skinned.
bool SetDefaultElement(HWND host, int number);
// Esc presses `number`; 0 = Esc closes the window.
bool SetCancelElement(HWND host, int number);
int DefaultElement(HWND host);
int CancelElement(HWND host);
// Tab visits elements by this key (lower first, ties in creation order); 0 = the element's
// own number, its creation order.
bool SetTabOrder(HWND host, int number, int order);
// The name a screen reader reads for element `number` instead of its caption: the label
// beside a field, or the whole sentence a check box forms with its link.
bool SetReaderName(HWND host, int number, const Text& name);
// True once the keyboard was used in the window: the focused element draws its cue.
bool FocusCueShown(HWND host);
// Tells the window that element `number` was disabled or hidden: when it holds the focus,
// the focus moves on.
void FocusMayHaveGone(HWND host, int number);

#pragma once
// What a screen reader reads in a skinned window. The window's drawn elements are no
// windows of their own, so the window answers WM_GETOBJECT for its client area with an
// IAccessible (MSAA) whose children are its elements: name (the caption), role, state,
// place on the screen, value and default action. Focus moves, state changes and value
// changes are announced with NotifyWinEvent.
//
// oleacc.dll is loaded at run time from the system folder (it is no KnownDLL); without it
// the window simply gives no answer.
#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "draw/text.h"

// Private message to a skinned window: press element wParam as a click would (the
// reader's default action runs from the window's own message loop). Returns 0.
constexpr UINT kMsgPressElement = WM_USER + 144;  // 1168

// The answer to WM_GETOBJECT: for OBJID_CLIENT sets `answered` and returns
// LresultFromObject's result; any other object is left to default processing.
LRESULT AnswerGetObject(HWND window, WPARAM wparam, LPARAM lparam, bool* answered);
// A new IAccessible for the window's client area (reference count 1), nullptr when the
// window is not skinned.
IAccessible* CreateClientAccessible(HWND window);

// The element numbers a reader sees as children 1, 2, ...: every element with a role, in
// creation order (a hidden one reads as invisible).
std::vector<int> AccessibleChildren(HWND window);
// The reader's child id of an element: its place among AccessibleChildren, CHILDID_SELF
// for 0, and -1 when it has none.
LONG AccessibleChildId(HWND window, int number);
// Announcements: EVENT_OBJECT_FOCUS for the focused element (0 = the window itself), and
// any other event (EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_VALUECHANGE) for an element.
void NotifyAccessibleFocus(HWND window, int number);
void NotifyAccessibleChange(HWND window, int number, DWORD event);
// An event about the window itself (EVENT_SYSTEM_DIALOGSTART, EVENT_SYSTEM_DIALOGEND,
// EVENT_SYSTEM_ALERT).
void NotifyWindowEvent(HWND window, DWORD event);

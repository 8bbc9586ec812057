#pragma once
// The application window: a borderless top-level window (the page skins it) at 50,50 of 353x287 with the caption
// "Quillon·安装程序". Closing it ends the message loop.
#include <windows.h>

#include <functional>

constexpr int kAppWindowX = 50;
constexpr int kAppWindowY = 50;
constexpr int kAppWindowWidth = 353;
constexpr int kAppWindowHeight = 287;
constexpr char kAppWindowCaption[] = "Quillon·安装程序";
constexpr char kAppWindowClass[] = "QuillonSetupForm";

// Creates and shows the window. `on_created` runs right after creation, before the window
// is shown: the event on which the page is built. Returns the window, or nullptr.
HWND CreateAppWindow(HINSTANCE instance, HICON icon, const std::function<void(HWND)>& on_created);

// Runs the message loop until WM_QUIT; returns its exit code.
int RunAppMessageLoop();

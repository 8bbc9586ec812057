/*
 * Builds the host every control test draws into. SetUp starts the toolkit, registers a popup
 * window class once per process, resets the shared counts, then creates the host and skins it in
 * place; TearDown destroys it. The class's procedure counts WM_TIMER and WM_CLOSE into counts_
 * before default handling. The mouse helpers send messages straight to the host, and each one
 * first moves the pointer to the same point. BufferOf and PixelOf look an element up by its number
 * in the host's records.
 */
#include "host_fixture.h"

#include <windowsx.h>

#include "ui/window/toolkit.h"

// Static because a window procedure has no fixture to write to; SetUp resets it for each test.
HostCounts HostFixture::counts_;

namespace {

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) ++HostFixture::counts_.timers;
  if (message == WM_CLOSE) ++HostFixture::counts_.closes;
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace


void HostFixture::SetUp() {
  StartToolkit(GetModuleHandleA(nullptr));  // the check-mark atlas
  // Registering a class twice in one process fails, so registration happens once; if it fails, the
  // flag stays false and the next SetUp tries again.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA window_class = {};
    window_class.style = CS_DBLCLKS;  // the toolkit's windows get double clicks
    window_class.lpfnWndProc = CountingProc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.lpszClassName = "QuillonControlsHost";
    registered = RegisterClassA(&window_class) != 0;
  }
  counts_ = HostCounts{};
  // WS_POPUP without WS_VISIBLE keeps the host hidden.
  host_ = CreateWindowExA(0, "QuillonControlsHost", "控件", WS_POPUP, 100, 100, 320, 220, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(host_);
  SkinOptions options;
  options.background_colour = 0xF0F0F0;
  // CreateOn must return the host itself, since it skins the window in place rather than making a
  // new one.
  ASSERT_EQ(skin_.CreateOn(host_, options), host_);
}

void HostFixture::TearDown() {
  // host_ may be null after a failed creation or already destroyed by a test.
  if (IsWindow(host_)) DestroyWindow(host_);
}

void HostFixture::MoveTo(int x, int y) { SendMessageA(host_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }

void HostFixture::Press(int x, int y) {
  // Moving first lets the controls see hover before the press, as they would with a real mouse.
  MoveTo(x, y);
  SendMessageA(host_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}

void HostFixture::Release(int x, int y) {
  MoveTo(x, y);
  SendMessageA(host_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void HostFixture::DoubleClick(int x, int y) {
  // What the system sends for a fast double click on a class with CS_DBLCLKS.
  Click(x, y);
  // The double-click message stands in for the second button-down, so the sequence is down, up,
  // double-click, up.
  SendMessageA(host_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(host_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

const Buffer* HostFixture::BufferOf(int number) const {
  const ElementRecord* entry = FindElement(host_, number);
  // A record without a buffer is treated the same as no record.
  return entry && entry->buffer ? &entry->buffer : nullptr;
}

BufferPixel HostFixture::PixelOf(int number, int x, int y) const {
  const Buffer* buffer = BufferOf(number);
  return buffer ? buffer->PixelAt(x, y) : 0;
}

void HostFixture::FinishAnimations(Control& control) {
  // The cap of 100 steps keeps a fade that never empties from hanging the test.
  for (int step = 0; step < 100 && control.AnimationCount() > 0; ++step)
    control.OnAnimationTimer(nullptr, WM_TIMER, control.AnimationTimerId(), 0);
}

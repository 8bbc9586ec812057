#pragma once
// A skinned test host for drawn controls: a hidden popup whose own window procedure counts
// what reaches it, skinned in place, with helpers that move, press and release the mouse
// the way the system would, and read an element's buffer.
#include <gtest/gtest.h>
#include <windows.h>

#include "ui/controls/control.h"
#include "ui/window/skin_window.h"

struct HostCounts {
  int timers = 0;  // WM_TIMER
  int closes = 0;  // WM_CLOSE
};

class HostFixture : public ::testing::Test {
 public:
  static HostCounts counts_;  // written by the host's own window procedure

  void SetUp() override;
  void TearDown() override;

  // The pointer moves to (x, y), then the button goes down and up there (or at `up`).
  void MoveTo(int x, int y);
  void Press(int x, int y);
  void Release(int x, int y);
  void Click(int x, int y) { Press(x, y), Release(x, y); }
  void DoubleClick(int x, int y);
  // The pixel of element `number`'s buffer (premultiplied ARGB); 0 without a buffer.
  BufferPixel PixelOf(int number, int x, int y) const;
  const Buffer* BufferOf(int number) const;
  // Runs a control's fade steps until they are done.
  static void FinishAnimations(Control& control);

  HWND host_ = nullptr;
  SkinWindow skin_;
};

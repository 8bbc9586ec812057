#pragma once
// Keys as the system delivers them to a window: WM_KEYDOWN then WM_KEYUP, with Shift held
// through the thread's key state (which GetKeyState reads).
#include <windows.h>

#include <string>

inline void HoldShift(bool down) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = down ? 0x80 : 0;
  keys[VK_LSHIFT] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

inline void Stroke(HWND window, UINT key, bool shift = false) {
  HoldShift(shift);
  SendMessageA(window, WM_KEYDOWN, key, 1);
  SendMessageA(window, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
  HoldShift(false);
}

// A sequence in letters: T Tab, S Shift+Tab, _ Space, E Enter, X Esc.
inline void Strokes(HWND window, const std::string& sequence) {
  for (char key : sequence) {
    switch (key) {
      case 'T': Stroke(window, VK_TAB); break;
      case 'S': Stroke(window, VK_TAB, true); break;
      case '_': Stroke(window, VK_SPACE); break;
      case 'E': Stroke(window, VK_RETURN); break;
      case 'X': Stroke(window, VK_ESCAPE); break;
    }
  }
}

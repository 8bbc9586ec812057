#pragma once
// Test windows and probe elements: a plain popup window whose own procedure logs what
// reaches it, and drawn elements that log the messages they get and paint one colour.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/core/ui_element.h"
#include "ui/window/skin_window.h"

// What the test window's own procedure saw (after the skinned window passed it on).
struct HostLog {
  int enables = 0;        // WM_ENABLE with TRUE
  WPARAM size_command = 0;  // the last WM_SYSCOMMAND SC_SIZE + zone: the sizing loop would start
  int messages = 0;       // every message
};
HostLog& HostLogOf(HWND window);

// A popup window at (100, 100), hidden unless `extra_style` has WS_VISIBLE (Wine takes two
// seconds to destroy a visible window without a window manager). Its procedure never
// starts a move or sizing loop and never maximises.
HWND CreateTestWindow(int width, int height, DWORD extra_style = 0);
WNDPROC TestWindowProc();

// Runs posted and sent messages that are waiting.
void PumpMessages();
// The window's top-left corner on the screen.
POINT WindowOrigin(HWND window);

struct ProbeOptions {
  bool focusable = false;
  bool disabled = false;
  int parent = 0;
  BufferPixel colour = 0xFF0000FF;  // premultiplied ARGB
  int inset_word = 0;   // how far the element's children are kept inside it
  int corner_word = 0;  // corner size of that inner area
};

class ProbeElement : public UiElement {
 public:
  ProbeElement(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

  // Registers the element on `host` at `rect` (host coordinates) and paints it.
  int Place(HWND host, const RECT& rect, const ProbeOptions& options = {});
  // Changes the colour and repaints the element's buffer (not presented).
  void Recolour(BufferPixel colour);

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void Paint(int reason) override;

  int paints = 0;
  LRESULT answer = 1;  // what HandleMessage returns

 private:
  ElementRecord* Entry();

  std::string name_;
  std::vector<std::string>* log_;
  BufferPixel colour_ = 0;
};

// Short names for the messages the tests follow; empty for others.
std::string MessageName(UINT message);

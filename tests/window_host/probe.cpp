/*
 * Backs the test helpers: a per-window log map filled by a logging window procedure, a popup
 * window class whose windows each get a fresh log, a message pump, and probe elements that paint
 * one colour. Place fills an element record from the options and registers it on the host. It then
 * writes the record's number, host and geometry back into the element and paints into the record's
 * buffer. Paint finds its record again through the host's registry entry on every call, so it does
 * nothing once that record is gone.
 */
#include "probe.h"

#include <map>

namespace {

// A function-local static, so the map exists on first use from any helper; operator[] on it adds a
// zeroed log for a window not yet seen.
std::map<HWND, HostLog>& Logs() {
  static std::map<HWND, HostLog> logs;
  return logs;
}

LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages sent during CreateWindowExA already land here and create a log; CreateTestWindow
  // resets that log after creation.
  HostLog& log = Logs()[window];
  ++log.messages;
  if (message == WM_ENABLE && wparam) ++log.enables;
  // SC_SIZE's low four bits carry the sizing zone, so the mask compares only the command. The full
  // wparam is kept, and returning 0 without DefWindowProcA means no sizing loop starts.
  if (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_SIZE) {
    log.size_command = wparam;
    return 0;
  }
  if (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_MAXIMIZE) return 0;  // stays as it is
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

HostLog& HostLogOf(HWND window) { return Logs()[window]; }

WNDPROC TestWindowProc() { return LoggingProc; }

HWND CreateTestWindow(int width, int height, DWORD extra_style) {
  // Registration happens once per process; if RegisterClassA fails, the flag stays false and the
  // next call tries again.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = LoggingProc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.lpszClassName = "QuillonTestHost";
    registered = RegisterClassA(&window_class) != 0;
  }
  HWND window = CreateWindowExA(0, "QuillonTestHost", "测试窗口", WS_POPUP | extra_style, 100, 100,
                                width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  // The reset discards the counts from the creation messages and any log left under a handle value
  // that has been reused.
  Logs()[window] = HostLog{};
  return window;
}

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

POINT WindowOrigin(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return POINT{rect.left, rect.top};
}

// The entry's routines come from the element itself. The number RegisterElement returns is stored
// back with SetIndex, so later lookups by host and index find this record. A rect of {10, 10, 40,
// 40} gives host (10, 10) and a size of 30 x 30.
int ProbeElement::Place(HWND host, const RECT& rect, const ProbeOptions& options) {
  ElementRecord entry;
  entry.focusable = options.focusable;
  entry.disabled = options.disabled;
  entry.parent = options.parent;
  entry.inset_word = options.inset_word;
  entry.corner_word = options.corner_word;
  entry.rect = rect;
  entry.effective_visible = true;
  entry.element = this;
  entry.routines.message = MessageRoutine();
  entry.routines.paint = PaintRoutine();
  int number = RegisterElement(host, std::move(entry));
  SetHostWindow(host);
  SetIndex(number);
  SetParentIndex(options.parent);
  ElementAttributes geometry;
  geometry.host_x = rect.left, geometry.host_y = rect.top;
  geometry.width = rect.right - rect.left, geometry.height = rect.bottom - rect.top;
  geometry.visible = 1, geometry.disabled = options.disabled;
  SetAttributes(geometry);
  colour_ = options.colour;
  // Painting must come after SetHostWindow and SetIndex, because Paint looks the record up by them
  // and returns early without them.
  Paint(kPaintBufferOnly);
  return number;
}

ElementRecord* ProbeElement::Entry() {
  WindowRecord* record = WindowRegistry::Instance().Of(GetHostWindow());
  // Null when the host has no registry record or the index is free, for example after
  // ReleaseElement.
  return record ? record->elements.Find(GetIndex()) : nullptr;
}

void ProbeElement::Recolour(BufferPixel colour) {
  colour_ = colour;
  Paint(kPaintBufferOnly);
}

void ProbeElement::Paint(int) {
  ElementRecord* entry = Entry();
  if (!entry) return;
  ++paints;
  // The size comes from the record's rect, not from the attributes set in Place, so a test that
  // edits the rect sees the new size at the next paint.
  int width = entry->rect.right - entry->rect.left, height = entry->rect.bottom - entry->rect.top;
  entry->buffer = Buffer(width, height);  // a fresh buffer each time: leaks would show in the count
  entry->buffer.Fill(RECT{0, 0, width, height}, colour_);
}

LRESULT ProbeElement::HandleMessage(HWND, UINT message, WPARAM, LPARAM) {
  std::string name = MessageName(message);
  // Messages outside MessageName's list, and every message when no log was given, are only
  // answered. Logged entries read name:message, such as "C:keydown".
  if (log_ && !name.empty()) log_->push_back(name_ + ":" + name);
  return answer;
}

std::string MessageName(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE: return "move";
    case WM_MOUSEHOVER: return "hover";
    case WM_MOUSELEAVE: return "leave";
    case WM_LBUTTONDOWN: return "down";
    case WM_LBUTTONUP: return "up";
    case WM_MOUSEWHEEL: return "wheel";
    case WM_SETFOCUS: return "focus";
    case WM_KILLFOCUS: return "blur";
    case WM_KEYDOWN: return "keydown";
    case WM_KEYUP: return "keyup";
    case WM_CHAR: return "char";
    case WM_IME_CHAR: return "imechar";
    case WM_SHOWWINDOW: return "show";
    case WM_DESTROY: return "destroy";
    case kMsgBeforeClick: return "beforeclick";
    default: return "";
  }
}

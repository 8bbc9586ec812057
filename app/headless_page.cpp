/*
 * Backs the silent-install page with a hidden message-only host window, and sends its status lines
 * to the install log and its box messages to stderr. The window is created with the page and
 * destroyed with it.
 */
#include "app/headless_page.h"

#include "app/install_log.h"

namespace {

constexpr wchar_t kHostClass[] = L"QuillonSetupSilentHost";

HWND CreateMessageOnlyWindow() {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kHostClass;
  // A second page in the same process finds the class already registered, and that is not treated
  // as a failure.
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  return CreateWindowExW(0, kHostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, window_class.hInstance, nullptr);
}

}  // namespace

HeadlessPage::HeadlessPage(const Text& folder) : folder_(folder), window_(CreateMessageOnlyWindow()) {}

HeadlessPage::~HeadlessPage() {
  if (window_) DestroyWindow(window_);
}

void HeadlessPage::SetStatusText(const Text& text) { LogLine("status: " + text); }

void HeadlessPage::ShowMessage(const Text& text, const Text& title, MessageIcon) {
  // The log has the step's own line already (a failure is logged where it happens).
  SayOnStderr(title.empty() ? text : title + ": " + text);
}

/*
 * Turns a failed install step into text for the user and the log. SystemErrorText asks
 * FormatMessageW for the system's wide text, trims its end and converts it to GBK. DescribeCause
 * joins the step, path, detail and error code with that text, and CauseOfLastError captures the
 * thread's last error for it.
 */
#include "app/install/install_cause.h"

#include <string>

namespace {

// Owns the buffer that FormatMessageW allocates through receive() and frees it with LocalFree when
// it goes out of scope, including on the early returns.
class LocalText {
 public:
  ~LocalText() {
    if (text_) LocalFree(text_);
  }
  wchar_t** receive() { return &text_; }
  const wchar_t* get() const { return text_; }

 private:
  wchar_t* text_ = nullptr;
};

Text GbkFromWide(const wchar_t* wide, int length) {
  if (length <= 0) return Text();
  // The first call only measures the output in bytes and the second fills the text. A default
  // character of "?" stands in for anything the code page cannot hold.
  int size = WideCharToMultiByte(kTextCodePage, 0, wide, length, nullptr, 0, "?", nullptr);
  if (size <= 0) return Text();
  Text text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(kTextCodePage, 0, wide, length, text.data(), size, "?", nullptr);
  return text;
}

}  // namespace

Text SystemErrorText(DWORD error) {
  LocalText text;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = FormatMessageW(flags, nullptr, error, 0, reinterpret_cast<wchar_t*>(text.receive()), 0, nullptr);
  if (length == 0 || !text.get()) return Text();
  // The system's texts end with a line break and sometimes blanks.
  while (length > 0 && (text.get()[length - 1] == L'\r' || text.get()[length - 1] == L'\n' ||
                        text.get()[length - 1] == L' ' || text.get()[length - 1] == L'.')) {
    --length;
  }
  // Trailing full stops are trimmed along with line breaks and blanks. The length passed on counts
  // wide characters, not GBK bytes.
  return GbkFromWide(text.get(), static_cast<int>(length));
}

Text DescribeCause(const InstallCause& cause) {
  Text text = cause.step + "失败：" + cause.path;
  if (!cause.detail.empty()) text += "\r\n" + cause.detail;
  if (cause.error != 0) {
    text += "\r\n错误 " + std::to_string(cause.error);
    Text system = SystemErrorText(cause.error);
    if (!system.empty()) text += "：" + system;
  }
  return text;
}

InstallCause CauseOfLastError(const Text& step, const Text& path) {
  DWORD error = GetLastError();
  // A last error of 0 becomes ERROR_GEN_FAILURE, so DescribeCause, which skips a code of 0, still
  // prints a code for the failure.
  return InstallCause{step, path, error == 0 ? ERROR_GEN_FAILURE : error, Text()};
}

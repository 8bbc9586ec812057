/*
 * Writes the /LOG file and the messages on stderr. OpenInstallLog fills the namespace-scope
 * log_file, and each writer checks it first, so with no log open they do nothing. GBK text goes to
 * UTF-16 through Wide and then to UTF-8 through Utf8. Each line gets a local timestamp and goes
 * out in one WriteFile. LogObserver turns the worker's install events into lines, while
 * RecoverKilledRun and LogFailure report recovery and the failed end.
 */
#include "app/deploy/install_log.h"

#include <string>

#include "app/deploy/command_line.h"
#include "app/install/product_layout.h"
#include "app/system/file_handle.h"
#include "app/system/paths.h"

namespace {

// Namespace-scope, constructed before main: the install's worker may log too, and function
// statics are not initialised thread-safely in this program.
FileHandle log_file;
// Empty unless OpenInstallLog failed; LogOpenFailure adds a note only when it holds a path.
std::wstring failed_path;

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  // A failed size query (0) yields an empty string instead of a negative size.
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  }
  return text;
}

// GBK to UTF-16; a byte that is not GBK is shown as U+FFFD rather than dropping the line.
std::wstring Wide(const Text& text) {
  if (std::optional<std::wstring> wide = WideFromGbk(text)) return *wide;
  // Code page 936 with flags 0 substitutes bad bytes instead of failing; a size of 0 still gives
  // an empty string.
  int size = MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// The system's own text for a Windows error code, in UTF-16 so that the UTF-8 log keeps every
// character, without the line break at its end.
std::wstring SystemErrorWide(DWORD error) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
  // through the cast, which is why it is freed with LocalFree; a code with no system text gets a
  // fixed placeholder.
  std::wstring text = length > 0 && buffer ? std::wstring(buffer, length) : std::wstring(L"(no system text)");
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return text;
}

}  // namespace

bool OpenInstallLog(const std::wstring& path) {
  // FILE_APPEND_DATA sends every write to the file's end, and OPEN_ALWAYS creates the file or
  // keeps what it holds. The shared read and write access lets the log be read while the install
  // runs.
  log_file = FileHandle(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (log_file.valid()) return true;
  // Read at once, before the calls below can change the thread's last error.
  DWORD error = GetLastError();
  // Kept for LogOpenFailure, which adds the path to a failure box.
  failed_path = path;
  SayOnStderr(GbkForDisplay(L"QuillonSetup: cannot open the log " + path + L": " + WideNumber(error) + L" " +
                          SystemErrorWide(error)));
  return false;
}

Text LogOpenFailure() {
  return failed_path.empty() ? Text() : "\n安装日志无法打开：" + GbkForDisplay(failed_path);
}

// Digits by hand: the printf family would link the whole formatter into the program.
void AppendDigits(std::string& text, unsigned value, int digits) {
  std::size_t end = text.size() + static_cast<std::size_t>(digits);
  text.resize(end, '0');
  // This fills from the right and writes exactly `digits` places: 7 with 3 places gives "007", and
  // 1234 with 3 places keeps only "234".
  for (std::size_t at = end; at-- > end - static_cast<std::size_t>(digits); value /= 10) text[at] = static_cast<char>('0' + value % 10);
}

// "YYYY-MM-DD hh:mm:ss.mmm ".
std::string LogTimestamp(const SYSTEMTIME& time) {
  std::string stamp;
  // The table's order and separators make the stamp, and its trailing space divides the stamp from
  // the text.
  const struct { unsigned value; int digits; char after; } fields[] = {
      {time.wYear, 4, '-'},   {time.wMonth, 2, '-'},  {time.wDay, 2, ' '},         {time.wHour, 2, ':'},
      {time.wMinute, 2, ':'}, {time.wSecond, 2, '.'}, {time.wMilliseconds, 3, ' '}};
  for (const auto& field : fields) {
    AppendDigits(stamp, field.value, field.digits);
    stamp += field.after;
  }
  return stamp;
}

void LogWideLine(const std::wstring& text) {
  if (!log_file.valid()) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  // A CRLF ends each line, and the whole line is built first so that one WriteFile writes it.
  std::string line = LogTimestamp(now) + Utf8(text) + "\r\n";
  DWORD written = 0;
  WriteFile(log_file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void LogLine(const Text& text) {
  // The validity test comes before the conversion, so no conversion is done while no log is open.
  if (log_file.valid()) LogWideLine(Wide(text));
}


void LogStart(const std::wstring& arguments) { LogWideLine(L"start: arguments [" + arguments + L"]"); }

namespace {

// A text of several lines as one line of the log.
Text OneLine(Text text) {
  // A cause text of several lines becomes one log line: "a\r\nb" turns into "a  b".
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

void LogRecovery(Recovery what, const InstallCause& cause) {
  switch (what) {
    case Recovery::Nothing: return;
    case Recovery::RolledBack: LogLine("recovery: the changes of a killed install were undone"); return;
    case Recovery::Completed: LogLine("recovery: a killed install had committed; its aside copies were deleted"); return;
    case Recovery::Refused: LogLine("recovery: a journal was refused and set aside; nothing in it was acted on"); return;
    case Recovery::Failed:
      LogLine("recovery: an install stopped before its end could not be rolled back: " + OneLine(DescribeCause(cause)));
      return;
  }
}

// Writes each step of an install as the worker makes it. The worker's calls come one at a
// time, and each line is written whole.
class LogObserver : public InstallObserver {
 public:
  void OnStart(const Text& folder) override { LogLine("folder: " + folder); }
  // The observer's event carries no cause, so an empty InstallCause is passed along.
  void OnRecovered(Recovery what) override { LogRecovery(what, InstallCause{}); }
  void OnMarkerWritten(const Text& path) override { LogLine("marker written: " + path); }
  void OnJournalNote(const Text& line) override { LogLine(line); }
  void OnEarlierJournal(EarlierJournal what, std::size_t kept, std::size_t dropped) override {
    if (what == EarlierJournal::Damaged) {
      LogLine("earlier install: its journal is damaged and is not used; the new journal lists the files of this "
              "install only (with the uninstall key, the marker and the product's folder), so files of the earlier "
              "install that this one does not write again stay after an uninstall");
      return;
    }
    LogLine("earlier install: " + std::to_string(kept) + " records of its journal kept in the new one");
    if (dropped > 0) {
      LogLine("earlier install: " + std::to_string(dropped) +
              " records of its journal name places outside this install and are not kept");
    }
  }
  void OnArchiveWritten(const Text& path, std::uint64_t size) override {
    LogLine("archive written: " + path + " (" + std::to_string(size) + " bytes)");
  }
  void OnEntryExtracted(const Text& path, std::uint64_t size) override {
    LogLine("extracted: " + path + " (" + std::to_string(size) + " bytes)");
  }
  void OnFinalStep(const Text& what) override { LogLine(what); }
  void OnRegistryValue(const Text& name, const Text& value) override {
    LogLine("registry value: HKEY_LOCAL_MACHINE\\" + Text(kUninstallKey) + "\\" + name + " = " + value);
  }
  void OnEntryTakenOver(const Text& previous) override {
    LogLine("uninstall entry: it named the install in " + previous + "; it now names this install (that one keeps "
            "its files and can still be uninstalled with its own Uninst.exe)");
  }
  void OnFinished(const InstallOutcome& outcome) override {
    if (outcome.result == InstallResult::Installed) {
      LogLine("end: success");
      return;
    }
    if (outcome.result == InstallResult::Cancelled) {
      // A cancel is the user's choice, not a failure of the step it stopped at.
      LogLine(Text("end: cancelled by the user; ") +
              (!outcome.changed ? "nothing had been changed"
               : outcome.undo_failure ? "not every change could be undone: " + OneLine(DescribeCause(*outcome.undo_failure))
                                      : "every change was undone"));
      return;
    }
    // With no cause the text falls back to "the install was cancelled", and the code passed to
    // LogFailure is ERROR_CANCELLED.
    Text cause = outcome.cause ? DescribeCause(*outcome.cause) : Text("the install was cancelled");
    cause = OneLine(cause);
    // The note on undoing is added only when the install had changed something.
    if (outcome.changed) cause += outcome.undo_failure ? " (not every change could be undone)" : " (every change was undone)";
    LogFailure(cause, outcome.cause ? outcome.cause->error : ERROR_CANCELLED);
  }
};

// A single namespace-scope observer; InstallLogObserver hands out a reference to it.
LogObserver log_observer;

}  // namespace

InstallObserver& InstallLogObserver() { return log_observer; }

void RecoverKilledRun() {
  InstallCause cause;
  // LogLine is handed to the recovery as its note writer, and `cause` is filled through the
  // pointer before LogRecovery reads it.
  LogRecovery(RecoverInterruptedInstall(InProgressJournalPath(), SystemMarkerPath(), LogLine, &cause), cause);
}

void LogFailure(const Text& cause, DWORD error) {
  // This writes, for example, "end: failure, error 5 (Access is denied.): " followed by the cause.
  LogWideLine(L"end: failure, error " + WideNumber(error) + L" (" + SystemErrorWide(error) + L"): " + Wide(cause));
}

// The GBK text goes through UTF-16 so that the overload below writes it as UTF-8.
void SayOnStderr(const Text& text) { SayOnStderr(Wide(text)); }

void SayOnStderr(const std::wstring& text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  // With no standard error handle, as in a process started with none, nothing is written.
  if (!error || error == INVALID_HANDLE_VALUE) return;
  std::string line = Utf8(text) + "\n";
  DWORD written = 0;
  WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

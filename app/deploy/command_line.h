#pragma once
// The installer's command line, read in its UTF-16 form so that a folder in any language
// arrives whole whatever the system's ANSI code page:
//   /S          install with no window at all, into "D:\" or the /D= folder
//   /LOG=PATH   append a UTF-8 log of the install's steps to PATH
//   /?          show the usage (nothing with /S) and end with 0
//   /D=PATH     the install folder; the last argument, running to the end of the line,
//               blanks included, without quotes
// Switches are matched without regard to case. Anything else is a bad command line.
#include <optional>
#include <string>

#include "draw/text.h"

// The process's exit codes.
enum ExitCode : int {
  kExitDone = 0,            // installed; usage shown; the exit question answered Yes
  kExitInstallFailed = 1,   // the install failed
  kExitBadCommandLine = 2,  // an unknown switch, or an unusable /D= folder or /LOG= path
  kExitDamaged = 3,         // the installer file is damaged or truncated
  kExitAlreadyRunning = 4,  // another installer of the product is running
};

constexpr char kDefaultFolder[] = "D:\\";

struct CommandLine {
  bool silent = false;
  bool usage = false;
  std::optional<Text> folder;            // GBK, checked by IsUsableFolder
  std::optional<std::wstring> log_path;  // as given
  std::wstring arguments;                // everything after the program's name, for the log
  std::wstring bad_argument;             // the first argument refused; empty when all are good

  bool Bad() const { return !bad_argument.empty(); }
};

// Parses a whole command line as GetCommandLineW gives it (the program's name first).
// `max_folder_length` is the longest /D= folder, in UTF-16 units, under which every file of
// the product still has a name the system accepts.
CommandLine ParseCommandLine(const std::wstring& line, std::size_t max_folder_length);

// The line without the program's name (quoted or not) and the blanks after it.
std::wstring ArgumentsOf(const std::wstring& line);

// The GBK form of `folder` when it is a folder the install can use: not empty, absolute
// (a drive letter with a backslash, or \\server\share), only characters that GBK holds and
// a file name may hold, no step that is ".", ".." or a device name, and not longer than
// `max_length` UTF-16 units. "/" counts as "\"; blanks at the end are dropped (the system
// drops them from every name anyway).
std::optional<Text> UsableFolder(const std::wstring& folder, std::size_t max_length);

// The usage text shown by /?, GBK.
Text UsageText();

// `wide` as GBK for showing it; a character GBK lacks becomes "?".
Text GbkForDisplay(const std::wstring& wide);

// Why a bad argument is bad, in words, when there is more to say than that it is invalid: a
// /D= folder longer than the product allows gets the limit (`max_folder_length` characters),
// as the folder dialog's refusal does. Empty otherwise.
Text BadArgumentReason(const std::wstring& bad_argument, std::size_t max_folder_length);

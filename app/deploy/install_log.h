#pragma once
// The install log of /LOG=PATH: one UTF-8 line per step, each with the local time, appended
// to the file. Every function does nothing while no log is open, so the install calls the
// step functions whether or not a log was asked for. Lines are written whole, one write
// each, so a line from another thread never cuts into one.
#include <windows.h>

#include <string>

#include "app/install/install_worker.h"
#include "draw/text.h"

// Opens `path` for appending, creating it when absent. When it cannot be opened the install
// goes on without a log: the failure is said on stderr and remembered (LogOpenFailure).
bool OpenInstallLog(const std::wstring& path);

// The GBK note for a failure box when the log asked for could not be opened; empty
// otherwise.
Text LogOpenFailure();

// "yyyy-mm-dd hh:mm:ss.mmm " in local time.
std::string LogTimestamp(const SYSTEMTIME& time);

// A line of GBK text, written as UTF-8.
void LogLine(const Text& text);
// A line of UTF-16 text.
void LogWideLine(const std::wstring& text);

// The start of the run, with its arguments.
void LogStart(const std::wstring& arguments);
// The end of a run that failed: the cause, and the Windows error code with its system text.
void LogFailure(const Text& cause, DWORD error);

// Rolls back the journal that a killed install or uninstall left behind, if there is one, and
// logs what it did. Every start of the installer (the page and /S) and of the uninstaller
// calls it before it shows anything or acts, so that leaving at once, or uninstalling, does
// not find the machine half changed.
void RecoverKilledRun();

// Writes an install's steps as they happen: the folder, the marker, the archive with its
// size, each entry extracted, each registry value, and the end (success, or the cause).
InstallObserver& InstallLogObserver();

// Writes a GBK line to stderr (for the administrator running the installer from a console).
void SayOnStderr(const Text& text);
void SayOnStderr(const std::wstring& text);

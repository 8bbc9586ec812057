#pragma once
// The uninstaller's run. Uninst.exe is the installer's own program without its payload
// (app/image/uninstaller_image.h); a program that carries no payload runs this instead of the page.
//   /S          uninstall without asking and without any window
//   /LOG=PATH   append a UTF-8 log of the uninstall's steps to PATH
//   /?          show the usage (nothing with /S) and end with 0
// It asks "确定要卸载 Quillon 吗？", refuses a missing or damaged journal and a product that
// still runs, removes what the journal lists (app/uninstall/uninstall.h), and at last hands the removal
// of its own file to a copy of itself in the temporary folder, which waits for this process
// to end.
#include <windows.h>

#include <string>

// The uninstaller's exit codes.
enum UninstallExit : int {
  kUninstallDone = 0,       // removed (files the user changed are kept and named); usage shown
  kUninstallFailed = 1,     // refused or not all removed: the message names what remains
  kUninstallCancelled = 2,  // the question answered No, or the wait for the product given up
};

// The uninstaller's entry with its command line (as GetCommandLineW gives it).
int RunUninstaller(HINSTANCE instance, const std::wstring& command_line);

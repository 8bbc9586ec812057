#pragma once
// The few shell functions the installer calls, loaded from System32 on first use: the folder
// dialog and starting the installed program come long after the first frame, so the shell
// (and everything it loads) is not part of the start-up.
#include <windows.h>
#include <shlobj.h>

// SHBrowseForFolderW; nullptr when the shell cannot be loaded.
PIDLIST_ABSOLUTE BrowseForFolderOnDemand(BROWSEINFOW* browse);
// SHGetPathFromIDListEx; FALSE when the shell cannot be loaded.
BOOL PathFromItemListOnDemand(PCIDLIST_ABSOLUTE list, wchar_t* path, DWORD length);
// SHGetFolderPathW of the folder's current path (MAX_PATH characters); E_FAIL when the shell
// cannot be loaded.
HRESULT FolderPathOnDemand(int folder, wchar_t* path);
// ShellExecuteW with the default verb; false when the shell cannot be loaded or the start failed.
bool ShellOpenOnDemand(const wchar_t* file, int show);

#pragma once
// The folder dialog of the page and the checks its result must pass before it becomes the
// install folder: a path that GBK can hold, and one under which every installed file's path
// stays within the system's limit.
#include <windows.h>

#include <optional>
#include <string>

#include "draw/text.h"

// The longest path the system's file functions take: MAX_PATH less the terminating NUL.
constexpr std::size_t kLongestSystemPath = MAX_PATH - 1;
// A folder must leave room for an 8.3 name below it (CreateDirectory's own limit).
constexpr std::size_t kFolderReserve = 12;

// What the dialog's result allows: the folder as GBK text, or the message that refuses it.
struct FolderChoice {
  std::optional<Text> folder;
  Text refusal;
};

// How far the installed tree reaches below the install folder, in characters: the longest
// file name, or folder name plus kFolderReserve, of the archive's entries. 0 when `zip` holds
// no readable central directory.
std::size_t InstalledTreeReach(ByteView zip);

// The same for the product archive the installer carries.
std::size_t PayloadTreeReach();

// Checks `path` as the dialog returned it: refused when a character has no GBK form, or when
// `path` joined with a name `reach` characters long would pass kLongestSystemPath.
FolderChoice CheckChosenFolder(const std::wstring& path, std::size_t reach);

// Shows the shell's folder dialog with an edit field, owned by `owner`. The chosen folder's
// whole path (it may be longer than MAX_PATH), or nothing when the dialog was cancelled or
// the chosen item is not a folder of the file system.
std::optional<std::wstring> BrowseForFolder(HWND owner);

#pragma once
// Paths as GBK Text: joining, folder creation and the checks an archive's names must pass.
#include "draw/text.h"

// True when the last character (not merely the last byte) is a backslash: in GBK a
// double-byte character may end in the byte 0x5C.
bool EndsWithBackslash(const Text& path);

// `folder` and `name` joined with exactly one backslash between them.
Text JoinPath(const Text& folder, const Text& name);

bool FileExists(const Text& path);    // an existing file, not a folder
bool FolderExists(const Text& path);

// Creates `folder` together with every missing parent. True when the folder exists after.
bool CreateFolderTree(const Text& folder);

// True for a relative archive entry name that stays inside the target folder: not absolute
// ("/", "\" or a drive letter first), no ".." step under either separator (nor a step of
// dots and blanks that Windows would trim to one) and no ":".
bool IsSafeEntryName(const Text& name);

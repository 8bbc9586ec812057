#pragma once
// Paths as GBK Text: joining, conversion to the wide names the file system takes, and folder
// creation. Names go to the W functions converted from code page 936, never through the
// system's ANSI code page, so a GBK name is the same file on any Windows.
#include <cstdint>
#include <optional>
#include <string>

#include "app/system/entry_name.h"
#include "draw/text.h"

// True when the last character (not merely the last byte) is a backslash: in GBK a
// double-byte character may end in the byte 0x5C.
inline bool EndsWithBackslash(const Text& path) { return gbk::EndsWithBackslash(path); }

// `folder` and `name` joined with exactly one backslash between them.
Text JoinPath(const Text& folder, const Text& name);

// `text` converted from code page 936; nothing when it is not valid GBK.
std::optional<std::wstring> WideFromGbk(const Text& text);

// `value` in decimal digits. std::to_wstring would link the printf family's formatter into
// the program.
std::wstring WideNumber(std::uint64_t value);

// `wide` converted to code page 936; nothing when a character has no GBK form. No best-fit
// mapping: "D:\\Français" must not quietly become "D:\\Fran?ais" or "D:\\Francais", another folder.
std::optional<Text> GbkFromWide(const std::wstring& wide);

// Characters in a GBK text (a double-byte character counts once, as in its UTF-16 form).
std::size_t CharCount(const Text& text);

// The folder the page offers at start: `preferred_root` ("D:\\") when it is a fixed drive that
// is not read-only, otherwise the system's program folder (%ProgramFiles%) with a backslash at
// the end, otherwise the system drive's root.
Text DefaultInstallFolder(const std::wstring& preferred_root = L"D:\\");

// `folder` as Windows itself resolves it (GetFullPathNameW: "/" as "\\", "." and ".." steps
// resolved), so that what the install records, the uninstaller's own path and the folder it
// was given all name the same place. Nothing when a step below the root ends in a dot or a
// blank: Windows drops those, so "D:\\Dot." would install into "D:\\Dot" while the
// install recorded another name.
std::optional<std::wstring> NormalisedFolder(const std::wstring& folder);

// The wide form of a GBK path; empty when it does not convert (no file has that name).
std::wstring WidePath(const Text& path);

bool FileExists(const Text& path);    // an existing file, not a folder
bool FolderExists(const Text& path);

// Creates `folder` together with every missing parent. True when the folder exists after.
bool CreateFolderTree(const Text& folder);

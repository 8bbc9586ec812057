#pragma once
// GBK text walking and the check every archive entry name must pass, in plain C++ with no
// Windows calls: the same code runs in the installer, in the build's check of the packager's
// archive and natively under a fuzzer.
//
// Names and paths are GBK (code page 936) whatever the system's ANSI code page is, so
// characters are found by GBK's own byte ranges, never by the system's lead-byte table.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gbk {

// True for a byte that starts a double-byte GBK character (0x81..0xFE).
bool IsLeadByte(unsigned char byte);

// Offset of the character after the one starting at `offset` (never past the end). A lead
// byte with nothing after it counts as one character.
std::size_t NextCharOffset(const std::string& text, std::size_t offset);

// Offset where the last character starts; text.size() when the text is empty.
std::size_t LastCharOffset(const std::string& text);

// True when the last character (not merely the last byte) is a backslash: a double-byte
// character may end in the byte 0x5C.
bool EndsWithBackslash(const std::string& text);

// True when every byte belongs to a well-formed GBK character: ASCII, or a lead byte
// 0x81..0xFE followed by a trail byte 0x40..0x7E or 0x80..0xFE.
bool IsWellFormed(const std::string& text);

}  // namespace gbk

// True for a relative archive entry name that stays inside the target folder as a plain
// file or folder: well-formed GBK; not absolute ("/", "\" or a drive letter first); no ":"
// (drive letters, alternate data streams); no NUL; no step that Windows resolves to the
// parent (".." and steps of dots and blanks it trims to "..") and no step that names a
// device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, also with an extension or
// trailing dots and blanks). Both "/" and "\" separate steps.
bool IsSafeEntryName(const std::string& name);

// The name as Windows matches it against others in one folder tree: separators as "\",
// steps that are empty or "." dropped, trailing dots and blanks of every step trimmed, and
// letters in one case (ASCII, and GBK's full-width Latin, Greek, Cyrillic and Roman
// numerals, which NTFS folds too). Two names with the same key write the same file.
std::string EntryNameKey(const std::string& name);

// The positions of the first two names in `names` with the same key (the second one's
// position is the larger); nothing when every name writes its own file or folder.
std::optional<std::pair<std::size_t, std::size_t>> FindDuplicateEntryNames(const std::vector<std::string>& names);

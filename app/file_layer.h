#pragma once
// The file calls that the install and the extraction make to replace files, behind one table
// that a test may point at recording stand-ins (Wine overwrites hidden and read-only files
// where Windows refuses, so only the calls themselves can show the order).
#include <windows.h>

#include <string>

struct FileCalls {
  decltype(&SetFileAttributesW) set_attributes = &SetFileAttributesW;
  decltype(&CreateFileW) create_file = &CreateFileW;
};

FileCalls& FileLayer();

// Opens `path` as a new, empty file (created or truncated). An existing file's attributes
// are cleared first: Windows refuses CREATE_ALWAYS with normal attributes over a hidden or
// read-only file, such as an archive left behind by an install that was killed.
HANDLE CreateReplacingFile(const std::wstring& path, DWORD access, DWORD share);

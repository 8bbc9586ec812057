#pragma once
// The file calls that the install and the extraction make, behind one table that a test may
// point at stand-ins: recording ones (Wine overwrites hidden and read-only files where
// Windows refuses, so only the calls themselves can show the order), refusing ones (a full
// disk, a file in use) and slowed ones (a slow disk). Every other file call of the install
// goes straight to the system.
#include <windows.h>

#include <string>

struct FileCalls {
  decltype(&SetFileAttributesW) set_attributes = &SetFileAttributesW;
  decltype(&CreateFileW) create_file = &CreateFileW;
  decltype(&WriteFile) write_file = &WriteFile;
  decltype(&MoveFileExW) move_file = &MoveFileExW;
  decltype(&CreateDirectoryW) create_directory = &CreateDirectoryW;
  decltype(&GetDiskFreeSpaceExW) disk_free_space = &GetDiskFreeSpaceExW;
  decltype(&GetDiskFreeSpaceW) cluster_size = &GetDiskFreeSpaceW;
  // What a path is, without following a link: Wine cannot make a junction, so a test shows
  // one to the install through this call.
  decltype(&GetFileAttributesW) get_attributes = &GetFileAttributesW;
};

FileCalls& FileLayer();

// True when `path` is a link (a junction, a symbolic link or another reparse point), as the
// layer's attributes and, for an object that opens, its own handle say.
bool IsLink(const std::wstring& path);

// Opens `path` itself, never what a link there points to (FILE_FLAG_OPEN_REPARSE_POINT), a
// folder too; INVALID_HANDLE_VALUE on failure, and for a link.
HANDLE OpenWithoutFollowing(const std::wstring& path, DWORD access, DWORD share);

// Deletes the file or empty folder that `handle` (opened with DELETE) is: the object whose
// identity the caller checked, not whatever its path names by now. Read-only and hidden
// attributes are cleared first when the handle allows it.
bool DeleteByHandle(HANDLE handle);

// Opens `path` as a new, empty file (created or truncated). An existing file's attributes
// are cleared first: Windows refuses CREATE_ALWAYS with normal attributes over a hidden or
// read-only file, such as an archive left behind by an install that was killed.
HANDLE CreateReplacingFile(const std::wstring& path, DWORD access, DWORD share);

// Writes all of `size` bytes through the layer's write call, in pieces of at most 256 KiB,
// calling `after_piece(count)` after each. False (with the system's last error) on the
// first piece that is not written whole.
template <class AfterPiece>
bool WriteAll(HANDLE file, const void* data, std::size_t size, AfterPiece after_piece) {
  constexpr std::size_t kPiece = 256 * 1024;
  auto bytes = static_cast<const unsigned char*>(data);
  for (std::size_t done = 0; done < size;) {
    DWORD count = static_cast<DWORD>(size - done < kPiece ? size - done : kPiece);
    DWORD written = 0;
    if (!FileLayer().write_file(file, bytes + done, count, &written, nullptr)) return false;
    if (written != count) {
      SetLastError(ERROR_DISK_FULL);  // a short write: nothing more fits
      return false;
    }
    done += count;
    if (!after_piece(count)) return false;
  }
  return true;
}

/*
 * Implements the file operations that go through the replaceable call table: one file-scope
 * FileCalls holds the pointers, and FileLayer hands out a reference to it so that entries can be
 * swapped before use. CreateReplacingFile, IsLink and OpenWithoutFollowing make their path-based
 * calls through that table. The handle-level query, CloseHandle and DeleteByHandle call the system
 * directly.
 */
#include "app/system/file_layer.h"

namespace {

// Every entry starts at the system's own function, per the member initialisers. A change made
// through FileLayer() lasts for the process.
FileCalls g_file_calls;

}  // namespace

FileCalls& FileLayer() { return g_file_calls; }

HANDLE CreateReplacingFile(const std::wstring& path, DWORD access, DWORD share) {
  FileCalls& calls = FileLayer();
  // Fails harmlessly when there is no such file.
  calls.set_attributes(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return calls.create_file(path.c_str(), access, share, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool IsLink(const std::wstring& path) {
  DWORD attributes = FileLayer().get_attributes(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the reparse bit included, so it must be ruled out
  // first or a missing path would count as a link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

bool HandleIsLink(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  // Reads the attributes from the open object itself. A failed query counts as not a link.
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof(tag)) &&
         (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

HANDLE OpenWithoutFollowing(const std::wstring& path, DWORD access, DWORD share) {
  // The path check refuses a link that is already there without opening it. The handle check below
  // catches one put in place between the two steps.
  if (path.empty() || IsLink(path)) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return INVALID_HANDLE_VALUE;
  }
  // FILE_READ_ATTRIBUTES is added so HandleIsLink can query the handle whatever access the caller
  // asked for. Backup semantics lets a folder open too.
  HANDLE handle = FileLayer().create_file(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle != INVALID_HANDLE_VALUE && HandleIsLink(handle)) {
    CloseHandle(handle);
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

bool DeleteByHandle(HANDLE handle) {
  FILE_BASIC_INFO basic = {};  // times of 0 stay as they are
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof(tag)) &&
      (tag.FileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
    // A folder gets its directory bit written instead of the normal attribute, so read-only,
    // hidden and system are still cleared.
    if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) basic.FileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic));  // fails harmlessly without the right
  }
  // Marks the object for deletion when the last handle closes. This fails, for example, for a
  // folder that is not empty.
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)) != 0;
}

/*
 * Filesystem helpers for tests: per-object scratch folders on D:, recursive deletion, whole-file
 * reads and writes, and sorted tree listings. CollectTree walks a folder depth first and yields
 * relative paths in which folders end with a backslash. RemoveTree deletes the entries of that
 * list in reverse sorted order, and ListTree prints the same list sorted.
 */
#include "tests/support/test_files.h"

#include <algorithm>
#include <vector>

namespace {

// Appends every entry below folder as prefix plus name, skipping "." and "..", and recurses into
// subfolders with a longer prefix. A folder that cannot be opened adds nothing.
void CollectTree(const Text& folder, const Text& prefix, std::vector<Text>& out) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    Text name = found.cFileName;
    if (name == "." || name == "..") continue;
    Text relative = prefix + name;
    bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.push_back(is_folder ? relative + "\\" : relative);
    if (is_folder) CollectTree(folder + "\\" + name, relative + "\\", out);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& purpose) {
  // The process id and a process-wide counter make each name unique, so two folders with the same
  // purpose in one run, such as "zip-1234-1" and "zip-1234-2", never collide. Any leftover of that
  // name is removed first, and D:\scratch is created if it is missing.
  static int counter = 0;
  path_ = "D:\\scratch\\" + purpose + "-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++counter);
  RemoveTree(path_);
  CreateDirectoryA("D:\\scratch", nullptr);
  CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

Text ScratchFolder::operator/(const Text& name) const { return path_ + "\\" + name; }

void RemoveTree(const Text& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // Attributes are cleared first so that read-only entries can be deleted.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileA(path.c_str());
    return;
  }
  std::vector<Text> entries;
  CollectTree(path, "", entries);
  // In ascending order a folder "a\" sorts before its contents "a\b", so the reversed order
  // deletes the contents before the folder that holds them.
  std::sort(entries.rbegin(), entries.rend());  // children before their folders
  for (const Text& entry : entries) {
    Text full = path + "\\" + entry;
    SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!entry.empty() && entry.back() == '\\') {
      RemoveDirectoryA(full.c_str());
    } else {
      DeleteFileA(full.c_str());
    }
  }
  RemoveDirectoryA(path.c_str());
}

bool WriteFileBytes(const Text& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Success needs both the write call and a full byte count; a short write returns false.
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  CloseHandle(file);
  return ok;
}

std::string ReadFileBytes(const Text& path, bool* ok) {
  std::string bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  // The file is opened with full sharing so it can be read while another handle holds it. ok
  // reports only whether the open worked; a read error partway through returns the bytes read so
  // far.
  if (ok) *ok = file != INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

bool PathExists(const Text& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

DWORD Attributes(const Text& path) { return GetFileAttributesA(path.c_str()); }

std::string ListTree(const Text& folder) {
  std::vector<Text> entries;
  CollectTree(folder, "", entries);
  std::sort(entries.begin(), entries.end());
  std::string listing;
  for (const Text& entry : entries) listing += entry + "\n";
  return listing;
}

Text ProgramFolder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  Text folder(path, length);
  // Keeps everything up to and including the last backslash. If the path holds none, npos plus one
  // wraps to 0 and the result is empty.
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

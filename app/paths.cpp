#include "app/paths.h"

#include <windows.h>

#include <vector>

bool EndsWithBackslash(const Text& path) {
  std::size_t last = LastCharOffset(path);
  return last + 1 == path.size() && path[last] == '\\';
}

Text JoinPath(const Text& folder, const Text& name) {
  return EndsWithBackslash(folder) ? folder + name : folder + '\\' + name;
}

bool FileExists(const Text& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const Text& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// A step that Windows could resolve to the parent folder: "..", and also ". ." or "...",
// since Win32 path handling trims trailing dots and spaces.
bool IsParentStep(const Text& name, std::size_t start, std::size_t end) {
  int dots = 0;
  for (std::size_t at = start; at < end; ++at) {
    if (name[at] == '.') {
      ++dots;
    } else if (name[at] != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

// Offsets of the separators in `path`, found character by character.
std::vector<std::size_t> SeparatorOffsets(const Text& path) {
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at < path.size(); at = NextCharOffset(path, at)) {
    if (path[at] == '\\' || path[at] == '/') offsets.push_back(at);
  }
  return offsets;
}

}  // namespace

bool CreateFolderTree(const Text& folder) {
  if (folder.empty()) return false;
  if (FolderExists(folder)) return true;
  // Create each prefix that ends before a separator, then the whole path. Prefixes that
  // exist already (or cannot be made, such as "D:" or "\\server") are passed over; only
  // the final result decides.
  for (std::size_t separator : SeparatorOffsets(folder)) {
    if (separator == 0) continue;
    Text prefix = folder.substr(0, separator);
    if (!FolderExists(prefix)) CreateDirectoryA(prefix.c_str(), nullptr);
  }
  CreateDirectoryA(folder.c_str(), nullptr);
  return FolderExists(folder);
}

bool IsSafeEntryName(const Text& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.find('\0') != Text::npos) return false;  // Windows would cut the path there
  std::size_t step_start = 0;
  for (std::size_t at = 0;; at = NextCharOffset(name, at)) {
    bool end = at >= name.size();
    if (!end && name[at] == ':') return false;  // drive letters and alternate data streams
    if (end || name[at] == '/' || name[at] == '\\') {
      if (IsParentStep(name, step_start, at)) return false;
      if (end) return true;
      step_start = at + 1;
    }
  }
}

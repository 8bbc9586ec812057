#include "app/paths.h"

#include <windows.h>

#include <vector>

#include "draw/text.h"

namespace {

DWORD AttributesOf(const Text& path) {
  std::wstring wide = WidePath(path);
  return wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
}

// Offsets of the separators in `path`, found character by character.
std::vector<std::size_t> SeparatorOffsets(const Text& path) {
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at < path.size(); at = gbk::NextCharOffset(path, at)) {
    if (path[at] == '\\' || path[at] == '/') offsets.push_back(at);
  }
  return offsets;
}

void CreateOneFolder(const Text& path) {
  std::wstring wide = WidePath(path);
  if (!wide.empty()) CreateDirectoryW(wide.c_str(), nullptr);
}

}  // namespace

Text JoinPath(const Text& folder, const Text& name) {
  return EndsWithBackslash(folder) ? folder + name : folder + '\\' + name;
}

std::optional<std::wstring> WideFromGbk(const Text& text) {
  if (text.empty()) return std::wstring();
  int size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(kTextCodePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(kTextCodePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

std::wstring WidePath(const Text& path) {
  // A NUL inside would cut the name short: such a path names no file.
  if (path.find('\0') != Text::npos) return std::wstring();
  return WideFromGbk(path).value_or(std::wstring());
}

bool FileExists(const Text& path) {
  DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const Text& path) {
  DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolderTree(const Text& folder) {
  if (folder.empty()) return false;
  if (FolderExists(folder)) return true;
  // Create each prefix that ends before a separator, then the whole path. Prefixes that
  // exist already (or cannot be made, such as "D:" or "\\server") are passed over; only
  // the final result decides.
  for (std::size_t separator : SeparatorOffsets(folder)) {
    if (separator == 0) continue;
    Text prefix = folder.substr(0, separator);
    if (!FolderExists(prefix)) CreateOneFolder(prefix);
  }
  CreateOneFolder(folder);
  return FolderExists(folder);
}

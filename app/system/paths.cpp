#include "app/system/paths.h"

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

std::wstring WideNumber(std::uint64_t value) {
  std::string digits = std::to_string(value);
  return std::wstring(digits.begin(), digits.end());
}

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

std::optional<Text> GbkFromWide(const std::wstring& wide) {
  if (wide.empty()) return Text();
  int size = static_cast<int>(wide.size());
  BOOL used_default = FALSE;
  int length = WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr,
                                   &used_default);
  if (length <= 0 || used_default) return std::nullopt;
  Text text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, text.data(), length, nullptr,
                      &used_default);
  // Best-fit mapping is off, so a character without its own GBK form shows as the default
  // character: the round trip must give the same wide text back.
  if (used_default || WideFromGbk(text) != wide) return std::nullopt;
  return text;
}

std::size_t CharCount(const Text& text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at = gbk::NextCharOffset(text, at)) ++count;
  return count;
}

namespace {

bool IsWritableFixedDrive(const std::wstring& root) {
  if (GetDriveTypeW(root.c_str()) != DRIVE_FIXED) return false;
  DWORD flags = 0;
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
  return (flags & FILE_READ_ONLY_VOLUME) == 0;
}

std::optional<Text> WithBackslash(const std::wstring& folder) {
  if (folder.empty()) return std::nullopt;
  std::optional<Text> text = GbkFromWide(folder);
  if (!text || text->empty()) return std::nullopt;
  return EndsWithBackslash(*text) ? *text : *text + '\\';
}

std::wstring EnvironmentFolder(const wchar_t* name) {
  wchar_t buffer[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

}  // namespace

Text DefaultInstallFolder(const std::wstring& preferred_root) {
  // A machine without a drive D: (or with a CD drive there) would fail only at the end of the
  // install, with "cannot create the folder": start with a folder that can be written.
  if (IsWritableFixedDrive(preferred_root)) return GbkFromWide(preferred_root).value_or("D:\\");
  if (std::optional<Text> programs = WithBackslash(EnvironmentFolder(L"ProgramFiles"))) return *programs;
  std::wstring system_drive = EnvironmentFolder(L"SystemDrive");
  if (std::optional<Text> root = WithBackslash(system_drive)) return *root;
  return GbkFromWide(preferred_root).value_or("D:\\");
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

std::optional<std::wstring> NormalisedFolder(const std::wstring& folder) {
  std::size_t start = 0;
  if (folder.size() >= 2 && folder[1] == L':') start = 2;  // "X:" is no step
  for (std::size_t at = start; at <= folder.size(); ++at) {
    bool step_end = at == folder.size() || folder[at] == L'\\' || folder[at] == L'/';
    if (!step_end) continue;
    if (at > start) {
      std::wstring step = folder.substr(start, at - start);
      bool dots_only = step.find_first_not_of(L'.') == std::wstring::npos;
      if (!dots_only && (step.back() == L'.' || step.back() == L' ')) return std::nullopt;
    }
    start = at + 1;
  }
  DWORD size = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(folder.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return std::nullopt;
  full.resize(length);
  return full;
}

#include "app/install/disk_space.h"

#include <windows.h>

#include <string>

#include "app/system/file_layer.h"
#include "app/system/paths.h"

namespace {

// The folder one step up, or nothing at the root ("D:\", "\\server\share").
std::optional<Text> ParentOf(const Text& folder) {
  Text path = folder;
  while (EndsWithBackslash(path) && path.size() > 3) path.pop_back();
  std::size_t separator = Text::npos;
  for (std::size_t at = 0; at < path.size(); at = gbk::NextCharOffset(path, at)) {
    if (path[at] == '\\' || path[at] == '/') separator = at;
  }
  if (separator == Text::npos || separator + 1 >= path.size()) return std::nullopt;
  // Keep the backslash of a drive root: "D:\Games" goes up to "D:\".
  Text parent = path.substr(0, separator);
  if (parent.size() == 2 && parent[1] == ':') parent += '\\';
  if (parent.empty()) return std::nullopt;
  return parent;
}

// The nearest existing folder at or above `folder`: the one the volume is asked about.
Text ExistingFolderFor(const Text& folder) {
  Text asked = folder;
  while (!FolderExists(asked)) {
    std::optional<Text> parent = ParentOf(asked);
    if (!parent) break;
    asked = *parent;
  }
  return asked;
}

}  // namespace

std::uint64_t ClusterBytesFor(const Text& folder) {
  Text asked = ExistingFolderFor(folder);
  std::wstring wide = WidePath(EndsWithBackslash(asked) ? asked : asked + '\\');
  DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
  if (wide.empty() || !FileLayer().cluster_size(wide.c_str(), &sectors, &bytes, &free_clusters, &clusters) ||
      sectors == 0 || bytes == 0) {
    return 4096;
  }
  return static_cast<std::uint64_t>(sectors) * bytes;
}

std::optional<std::uint64_t> FreeBytesFor(const Text& folder, InstallCause* cause) {
  Text asked = ExistingFolderFor(folder);
  std::wstring wide = WidePath(EndsWithBackslash(asked) ? asked : asked + '\\');
  ULARGE_INTEGER free_to_caller = {};
  if (!wide.empty() && FileLayer().disk_free_space(wide.c_str(), &free_to_caller, nullptr, nullptr)) {
    return free_to_caller.QuadPart;
  }
  if (cause) *cause = CauseOfLastError("检查磁盘空间", asked);
  return std::nullopt;
}

std::uint64_t SpaceFor(const std::vector<std::uint64_t>& sizes, std::uint64_t cluster) {
  std::uint64_t total = 0;
  for (std::uint64_t size : sizes) total += (size + cluster - 1) / cluster * cluster;
  return total;
}

Text Megabytes(std::uint64_t bytes, bool round_up) {
  std::uint64_t tenths = (bytes * 10 + (round_up ? 1024 * 1024 - 1 : 0)) / (1024 * 1024);
  // Formatted by hand: the printf family would link the whole formatter into the program.
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

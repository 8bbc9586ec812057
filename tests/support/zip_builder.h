#pragma once
// Builds small ZIP archives in memory for extraction tests: stored or deflated entries,
// folder entries, chosen attributes and times, and raw bytes that a test may then damage.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ZipEntry {
  std::string name;
  std::string data;                     // empty for folders
  bool deflate = true;                  // method 8; false stores (method 0)
  std::uint32_t attributes = 0x20;      // external attributes (0x10 marks a folder)
  std::optional<FILETIME> ntfs_time;    // written as the NTFS extra field when set
  std::uint16_t dos_time = 0x6000;      // 12:00:00
  std::uint16_t dos_date = 0x5C21;      // 2026-01-01
};

ZipEntry FolderEntry(const std::string& name);
ZipEntry FileEntry(const std::string& name, const std::string& data);

// The archive bytes, entries in the given order.
std::string BuildZip(const std::vector<ZipEntry>& entries);

// Offset of an entry's data inside an archive made by BuildZip.
std::size_t EntryDataOffset(const std::vector<ZipEntry>& entries, std::size_t index);

// A FILETIME of the given UTC calendar time.
FILETIME UtcFileTime(int year, int month, int day, int hour, int minute, int second);

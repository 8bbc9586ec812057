#pragma once
// The uninstall entry: the values Programs and Features and administrators read, and writing
// text values all or nothing, so Programs and Features never shows an entry with values
// missing.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draw/text.h"

// The registry call that stores a value, behind a table a test may point at a stand-in that
// fails (a full or locked registry cannot be made under Wine).
struct RegistryCalls {
  decltype(&RegSetValueExW) set_value = &RegSetValueExW;
};

RegistryCalls& RegistryLayer();

struct RegistryText {
  const char* name;  // ASCII
  Text value;        // GBK, stored as REG_SZ through its UTF-16 form
};

// Creates or opens `root`\`key` and stores every value in order. When one cannot be written,
// what was written before is undone (earlier values put back as they were, or removed; a key
// this call created is deleted) and the index of the failed value is returned.
std::optional<std::size_t> WriteRegistryTexts(HKEY root, const Text& key, const std::vector<RegistryText>& values);

// One value of the uninstall entry: a text (REG_SZ, stored as UTF-16 with its NUL) or a
// number (REG_DWORD).
struct EntryValue {
  const char* name = "";  // ASCII
  DWORD type = REG_SZ;
  Text text;              // REG_SZ: GBK
  DWORD number = 0;       // REG_DWORD

  // The bytes as the registry stores them; nothing when the text is not valid GBK.
  std::optional<std::string> Bytes() const;
  // The value as a line of the log shows it.
  Text Shown() const;
};

// `program` as the first word of a command line: always in double quotes, so that a path with
// a blank is one word (see UninstallEntryValues); then " " and `arguments` when there are any.
Text CommandFor(const Text& program, const Text& arguments = Text());

// `bytes` in whole KiB, rounded up, at most what a DWORD holds.
DWORD KibibytesOf(std::uint64_t bytes);

// Every value of the uninstall entry for an install into `folder` whose installed files hold
// `installed_bytes`, in the order they are written: the product's five ("DisplayIcon",
// "DisplayName", "DisplayVersion", "UninstallString", "Publisher"), then "InstallLocation",
// "QuietUninstallString", "EstimatedSize", "NoModify" and "NoRepair".
std::vector<EntryValue> UninstallEntryValues(const Text& folder, std::uint64_t installed_bytes);

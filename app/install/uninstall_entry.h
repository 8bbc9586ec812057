#pragma once
// The uninstall entry: the values Programs and Features and administrators read, and writing
// text values all or nothing, so Programs and Features never shows an entry with values
// missing.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

// The name of the entry's value that holds the SHA-256 of the finished journal of the install
// whose product folder is `product_folder` ("JournalSha256 " and the folder): one value per
// install folder, so that an install whose entry another one took over can still check its
// own journal. The entry is in HKEY_LOCAL_MACHINE, where only administrators may write.
Text JournalDigestName(const Text& product_folder);

// The uninstall entry's text value `name`, as GBK; nothing when the key or value is missing.
std::optional<Text> EntryText(const Text& name);

// True when the entry's UninstallString names `uninstaller` (quoted, as the install writes
// it, compared as the file system compares names): the entry is that install's.
bool EntryNamesUninstaller(const Text& uninstaller);

// Takes an uninstalled install off the entry: the value of its journal's digest, and, when
// the entry is still this install's (`owns_entry`), the whole key, also where the install
// found the key there and recorded none of its own: an entry must never be left naming a
// deleted Uninst.exe. False when a removal failed.
bool RemoveEntryOf(const Text& product_folder, bool owns_entry);

// The product folders whose journal digests the entry holds (see JournalDigestName), with
// each digest: every install of the product that the entry knows of.
std::vector<std::pair<Text, Text>> DigestsInEntry();

// The install folder of the install the entry names, when that install is still there (its
// InstallLocation, "…\\quillsuite", holds a uninst.dat): where a reinstall goes by default,
// so that it updates that install in place.
std::optional<Text> ExistingInstallFolder();

// Points the entry at the install in `folder` (its install folder) whose files hold
// `installed_bytes`: every value of UninstallEntryValues written again. False when one
// could not be written.
bool PointEntryAt(const Text& folder, std::uint64_t installed_bytes);

#pragma once
// Writing the uninstall entry's values all or nothing, so Programs and Features never shows
// an entry with values missing.
#include <windows.h>

#include <optional>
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

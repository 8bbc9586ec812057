#include "app/install/uninstall_entry.h"

#include "app/install/product_layout.h"
#include "app/system/paths.h"
#include "app/system/scoped_win32.h"

namespace {

RegistryCalls g_registry_calls;

// A value as it stood before the install wrote over it.
struct SavedValue {
  std::wstring name;
  bool existed = false;
  DWORD type = 0;
  std::vector<BYTE> data;
};

SavedValue Save(HKEY key, const std::wstring& name) {
  SavedValue saved;
  saved.name = name;
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &saved.type, nullptr, &size) != ERROR_SUCCESS) return saved;
  saved.data.resize(size);
  saved.existed = RegQueryValueExW(key, name.c_str(), nullptr, &saved.type, saved.data.data(), &size) == ERROR_SUCCESS;
  saved.data.resize(size);
  return saved;
}

void Restore(HKEY key, const SavedValue& saved) {
  if (saved.existed) {
    RegistryLayer().set_value(key, saved.name.c_str(), 0, saved.type, saved.data.data(),
                              static_cast<DWORD>(saved.data.size()));
  } else {
    RegDeleteValueW(key, saved.name.c_str());
  }
}

bool StoreText(HKEY key, const std::wstring& name, const Text& value) {
  std::optional<std::wstring> text = WideFromGbk(value);
  if (!text) return false;
  auto bytes = reinterpret_cast<const BYTE*>(text->c_str());
  DWORD size = static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t));
  return RegistryLayer().set_value(key, name.c_str(), 0, REG_SZ, bytes, size) == ERROR_SUCCESS;
}

}  // namespace

RegistryCalls& RegistryLayer() { return g_registry_calls; }

std::optional<std::size_t> WriteRegistryTexts(HKEY root, const Text& key, const std::vector<RegistryText>& values) {
  std::wstring key_name = WidePath(key);
  RegistryKey opened;
  DWORD disposition = 0;
  if (key_name.empty() || RegCreateKeyExW(root, key_name.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                          nullptr, opened.receive(), &disposition) != ERROR_SUCCESS) {
    return 0;
  }
  std::vector<SavedValue> written;
  for (std::size_t index = 0; index < values.size(); ++index) {
    std::wstring name = WidePath(values[index].name);
    written.push_back(Save(opened.get(), name));
    if (StoreText(opened.get(), name, values[index].value)) continue;
    for (auto saved = written.rbegin(); saved != written.rend(); ++saved) Restore(opened.get(), *saved);
    opened.Close();
    if (disposition == REG_CREATED_NEW_KEY) RegDeleteKeyW(root, key_name.c_str());
    return index;
  }
  return std::nullopt;
}

std::optional<std::string> EntryValue::Bytes() const {
  if (type == REG_DWORD) return std::string(reinterpret_cast<const char*>(&number), sizeof(number));
  std::optional<std::wstring> wide = WideFromGbk(text);
  if (!wide) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(wide->c_str()), (wide->size() + 1) * sizeof(wchar_t));
}

Text EntryValue::Shown() const { return type == REG_DWORD ? Text(std::to_string(number)) : text; }

Text CommandFor(const Text& program, const Text& arguments) {
  Text command = "\"" + program + "\"";
  return arguments.empty() ? command : command + " " + arguments;
}

DWORD KibibytesOf(std::uint64_t bytes) {
  std::uint64_t kib = bytes / 1024 + (bytes % 1024 ? 1 : 0);
  return kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(kib);
}

std::vector<EntryValue> UninstallEntryValues(const Text& folder, std::uint64_t installed_bytes) {
  auto text = [](const char* name, const Text& value) {
    EntryValue entry;
    entry.name = name;
    entry.text = value;
    return entry;
  };
  auto number = [](const char* name, DWORD value) {
    EntryValue entry;
    entry.name = name;
    entry.type = REG_DWORD;
    entry.number = value;
    return entry;
  };
  const Text uninstaller = JoinPath(folder, kUninstallerName);
  return {
      text("DisplayIcon", JoinPath(folder, kProgramName)),
      text("DisplayName", "Quillon"),
      text("DisplayVersion", "V3.0.1"),
      // Quoted, always: Windows runs an uninstall string as a command line, and an unquoted
      // path with a blank is cut at the blank, so that for "D:\My Apps\quillsuite\Uninst.exe"
      // it would run a program "D:\My.exe" planted beside the folder. A path without a blank
      // is quoted too: one form that every reader splits the same way.
      text("UninstallString", CommandFor(uninstaller)),
      text("Publisher", "Hollowfen"),
      // The folder that holds the product's files, not the folder that was chosen for it
      // (for "D:\" that would name the whole drive).
      text("InstallLocation", JoinPath(folder, kProductFolderName)),
      text("QuietUninstallString", CommandFor(uninstaller, "/S")),
      number("EstimatedSize", KibibytesOf(installed_bytes)),
      number("NoModify", 1),
      number("NoRepair", 1),
  };
}

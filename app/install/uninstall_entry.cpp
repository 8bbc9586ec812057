/*
 * Builds, writes, reads back and removes the product's uninstall entry in HKEY_LOCAL_MACHINE.
 * UninstallEntryValues lists the entry's values and PointEntryAt writes them into a key that must
 * already exist, while WriteRegistryTexts writes text values all or nothing by saving each old
 * value before storing the new one. EntryText reads one text value back for EntryNamesUninstaller,
 * DigestsInEntry and ExistingInstallFolder. RemoveEntryOf deletes either the whole key or just one
 * install's journal digest value.
 */
#include "app/install/uninstall_entry.h"

#include "app/install/product_layout.h"
#include "app/system/paths.h"
#include "app/system/scoped_win32.h"

namespace {

// The one table RegistryLayer hands out; Restore, StoreText and so WriteRegistryTexts store
// through its set_value.
RegistryCalls g_registry_calls;

// A value as it stood before the install wrote over it.
struct SavedValue {
  std::wstring name;
  bool existed = false;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Queries twice, first for the size and then for the data, and trims to the size actually read.
// When the value is missing, existed stays false, so Restore deletes whatever the install wrote
// under that name.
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

// The result of the store or delete is not checked: this only runs while undoing a failed write.
void Restore(HKEY key, const SavedValue& saved) {
  if (saved.existed) {
    RegistryLayer().set_value(key, saved.name.c_str(), 0, saved.type, saved.data.data(),
                              static_cast<DWORD>(saved.data.size()));
  } else {
    RegDeleteValueW(key, saved.name.c_str());
  }
}

// Text that is not valid GBK fails here before the registry is touched. The size counts the
// terminating NUL, so "abc" stores (3 + 1) * 2 = 8 bytes.
bool StoreText(HKEY key, const std::wstring& name, const Text& value) {
  std::optional<std::wstring> text = WideFromGbk(value);
  if (!text) return false;
  auto bytes = reinterpret_cast<const BYTE*>(text->c_str());
  DWORD size = static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t));
  return RegistryLayer().set_value(key, name.c_str(), 0, REG_SZ, bytes, size) == ERROR_SUCCESS;
}

}  // namespace

RegistryCalls& RegistryLayer() { return g_registry_calls; }

// The key is opened or created and the outcome kept in disposition. An empty key name or a failed
// open returns 0, the same as a failure on the first value; nullopt means every value was stored.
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
    // The old value is saved before the store, so the value that fails is also put back.
    written.push_back(Save(opened.get(), name));
    if (StoreText(opened.get(), name, values[index].value)) continue;
    // Undoes in reverse order. For values a, b and c with c failing, it restores c, then b, then
    // a, and returns 2.
    for (auto saved = written.rbegin(); saved != written.rend(); ++saved) Restore(opened.get(), *saved);
    opened.Close();
    // Only a key this call created is deleted; a key that was already there keeps its other
    // values.
    if (disposition == REG_CREATED_NEW_KEY) RegDeleteKeyW(root, key_name.c_str());
    return index;
  }
  return std::nullopt;
}

// A REG_DWORD is its four bytes in memory order; a text is its UTF-16 form with the NUL.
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

// Rounds up: 1025 bytes give 1 + 1 = 2 KiB, 1024 give 1, and 0 gives 0. Results above 0xFFFFFFFF
// are clamped to 0xFFFFFFFF.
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
  // Both uninstall strings quote this path through CommandFor; the quiet one adds " /S".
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

// With an empty folder this gives the bare prefix that DigestsInEntry matches names against.
Text JournalDigestName(const Text& product_folder) { return "JournalSha256 " + product_folder; }

// The buffer holds 2048 wide characters, so a longer value fails the query and gives nothing, as
// does a value that is not REG_SZ.
std::optional<Text> EntryText(const Text& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, WidePath(kUninstallKey).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring value_name = WidePath(name);
  std::wstring data(2048, L'\0');
  DWORD type = 0, size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  LONG status = RegQueryValueExW(key, value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  // size is in bytes and becomes a count of characters; trailing NULs are then stripped.
  data.resize(size / sizeof(wchar_t));
  while (!data.empty() && data.back() == L'\0') data.pop_back();
  return GbkFromWide(data);
}

// The comparison ignores case. An empty UninstallString never matches, even when the wanted
// command is empty too.
bool EntryNamesUninstaller(const Text& uninstaller) {
  std::optional<Text> command = EntryText("UninstallString");
  if (!command) return false;
  std::wstring named = WidePath(*command), wanted = WidePath(CommandFor(uninstaller));
  return !named.empty() && CompareStringOrdinal(named.c_str(), static_cast<int>(named.size()), wanted.c_str(),
                                                static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL;
}

// A key or value that is already gone counts as removed, so a second call also returns true.
bool RemoveEntryOf(const Text& product_folder, bool owns_entry) {
  std::wstring key_name = WidePath(kUninstallKey);
  if (owns_entry) {
    LONG status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, key_name.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_name.c_str(), 0, KEY_SET_VALUE, &key);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) return false;
  status = RegDeleteValueW(key, WidePath(JournalDigestName(product_folder)).c_str());
  RegCloseKey(key);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Enumeration stops at the first error, which is the end of the list or a name longer than the
// 1024-character buffer. Each matching digest is read again through EntryText, which opens the key
// on its own.
std::vector<std::pair<Text, Text>> DigestsInEntry() {
  std::vector<std::pair<Text, Text>> found;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, WidePath(kUninstallKey).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return found;
  }
  const Text prefix = JournalDigestName(Text());
  for (DWORD index = 0;; ++index) {
    wchar_t name[1024];
    DWORD length = 1024;
    if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::optional<Text> text = GbkFromWide(std::wstring(name, length));
    if (!text || text->compare(0, prefix.size(), prefix) != 0) continue;
    // The folder is the rest of the value name after the prefix.
    if (std::optional<Text> digest = EntryText(*text)) found.emplace_back(text->substr(prefix.size()), *digest);
  }
  RegCloseKey(key);
  return found;
}

// Opens the key without creating it: a missing entry gives false. Because of the short-circuit, no
// further values are written after the first failure, and the earlier ones are not undone.
bool PointEntryAt(const Text& folder, std::uint64_t installed_bytes) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, WidePath(kUninstallKey).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  bool written = true;
  for (const EntryValue& value : UninstallEntryValues(folder, installed_bytes)) {
    std::optional<std::string> bytes = value.Bytes();
    written = written && bytes &&
              RegSetValueExW(key, WidePath(value.name).c_str(), 0, value.type,
                             reinterpret_cast<const BYTE*>(bytes->data()), static_cast<DWORD>(bytes->size())) ==
                  ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return written;
}

// InstallLocation must be longer than "\quillsuite", end with it in any case, and hold uninst.dat.
// "D:\Apps\quillsuite" gives "D:\Apps", and "D:\quillsuite" gives "D:", which becomes "D:\".
std::optional<Text> ExistingInstallFolder() {
  std::optional<Text> product = EntryText("InstallLocation");
  const Text tail = Text("\\") + kProductFolderName;
  if (!product || product->size() <= tail.size() || !FileExists(JoinPath(*product, "uninst.dat"))) return std::nullopt;
  std::wstring wide = WidePath(*product), wide_tail = WidePath(tail);
  std::wstring end = wide.substr(wide.size() - wide_tail.size());
  if (CompareStringOrdinal(end.c_str(), static_cast<int>(end.size()), wide_tail.c_str(),
                           static_cast<int>(wide_tail.size()), TRUE) != CSTR_EQUAL) {
    return std::nullopt;
  }
  Text folder = product->substr(0, product->size() - tail.size());  // the tail is ASCII
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';      // a drive's root
  return folder;
}

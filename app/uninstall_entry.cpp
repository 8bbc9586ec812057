/*
 * Writes a set of GBK text values under one registry key as a unit: the previous state of each
 * value is captured before it is overwritten, and on the first failed write every captured state
 * is put back in reverse order. A key that this call itself created is then deleted. Every value
 * write, and every restore of a value that existed, goes through the replaceable RegistryLayer
 * table.
 */
#include "app/uninstall_entry.h"

#include "app/paths.h"
#include "app/scoped_win32.h"

namespace {

RegistryCalls g_registry_calls;

// A value as it stood before the install wrote over it.
struct SavedValue {
  std::wstring name;
  bool existed = false;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Queries twice: first for the size, then for the data. A value that cannot be queried is recorded
// as absent, so Restore deletes it.
SavedValue Save(HKEY key, const std::wstring& name) {
  SavedValue saved;
  saved.name = name;
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &saved.type, nullptr, &size) != ERROR_SUCCESS) return saved;
  saved.data.resize(size);
  saved.existed = RegQueryValueExW(key, name.c_str(), nullptr, &saved.type, saved.data.data(), &size) == ERROR_SUCCESS;
  // The second query reports the size it actually wrote, and the data is trimmed to that size.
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

// Fails without writing when the text has no UTF-16 form. The stored size counts the terminating
// zero: "ab" stores (2 + 1) * 2 = 6 bytes.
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
    // A key that cannot be created or opened is reported as a failure at index 0.
    return 0;
  }
  std::vector<SavedValue> written;
  for (std::size_t index = 0; index < values.size(); ++index) {
    std::wstring name = WidePath(values[index].name);
    // The value is saved before the write is tried, so the value that fails is also put back.
    written.push_back(Save(opened.get(), name));
    if (StoreText(opened.get(), name, values[index].value)) continue;
    // Restoring newest first makes a name listed twice end up as it was before the call: its
    // earlier save holds the original.
    for (auto saved = written.rbegin(); saved != written.rend(); ++saved) Restore(opened.get(), *saved);
    opened.Close();
    if (disposition == REG_CREATED_NEW_KEY) RegDeleteKeyW(root, key_name.c_str());
    return index;
  }
  // No index means every value was stored.
  return std::nullopt;
}

// The uninstall entry is written all or nothing: when a value cannot be stored, the values
// written before are undone, so Programs and Features never lists a half-written entry.
#include <gtest/gtest.h>

#include <map>

#include "app/install/uninstall_entry.h"
#include "app/system/paths.h"

namespace {

const char kKey[] = "Software\\QuillonTests\\Sorrel";
const std::wstring kKeyWide = L"Software\\QuillonTests\\Sorrel";

const std::vector<RegistryText> kValues = {
    {"DisplayIcon", "D:\\软件\\quillsuite\\quill.exe"}, {"DisplayName", "Quillon"}, {"DisplayVersion", "V3.0.1"},
    {"UninstallString", "D:\\软件\\quillsuite\\Uninst.exe"}, {"Publisher", "Hollowfen"}};

// Fails the store of one value name; every other store reaches the registry.
class FailingStore {
 public:
  explicit FailingStore(const wchar_t* failing) : saved_(RegistryLayer()) {
    failing_ = failing;
    RegistryLayer().set_value = &Store;
  }
  ~FailingStore() { RegistryLayer() = saved_; }

 private:
  static LSTATUS WINAPI Store(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    if (name && std::wstring(name) == failing_) return ERROR_ACCESS_DENIED;
    return RegSetValueExW(key, name, reserved, type, data, size);
  }
  static inline std::wstring failing_;
  RegistryCalls saved_;
};

// Every value of the test key as name -> UTF-16 text; nothing when the key is missing.
std::optional<std::map<std::wstring, std::wstring>> ReadKey() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKeyWide.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  std::map<std::wstring, std::wstring> values;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    wchar_t data[512] = {};
    DWORD name_size = 256, data_size = sizeof(data) - sizeof(wchar_t), type = 0;
    if (RegEnumValueW(key, index, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data), &data_size) !=
        ERROR_SUCCESS) {
      break;
    }
    values[name] = data;
  }
  RegCloseKey(key);
  return values;
}

class UninstallEntry : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuillonTests"); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuillonTests"); }
};

TEST_F(UninstallEntry, WritesEveryValueAsUtf16FromGbk) {
  EXPECT_EQ(WriteRegistryTexts(HKEY_CURRENT_USER, kKey, kValues), std::nullopt);
  auto values = ReadKey();
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(values->size(), 5u);
  EXPECT_EQ((*values)[L"DisplayIcon"], L"D:\\\x8F6F\x4EF6\\quillsuite\\quill.exe");
  EXPECT_EQ((*values)[L"Publisher"], L"Hollowfen");
}

TEST_F(UninstallEntry, AFailedValueRemovesTheKeyItCreated) {
  FailingStore failing(L"DisplayVersion");
  EXPECT_EQ(WriteRegistryTexts(HKEY_CURRENT_USER, kKey, kValues), std::optional<std::size_t>(2));
  EXPECT_FALSE(ReadKey().has_value());
}

TEST_F(UninstallEntry, AFailedValuePutsBackAnEarlierEntry) {
  const std::vector<RegistryText> earlier = {{"DisplayIcon", "C:\\Old\\quill.exe"}, {"DisplayName", "Quillon"},
                                             {"Extra", "kept"}};
  ASSERT_EQ(WriteRegistryTexts(HKEY_CURRENT_USER, kKey, earlier), std::nullopt);
  auto before = ReadKey();
  {
    FailingStore failing(L"Publisher");
    EXPECT_EQ(WriteRegistryTexts(HKEY_CURRENT_USER, kKey, kValues), std::optional<std::size_t>(4));
  }
  EXPECT_EQ(ReadKey(), before);  // old values back, values that were not there removed
}

// The values of the entry for a folder, as the install writes them: the command lines quoted
// whether or not the path holds a blank, the numbers as DWORDs.
struct EntryCase {
  const char* label;
  Text folder;
  Text product;  // the folder joined with "quillsuite"
};

class EntryValues : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryValues, EveryValueHasItsTypeAndData) {
  const EntryCase& c = GetParam();
  std::vector<EntryValue> values = UninstallEntryValues(c.folder, 5000);
  std::vector<std::pair<std::string, std::pair<DWORD, Text>>> seen;
  for (const EntryValue& value : values) {
    seen.push_back({value.name, {value.type, value.type == REG_DWORD ? std::to_string(value.number) : value.text}});
  }
  const std::vector<std::pair<std::string, std::pair<DWORD, Text>>> expected = {
      {"DisplayIcon", {REG_SZ, c.product + "\\quill.exe"}},
      {"DisplayName", {REG_SZ, "Quillon"}},
      {"DisplayVersion", {REG_SZ, "V3.0.1"}},
      {"UninstallString", {REG_SZ, "\"" + c.product + "\\Uninst.exe\""}},
      {"Publisher", {REG_SZ, "Hollowfen"}},
      {"InstallLocation", {REG_SZ, c.product}},
      {"QuietUninstallString", {REG_SZ, "\"" + c.product + "\\Uninst.exe\" /S"}},
      {"EstimatedSize", {REG_DWORD, "5"}},  // 5000 bytes: 4.9 KiB, rounded up
      {"NoModify", {REG_DWORD, "1"}},
      {"NoRepair", {REG_DWORD, "1"}},
  };
  EXPECT_EQ(seen, expected);
  // Stored: a text as UTF-16 with its NUL, a number as its four bytes.
  std::optional<std::string> bytes = values[0].Bytes();
  ASSERT_TRUE(bytes.has_value());
  std::optional<std::wstring> wide = WideFromGbk(c.product + "\\quill.exe");
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(*bytes, std::string(reinterpret_cast<const char*>(wide->c_str()), (wide->size() + 1) * 2));
  EXPECT_EQ(values[7].Bytes(), std::string("\x05\0\0\0", 4));
}

INSTANTIATE_TEST_SUITE_P(Folders, EntryValues,
                         ::testing::Values(EntryCase{"drive_root", "D:\\", "D:\\quillsuite"},
                                           EntryCase{"blank", "D:\\My Apps", "D:\\My Apps\\quillsuite"},
                                           EntryCase{"blank_and_backslash", "D:\\My Apps\\", "D:\\My Apps\\quillsuite"},
                                           EntryCase{"chinese_with_blank", "D:\\软件 测试", "D:\\软件 测试\\quillsuite"}),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.label); });

TEST(EntryValues, SizesAreWholeKibibytesRoundedUp) {
  EXPECT_EQ(KibibytesOf(0), 0u);
  EXPECT_EQ(KibibytesOf(1), 1u);
  EXPECT_EQ(KibibytesOf(1024), 1u);
  EXPECT_EQ(KibibytesOf(1025), 2u);
  EXPECT_EQ(KibibytesOf(0xFFFFFFFFull * 1024 + 1), 0xFFFFFFFFu);  // more than a DWORD holds
}

}  // namespace

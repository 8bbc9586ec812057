// Run with an ANSI code page of 1252 (LC_ALL=en_US.UTF-8): GBK names still become the right
// files and registry texts, because they reach the W functions converted from code page 936.
#include <gtest/gtest.h>

#include "app/install/product_layout.h"
#include "app/install/zip_extract.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tests/support/zip_builder.h"

namespace {

// "软件" and "表" in GBK: C8ED BCFE and B1ED, bytes that code page 1252 carries unchanged
// through a command line.
const char kGbkFolder[] = "软件";
// The UTF-16 form the tests look for on disk wherever kGbkFolder was given, so every check reads
// through the W functions and cannot rely on the 1252 code page.
const std::wstring kWideFolder = L"\x8F6F\x4EF6";

// Widens one byte to one character, which is only right for ASCII paths such as the scratch
// folder; GBK parts are added as wide literals instead.
std::wstring Wide(const Text& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Reads at most the first 64 KiB of the file named by its wide path; a file that cannot be opened
// gives "<missing>", which no expected contents equal.
std::string ReadWide(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes(1 << 16, '\0');
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  return bytes.substr(0, read);
}

// The other tests in this suite only mean something when the ANSI code page really is 1252.
TEST(CodePage1252, TheSystemCodePageIsNot936) { ASSERT_EQ(GetACP(), 1252u); }

TEST(CodePage1252, ExtractArchiveNamesGbkEntriesRight) {
  ScratchFolder scratch("cp1252");
  ASSERT_TRUE(WriteFileBytes(scratch / "in.zip", BuildZip({FolderEntry(Text(kGbkFolder) + "/"),
                                                           FileEntry(Text(kGbkFolder) + "/表.txt", "contents")})));
  // The archive's own folder entry nests inside a target of the same name, so the file lands two
  // GBK folders deep.
  ASSERT_EQ(ExtractArchive(scratch / "in.zip", scratch / kGbkFolder), 1);
  std::wstring base = Wide(scratch.path()) + L"\\" + kWideFolder + L"\\" + kWideFolder;
  EXPECT_EQ(ReadWide(base + L"\\\x8868.txt"), "contents");
}

TEST(CodePage1252, TheInstallWritesGbkPathsRight) {
  ScratchFolder scratch("cp1252");
  Text folder = scratch / kGbkFolder;
  Text trace = scratch / "trace.txt";
  ChildProcess driver("\"" + ProgramFolder() + "install_driver.exe\" \"" + folder + "\" \"" + trace + "\" 1 1252");
  ASSERT_TRUE(driver.started());
  HWND window = WaitForWindow(driver.id(), nullptr, 20000);
  ASSERT_NE(window, nullptr) << "the installer window did not appear (exit code 3: not code page 1252)";
  Click(FindChildByText(window, "\xB0\xB2\xD7\xB0"));  // "安装" in GBK, whatever this program's code page
  ASSERT_EQ(driver.Wait(60000), std::optional<DWORD>(0));

  std::wstring wide_folder = Wide(scratch.path()) + L"\\" + kWideFolder;
  // Only the first 64 KiB are compared, because ReadWide reads no more.
  EXPECT_EQ(ReadWide(wide_folder + L"\\quillsuite\\quill.exe"),
            ReadFileBytes(ProgramFolder() + "..\\product\\quill.exe").substr(0, 1 << 16));
  wchar_t icon[MAX_PATH] = {};
  // RegQueryValueExW takes the buffer size in bytes, not characters.
  DWORD size = sizeof(icon);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kUninstallKey).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  RegQueryValueExW(key, L"DisplayIcon", nullptr, nullptr, reinterpret_cast<BYTE*>(icon), &size);
  RegCloseKey(key);
  EXPECT_EQ(std::wstring(icon), wide_folder + L"\\quillsuite\\quill.exe");
  // Waits up to 5 s (50 × 100 ms) for a product window and closes it, so that it does not outlive
  // the test.
  for (int wait = 0; wait < 50 && !FindWindowA("QuillonProductWindow", nullptr); ++wait) Sleep(100);
  if (HWND product = FindWindowA("QuillonProductWindow", nullptr)) PostMessageA(product, WM_CLOSE, 0, 0);
}

}  // namespace

#include "app/page/folder_choice.h"

#include <shlobj.h>

#include <memory>
#include <vector>

#include "app/image/payload.h"
#include "app/system/entry_name.h"
#include "app/system/paths.h"
#include "app/system/shell_calls.h"

namespace {

constexpr char kNotGbkRefusal[] = "目录名含有无法使用的字符";
constexpr char kTrailingDotRefusal[] = "目录名的某一级以点或空格结尾，Windows 会把它们去掉，请换一个目录名";
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::size_t kLongWidePath = 32768;

struct ZipBytes {
  ByteView view;
  bool Has(std::size_t at, std::size_t count) const { return at <= view.size && view.size - at >= count; }
  std::uint32_t U16(std::size_t at) const { return view.data[at] | view.data[at + 1] << 8; }
  std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
};

// The entry names of the central directory; empty when it cannot be read.
std::vector<std::string> EntryNames(ByteView view) {
  ZipBytes zip{view};
  if (view.size < 22) return {};
  std::size_t end = view.size - 22;
  while (end > 0 && zip.U32(end) != kEndOfDirectory) --end;
  if (zip.U32(end) != kEndOfDirectory) return {};
  std::size_t count = zip.U16(end + 10), at = zip.U32(end + 16);
  std::vector<std::string> names;
  for (std::size_t index = 0; index < count; ++index) {
    if (!zip.Has(at, 46) || zip.U32(at) != kCentralHeader) return {};
    std::size_t name_size = zip.U16(at + 28);
    if (!zip.Has(at + 46, name_size)) return {};
    names.emplace_back(reinterpret_cast<const char*>(view.data) + at + 46, name_size);
    at += 46 + name_size + zip.U16(at + 30) + zip.U16(at + 32);
  }
  return names;
}

struct ComApartment {
  ComApartment() : started(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (started) CoUninitialize();
  }
  bool started;
};

struct ItemListFree {
  void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};

// The refusal of a folder GBK cannot hold names it, as near as GBK shows it: each character
// it lacks as "?" (never a best-fit look-alike, which would name another folder).
Text NotGbkRefusal(const std::wstring& path) {
  Text shown;
  int size = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0,
                                 "?", nullptr);
  if (size > 0) {
    shown.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()), shown.data(), size, "?",
                        nullptr);
  }
  return Text(kNotGbkRefusal) + "：\n" + shown + "\n显示为“?”的字符不能用在安装目录中，请选择另一个目录。";
}

Text TooLongRefusal(std::size_t longest) {
  return "安装目录太长：安装后最长的文件路径将有 " + std::to_string(longest) + " 个字符，超过系统允许的 " +
         std::to_string(kLongestSystemPath) + " 个字符（MAX_PATH " + std::to_string(MAX_PATH) + "）。请选择较短的目录。";
}

}  // namespace

std::size_t InstalledTreeReach(ByteView zip) {
  std::size_t reach = 0;
  for (Text name : EntryNames(zip)) {
    bool folder = !name.empty() && (name.back() == '/' || EndsWithBackslash(name));
    if (folder) name.pop_back();
    std::size_t need = CharCount(name) + (folder ? kFolderReserve : 0);
    if (need > reach) reach = need;
  }
  return reach;
}

std::size_t PayloadTreeReach() { return InstalledTreeReach(PayloadArchive()); }

FolderChoice CheckChosenFolder(const std::wstring& path, std::size_t reach) {
  // A character outside GBK would reach the page as "?" (or, with best fit, as another
  // letter naming another folder): refuse it and keep the field as it is.
  // As Windows resolves it; a step that ends in a dot or a blank (typed into the dialog's
  // field) would install elsewhere than the field says, and is refused.
  std::optional<std::wstring> normalised = NormalisedFolder(path);
  if (!normalised) return {std::nullopt, kTrailingDotRefusal};
  std::optional<Text> folder = GbkFromWide(*normalised);
  if (!folder) return {std::nullopt, NotGbkRefusal(*normalised)};
  std::size_t separator = EndsWithBackslash(*folder) ? 0 : 1;
  std::size_t longest = CharCount(*folder) + separator + reach;
  if (longest > kLongestSystemPath) return {std::nullopt, TooLongRefusal(longest)};
  return {folder, Text()};
}

std::optional<std::wstring> BrowseForFolder(HWND owner) {
  ComApartment apartment;
  BROWSEINFOW browse = {};
  browse.hwndOwner = owner;
  browse.lpszTitle = L"";
  browse.ulFlags = BIF_EDITBOX;
  std::unique_ptr<ITEMIDLIST, ItemListFree> chosen(BrowseForFolderOnDemand(&browse));
  if (!chosen) return std::nullopt;
  // SHGetPathFromIDListW cuts a path longer than MAX_PATH: ask for the whole path, so a long
  // folder is refused by its real length instead of installing into a cut one.
  std::vector<wchar_t> path(kLongWidePath, L'\0');
  if (!PathFromItemListOnDemand(chosen.get(), path.data(), static_cast<DWORD>(path.size()))) {
    return std::nullopt;
  }
  std::wstring result(path.data());
  if (result.empty()) return std::nullopt;
  return result;
}

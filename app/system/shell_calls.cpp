/*
 * Wraps four shell32 functions behind a table that is filled once, on the first call of any
 * wrapper, from the system's own copy of the library. Each wrapper checks its own pointer. When
 * the library or that export was not found, the wrapper returns its failure value instead of
 * calling through null.
 */
#include "app/system/shell_calls.h"

#include <shellapi.h>

#include "draw/system_library.h"

namespace {

struct ShellFunctions {
  decltype(&SHBrowseForFolderW) browse = nullptr;
  decltype(&SHGetPathFromIDListEx) path_from_list = nullptr;
  decltype(&ShellExecuteW) execute = nullptr;
  decltype(&SHGetFolderPathW) folder_path = nullptr;
};

// Loaded on the first call and kept for the process.
const ShellFunctions& ShellDll() {
  static const ShellFunctions functions = [] {
    ShellFunctions loaded;
    if (HMODULE module = LoadSystemLibrary(L"shell32.dll")) {
      ResolveFunction(module, "SHBrowseForFolderW", loaded.browse);
      ResolveFunction(module, "SHGetPathFromIDListEx", loaded.path_from_list);
      ResolveFunction(module, "ShellExecuteW", loaded.execute);
      ResolveFunction(module, "SHGetFolderPathW", loaded.folder_path);
    }
    return loaded;
  }();
  return functions;
}

}  // namespace

PIDLIST_ABSOLUTE BrowseForFolderOnDemand(BROWSEINFOW* browse) {
  return ShellDll().browse ? ShellDll().browse(browse) : nullptr;
}

BOOL PathFromItemListOnDemand(PCIDLIST_ABSOLUTE list, wchar_t* path, DWORD length) {
  return ShellDll().path_from_list ? ShellDll().path_from_list(list, path, length, GPFIDL_DEFAULT) : FALSE;
}

// A null operation asks for the item's default verb. No parameters are passed, and the window show
// state comes from `show`.
bool ShellOpenOnDemand(const wchar_t* file, int show) {
  if (!ShellDll().execute) return false;
  // Success is a value above 32.
  return reinterpret_cast<INT_PTR>(ShellDll().execute(nullptr, nullptr, file, nullptr, L"", show)) > 32;
}

HRESULT FolderPathOnDemand(int folder, wchar_t* path) {
  // SHGFP_TYPE_CURRENT asks for the folder's present location rather than its default one. `path`
  // must hold MAX_PATH characters.
  return ShellDll().folder_path ? ShellDll().folder_path(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path) : E_FAIL;
}

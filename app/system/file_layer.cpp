#include "app/system/file_layer.h"

namespace {

FileCalls g_file_calls;

}  // namespace

FileCalls& FileLayer() { return g_file_calls; }

HANDLE CreateReplacingFile(const std::wstring& path, DWORD access, DWORD share) {
  FileCalls& calls = FileLayer();
  // Fails harmlessly when there is no such file.
  calls.set_attributes(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return calls.create_file(path.c_str(), access, share, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

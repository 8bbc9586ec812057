#include "app/folder_lookup.h"

#include "app/paths.h"

void DefaultFolderLookup::Start() {
  if (started_) return;
  started_ = true;
  thread_ = FileHandle(CreateThread(nullptr, 0, &DefaultFolderLookup::Worker, this, 0, nullptr));
  if (!thread_.valid()) folder_ = DefaultInstallFolder();
}

DWORD WINAPI DefaultFolderLookup::Worker(void* self) {
  auto* lookup = static_cast<DefaultFolderLookup*>(self);
  lookup->folder_ = DefaultInstallFolder();
  return 0;
}

Text DefaultFolderLookup::Wait() {
  if (!started_) return DefaultInstallFolder();
  if (thread_.valid()) {
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.Close();
  }
  return folder_;
}

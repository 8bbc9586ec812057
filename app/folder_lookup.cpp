#include "app/folder_lookup.h"

#include "app/paths.h"

void DefaultFolderLookup::Start() {
  if (looked_up_ || thread_.valid()) return;
  // Without a thread the lookup is left to Wait.
  thread_ = FileHandle(CreateThread(nullptr, 0, &DefaultFolderLookup::Worker, this, 0, nullptr));
}

DWORD WINAPI DefaultFolderLookup::Worker(void* self) {
  static_cast<DefaultFolderLookup*>(self)->LookUp();
  return 0;
}

void DefaultFolderLookup::LookUp() {
  folder_ = DefaultInstallFolder();
  looked_up_ = true;
}

const Text& DefaultFolderLookup::Wait() {
  if (thread_.valid()) {
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.Close();
  }
  if (!looked_up_) LookUp();  // never started, or no thread could be made
  return folder_;
}

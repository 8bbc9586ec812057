#pragma once
// The folder the page offers at start, looked up on a worker thread: asking the system about
// drive D: takes a few milliseconds (another process answers), which the window's creation
// overlaps instead of waiting for it.
#include <windows.h>

#include "app/file_handle.h"
#include "draw/text.h"

class DefaultFolderLookup {
 public:
  DefaultFolderLookup() = default;
  DefaultFolderLookup(const DefaultFolderLookup&) = delete;
  DefaultFolderLookup& operator=(const DefaultFolderLookup&) = delete;
  ~DefaultFolderLookup() { Wait(); }

  // Starts the worker, once.
  void Start();
  // DefaultInstallFolder(): the worker's answer, waited for; looked up here when no worker
  // was started or none could be made.
  const Text& Wait();

 private:
  static DWORD WINAPI Worker(void* self);
  void LookUp();

  FileHandle thread_;  // a thread handle: closed the same way as a file's
  bool looked_up_ = false;
  Text folder_;
};

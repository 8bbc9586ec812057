#pragma once
// One installer of the product at a time, across sessions: a named mutex held for the
// whole run. Two installs can then never write the same folder at once.
#include <windows.h>

#include "app/system/file_handle.h"

class SingleInstance {
 public:
  // Creates or opens the product's mutex. False when another installer holds it (or made
  // it and keeps this one out).
  bool Acquire();

  // Brings the running installer's page window, of the class `window_class`, to the front;
  // false when it has none (a silent install, or a page not built yet).
  static bool BringOtherToFront(const char* window_class);

 private:
  FileHandle mutex_;  // a mutex handle: closed the same way as a file's
};

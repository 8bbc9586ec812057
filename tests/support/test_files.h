#pragma once
// Files and folders for tests: scratch folders, whole-file reads and writes, attributes.
#include <windows.h>

#include <string>

#include "draw/text.h"

// A fresh, empty folder under build/drive_d (drive D:) that is removed with everything
// in it when the object goes. Each object gets its own folder.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& purpose);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const Text& path() const { return path_; }
  Text operator/(const Text& name) const;  // path joined with a relative name

 private:
  Text path_;
};

// Removes a file or folder tree, read-only and hidden entries included.
void RemoveTree(const Text& path);

bool WriteFileBytes(const Text& path, const std::string& bytes);
// The whole file; an empty optional-like flag through `ok` when it cannot be read.
std::string ReadFileBytes(const Text& path, bool* ok = nullptr);

bool PathExists(const Text& path);
DWORD Attributes(const Text& path);  // INVALID_FILE_ATTRIBUTES when missing

// Every file and folder below `folder`, as relative paths with "\" separators, sorted.
std::string ListTree(const Text& folder);

// The folder of the running test program (build/bin), with a trailing backslash.
Text ProgramFolder();

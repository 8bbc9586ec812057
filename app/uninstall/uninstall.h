#pragma once
// Taking an install off again, as its journal ("quillsuite\uninst.dat") lists it: the
// recorded files that are still as the install wrote them, the recorded folders once empty,
// the uninstall key and the marker INI. What the user added or changed stays.
#include <windows.h>

#include <string>
#include <vector>

#include "app/install/install_journal.h"
#include "draw/text.h"

enum class JournalState { Ready, Missing, Damaged };

// Reads the finished journal at `path`: Ready with its records (and, when `bytes` is given,
// the file's bytes), Missing when there is no such file, Damaged when it cannot be read, lacks
// its end line or fails its count or CRC.
JournalState LoadFinishedJournal(const Text& path, std::vector<JournalRecord>* records, std::string* bytes = nullptr);

// True when `bytes`, the journal of the install whose product folder is `product_folder`,
// has the SHA-256 that the install kept in the uninstall entry (JournalDigestName). The count
// and CRC of a journal are no proof: anyone who can write the file can compute them again.
bool JournalMatchesDigest(const std::string& bytes, const Text& product_folder);

// True when every record stays within what an install of the product may touch
// (TrustedRecord): files inside the product folder `install_folder`\quillsuite, folders inside
// it or above it, the marker INI `marker` and the uninstall key `key`; no "." or ".." step and
// no "/" anywhere. The uninstaller, running with an administrator's rights, must not be led
// to delete anything else by a journal.
bool JournalWithin(const std::vector<JournalRecord>& records, const Text& install_folder, const Text& marker,
                   const Text& key);

// Another install of the product that is still there, which the entry knows of: the install
// folder whose product folder (not `own_product`) holds its Uninst.exe and a journal that
// matches its digest in the entry, with the bytes of the files that journal lists. When the
// install that owns the entry is uninstalled, the entry goes to it instead of away.
std::optional<std::pair<Text, std::uint64_t>> OtherLiveInstall(const Text& own_product);

// The recorded programs (files ending in ".exe") that a running process other than this
// one was started from; nothing is removed while one runs.
std::vector<Text> RunningPrograms(const std::vector<JournalRecord>& records);

struct RemovalReport {
  std::vector<Text> changed;    // recorded files that differ from what was installed: kept
  std::vector<Text> remaining;  // recorded files, folders or keys that could not be removed
  std::vector<Text> spared;     // recorded folders kept because they still hold files
  std::vector<Text> removed;    // what was removed: files, then folders, then marker and key
  bool Complete() const { return remaining.empty(); }
};

// Removes the recorded files whose size and CRC-32 still match (the last record of a path
// counts), then the recorded folders that are empty, deepest first. The paths in `later`
// (the uninstaller itself and its journal, which go at the very end) are left alone, and so
// are the folders that hold them. Only when nothing remains are the recorded marker INI and
// uninstall key removed too: after a failure the entry stays, so the uninstall can be run
// again. When another install has taken the entry over (`owns_entry` false), the key and the
// marker are that install's and stay.
RemovalReport RemoveInstalled(const std::vector<JournalRecord>& records, const std::vector<Text>& later,
                              bool owns_entry = true);

// The recorded folders that hold `path`, nearest first, as far up as they form an unbroken
// chain: the folders to remove once `path` is gone.
std::vector<Text> RecordedFoldersAbove(const std::vector<JournalRecord>& records, const Text& path);

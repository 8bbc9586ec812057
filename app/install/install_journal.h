#pragma once
// The install's journal: every change an install makes, recorded before it is made, so that
// a failed, cancelled or killed install can be undone, and so that the uninstaller knows
// what was installed.
//
// Format (version 1). GBK text, one record a line ending in "\n", fields separated by a tab;
// neither byte occurs in a Windows file name nor as the trail byte of a GBK character.
//
//   QUILLON-JOURNAL <tab> 1                       first line: the format and its version
//   folder <tab> PATH                             a folder this install created
//   file <tab> SIZE <tab> CRC <tab> PATH          a file this install wrote: its size in
//                                                 decimal and its CRC-32 in 8 hex digits
//   aside <tab> PATH <tab> ASIDE                  the file that stood at PATH was moved (the
//                                                 marker INI: copied) to ASIDE, in the same
//                                                 folder, before PATH was replaced
//   key <tab> HKLM <tab> KEY                      a registry key this install created
//   value <tab> HKLM <tab> KEY <tab> NAME <tab> TYPE <tab> HEX
//                                                 a value of a key that existed, as it stood
//                                                 before the install wrote it (TYPE "-": the
//                                                 value did not exist; HEX its data bytes)
//   marker <tab> PATH                             the marker INI this install created
//   committed                                     the install succeeded; nothing is undone
//                                                 any more, the aside copies may go
//   end <tab> COUNT <tab> CRC                     last line of a finished journal: the number
//                                                 of records before it and the CRC-32 (8 hex
//                                                 digits) of every byte before this line
//
// Each record is written and flushed before its change is made; undoing a change that was
// not made yet does nothing. While an install runs, its journal lives at a fixed place
// (InProgressJournalPath) and is held open so that no other run can take it; a run that
// finds one left behind by a killed install rolls it back before it starts. A successful
// install writes the finished journal as "quillsuite\uninst.dat": a header, its folder,
// file, key and marker records in order, and the end line.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/install/install_cause.h"
#include "draw/text.h"

constexpr char kJournalMagic[] = "QUILLON-JOURNAL";
constexpr int kJournalVersion = 1;

enum class JournalKind { Folder, File, Aside, Key, Value, Marker, Committed };

struct JournalRecord {
  JournalKind kind = JournalKind::Folder;
  Text path;   // the folder, file or marker; for Key and Value the key below HKLM
  Text other;  // Aside: where the old file went; Value: the value's name
  std::uint64_t size = 0;  // File
  std::uint32_t crc = 0;   // File
  bool existed = false;    // Value: the value existed before
  DWORD type = 0;          // Value
  std::string data;        // Value: the bytes it held

  static JournalRecord Of(JournalKind kind, const Text& path = Text(), const Text& other = Text()) {
    JournalRecord record;
    record.kind = kind;
    record.path = path;
    record.other = other;
    return record;
  }
};

// One record as its line, "\n" included.
std::string FormatJournalRecord(const JournalRecord& record);

// The records of a journal's bytes, header checked. A last line without its "\n" (a write cut
// short by a kill) is left out. `finished` tells whether a valid end line closes it (then the
// count and CRC were checked). Nothing when the header, a record or the end line is damaged.
std::optional<std::vector<JournalRecord>> ParseJournal(const std::string& bytes, bool* finished);

// The bytes of a finished journal holding `records`.
std::string FinishedJournal(const std::vector<JournalRecord>& records);

// What an install found of the journal that an earlier install left in its folder.
enum class EarlierJournal {
  None,     // no journal there: a first install (or one made without a journal)
  Read,     // a finished journal, read whole
  Damaged,  // a journal that does not parse or was never finished: not used
};

// Reads the finished journal at `path` into `records`.
EarlierJournal ReadEarlierJournal(const Text& path, std::vector<JournalRecord>* records);

// The records of an earlier journal that a reinstall into `folder` may carry over: files
// inside the folder, folders inside it or above it (the parents that install created), the
// uninstall key `key` and the marker `marker`. Anything else (a record naming another place,
// a path with a "." or ".." step) is not trusted, and `dropped` counts it.
std::vector<JournalRecord> EarlierRecordsFor(const std::vector<JournalRecord>& earlier, const Text& folder,
                                             const Text& marker, const Text& key, std::size_t* dropped);

// The installed records of a reinstall: the folder, file, key and marker records of both runs
// in one list, each path once (compared as the file system does, without regard to case).
// `earlier` comes first, so a folder precedes everything made inside it; a file both runs
// wrote takes this run's size and CRC; a folder both created stays where `earlier` had it.
std::vector<JournalRecord> MergeJournals(const std::vector<JournalRecord>& earlier,
                                         const std::vector<JournalRecord>& current);

// Where an install keeps its journal while it runs: the machine's common application data
// folder, "QuillonSetup.journal".
Text InProgressJournalPath();

// A name beside `path`, in its folder, that no file has: where a file goes aside.
Text AsideName(const Text& path);

// Undoes the records in reverse order: created files and folders removed (a folder only when
// empty), aside files moved back, a created key deleted, old values put back. Carries on past
// a failure; returns the first one, nothing when every change was undone.
std::optional<InstallCause> UndoRecords(const std::vector<JournalRecord>& records);

// Deletes the aside copies of a successful install (at the next restart, when a copy is in use).
void DeleteAsideCopies(const std::vector<JournalRecord>& records);

class InstallJournal {
 public:
  InstallJournal();
  ~InstallJournal();
  InstallJournal(const InstallJournal&) = delete;
  InstallJournal& operator=(const InstallJournal&) = delete;

  // Starts a journal at `path` (replacing a file there) and holds it open.
  bool Open(const Text& path, InstallCause* cause);
  // Records a change before it is made: written and flushed, or false with the cause. Safe
  // to call from several threads at once.
  bool Append(const JournalRecord& record, InstallCause* cause);
  std::vector<JournalRecord> Records() const;

  // Undoes every recorded change in reverse order and removes the journal. The first
  // change that could not be undone, or nothing.
  std::optional<InstallCause> RollBack();

  // Writes the finished journal to `final_path` (recorded first, as a file this install
  // writes, so that a failure here is undone too): the records of `earlier` (an earlier
  // install in the same folder) merged with this install's. An earlier journal at
  // `final_path` goes aside, so that a rollback puts it back. False with the cause; the
  // caller then rolls back.
  bool WriteFinished(const Text& final_path, const std::vector<JournalRecord>& earlier, InstallCause* cause);
  // Marks the install committed, deletes the aside copies and removes the journal.
  void Commit();

 private:
  void CloseAndDelete();

  CRITICAL_SECTION lock_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  Text path_;
  std::vector<JournalRecord> records_;
};

enum class Recovery {
  Nothing,      // no journal was left behind
  RolledBack,   // a killed install was undone
  Completed,    // a killed install had committed: its aside copies were deleted
  Failed,       // the journal is in use by a running install, damaged, or not all was undone
};

// What a run does before it starts: finds a journal left by a killed install at `path`
// and undoes it (or completes its commit). `cause` says what failed.
Recovery RecoverInterruptedInstall(const Text& path, InstallCause* cause);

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
//   target <tab> FOLDER                           the install folder (first record of a running
//                                                 journal): what a recovery may touch lies in
//                                                 its product folder, "FOLDER\quillsuite"
//   undone <tab> INDEX                            the record at INDEX (0-based, the header not
//                                                 counted) has been undone: a rollback that is
//                                                 cut short resumes after it
//   committed                                     the install succeeded; nothing is undone
//                                                 any more, the aside copies may go
//   end <tab> COUNT <tab> CRC                     last line of a finished journal: the number
//                                                 of records before it and the CRC-32 (8 hex
//                                                 digits) of every byte before this line
//
// Each record is written and flushed before its change is made; undoing a change that was
// not made yet does nothing, and undoing one twice does nothing more. While an install runs,
// its journal lives at a fixed place (InProgressJournalPath), in a folder that the installer
// makes with an access list that lets only SYSTEM and the administrators in, and is held
// open so that no other run can take it. A run that finds one left behind by a killed
// install rolls it back before it starts, but only when the folder and the journal are still
// writable by administrators alone and only for records that name the product's own places;
// anything else is set aside and logged, never acted on. A successful install writes the
// finished journal as "quillsuite\uninst.dat": a header, its folder, file, key and marker
// records in order, and the end line; its SHA-256 is kept in the uninstall entry.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/install/install_cause.h"
#include "draw/text.h"

constexpr char kJournalMagic[] = "QUILLON-JOURNAL";
constexpr int kJournalVersion = 1;

enum class JournalKind { Folder, File, Aside, Key, Value, Marker, Target, Undone, Committed };

struct JournalRecord {
  JournalKind kind = JournalKind::Folder;
  Text path;   // the folder, file or marker; for Key and Value the key below HKLM
  Text other;  // Aside: where the old file went; Value: the value's name
  std::uint64_t size = 0;  // File; Undone: the index of the record undone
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

// True when `record` names only what an install into `folder` may touch: a file inside its
// product folder ("quillsuite"), a folder inside that or above it (the parents that install
// created), the uninstall key `key` (its values too), the marker `marker`, a file moved
// aside within the product folder or beside the marker. A path with a "." or ".." step or a
// "/" is never trusted.
bool TrustedRecord(const JournalRecord& record, const Text& folder, const Text& marker, const Text& key);

// The records of an earlier journal that a reinstall into `folder` may carry over: the
// folder, file, key and marker records that TrustedRecord accepts. Anything else is not
// trusted, and `dropped` counts it.
std::vector<JournalRecord> EarlierRecordsFor(const std::vector<JournalRecord>& earlier, const Text& folder,
                                             const Text& marker, const Text& key, std::size_t* dropped);

// The installed records of a reinstall: the folder, file, key and marker records of both runs
// in one list, each path once (compared as the file system does, without regard to case).
// `earlier` comes first, so a folder precedes everything made inside it; a file both runs
// wrote takes this run's size and CRC; a folder both created stays where `earlier` had it.
std::vector<JournalRecord> MergeJournals(const std::vector<JournalRecord>& earlier,
                                         const std::vector<JournalRecord>& current);

// Where an install keeps its journal while it runs: "QuillonSetup\install.journal" in the
// machine's common application data folder. Ordinary users may create files there, so the
// installer makes "QuillonSetup" itself, with an access list for SYSTEM and the
// administrators only (see EnsureJournalFolder).
Text InProgressJournalPath();

// Where earlier versions kept it: "QuillonSetup.journal" directly in that folder, where any
// user may put a file of that name. A journal there is never acted on.
Text LegacyJournalPath();

// What a run notes about journals it refused and records it undid or refused: a line for
// the log (/LOG= and the log observer).
using JournalNote = std::function<void(const Text&)>;

// Makes the folder of `journal_path` with the administrators-only access list. An existing
// folder that an ordinary user could write (or a link) is renamed aside first, and noted.
bool EnsureJournalFolder(const Text& journal_path, const JournalNote& note, InstallCause* cause);

// A name beside `path`, in its folder, that no file has: where a file goes aside.
Text AsideName(const Text& path);

// Undoes the records in reverse order, skipping those an Undone record marks: created files
// removed when they are still what the record describes (a file of another size or CRC is
// left, unless nothing stood there before this install), created folders removed when
// empty (one that holds other files is left, and that is no failure), aside files moved
// back, a created key deleted, old values put back. No link is followed: a link met in the
// tree is left. `done(index)` is told each record undone, before the next is tried.
// Carries on past a failure; returns the first one, nothing when every change was undone.
std::optional<InstallCause> UndoRecords(const std::vector<JournalRecord>& records,
                                        const std::function<void(std::size_t)>& done = {},
                                        const JournalNote& note = {});

// True when a folder on the way to `path`, from the outermost recorded folder that holds it
// down, is a link: following it would lead out of the tree the install made.
bool ThroughLink(const std::vector<JournalRecord>& records, const Text& path);

// True when the file open at `file` (for reading, at its start) has `size` bytes and the
// CRC-32 `crc`: the file a record describes.
bool FileMatches(HANDLE file, std::uint64_t size, std::uint32_t crc);

// Deletes the aside copies of a successful install (at the next restart, when a copy is in use).
void DeleteAsideCopies(const std::vector<JournalRecord>& records);

class InstallJournal {
 public:
  InstallJournal();
  ~InstallJournal();
  InstallJournal(const InstallJournal&) = delete;
  InstallJournal& operator=(const InstallJournal&) = delete;

  // Starts a new journal at `path` for an install into `folder` (its first record) and holds
  // it open. The folder of `path` is made (or checked) with EnsureJournalFolder; a file at
  // `path` is not replaced: the recovery has taken it away.
  bool Open(const Text& path, const Text& folder, const JournalNote& note, InstallCause* cause);
  // Records a change before it is made: written and flushed, or false with the cause. Safe
  // to call from several threads at once.
  bool Append(const JournalRecord& record, InstallCause* cause);
  std::vector<JournalRecord> Records() const;

  // Undoes every recorded change in reverse order, each one marked undone in the journal as
  // it is, and removes the journal. The first change that could not be undone, or nothing.
  std::optional<InstallCause> RollBack(const JournalNote& note = {});

  // Writes the finished journal to `final_path` (recorded first, as a file this install
  // writes, so that a failure here is undone too): the records of `earlier` (an earlier
  // install in the same folder) merged with this install's. An earlier journal at
  // `final_path` goes aside, so that a rollback puts it back. False with the cause; the
  // caller then rolls back.
  // `written` receives the finished journal's bytes.
  bool WriteFinished(const Text& final_path, const std::vector<JournalRecord>& earlier, std::string* written,
                     InstallCause* cause);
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
  Refused,      // a journal that could not be trusted or read was set aside, nothing done
  RolledBack,   // a killed install was undone
  Completed,    // a killed install had committed: its aside copies were deleted
  Failed,       // the journal is in use by a running install, or not all was undone
};

// What a run of the installer or the uninstaller does before anything else: finds a journal
// left by a killed install at `path` (InProgressJournalPath) and undoes it (or completes its
// commit), or sets it aside when the folder or the journal is not writable by administrators
// alone, or it does not parse. Only records that TrustedRecord accepts for the journal's
// target folder are acted on (`marker`: the marker INI; the key is the product's); each one
// undone or refused is noted. A journal at LegacyJournalPath is noted and left alone.
// `cause` says what failed.
Recovery RecoverInterruptedInstall(const Text& path, const Text& marker, const JournalNote& note,
                                   InstallCause* cause);

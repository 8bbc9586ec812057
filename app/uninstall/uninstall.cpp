/*
 * Undoes an install from its journal of records. LoadFinishedJournal reads a finished journal
 * whole, and it can be checked against the digest stored for the product and against the allowed
 * locations before RemoveInstalled acts on it. Removal runs in a fixed order: files, then folders
 * deepest first, then the marker file and registry keys. Every outcome lands in one RemovalReport.
 * Files that `later` lists, folders holding such a path, and links are left in place.
 */
#include "app/uninstall/uninstall.h"

#include <tlhelp32.h>

#include <algorithm>
#include <map>

#include "app/install/uninstall_entry.h"
#include "app/system/file_handle.h"
#include "app/system/file_layer.h"
#include "app/system/paths.h"
#include "app/system/security.h"
#include "zlib.h"

namespace {

// Upper bound on a journal read into memory; a larger file counts as damaged.
constexpr std::uint64_t kLargestJournal = 64 * 1024 * 1024;

bool SameName(const std::wstring& a, const std::wstring& b) {
  // Ordinal comparison that ignores case: "D:\\App" and "d:\\app" are the same name.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool IsProgram(const Text& path) {
  // Lower-cases only ASCII letters in the last four bytes, so "SETUP.EXE" and "Setup.Exe" both
  // match.
  if (path.size() < 4) return false;
  Text tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return tail == ".exe";
}

// The folder part of `path`: everything before its last backslash (a GBK trail byte may be
// 0x5C, so the characters are walked).
Text ParentOf(const Text& path) {
  std::size_t last = Text::npos;
  for (std::size_t i = 0; i < path.size(); i = gbk::NextCharOffset(path, i)) {
    if (path[i] == '\\') last = i;
  }
  // With no backslash the result is empty, which ends the walk in RecordedFoldersAbove:
  // "D:\\App\\a.exe" gives "D:\\App", and "D:" gives "".
  return last == Text::npos ? Text() : path.substr(0, last);
}

// A folder as the journal records it may end in a backslash: without it, for comparing.
Text FolderName(const Text& folder) {
  Text name = folder;
  while (EndsWithBackslash(name)) name.pop_back();
  return name;
}

std::size_t Depth(const Text& path) {
  std::size_t depth = 0;
  // Counts backslashes character by character: "D:\\App\\bin" has depth 2.
  for (std::size_t i = 0; i < path.size(); i = gbk::NextCharOffset(path, i)) depth += path[i] == '\\';
  return depth;
}

bool Listed(const std::vector<Text>& paths, const Text& path) {
  std::wstring wide = WidePath(path);
  return std::any_of(paths.begin(), paths.end(), [&](const Text& p) { return SameName(WidePath(p), wide); });
}

bool Holds(const Text& folder, const Text& path) {
  // Strictly inside `folder`, compared byte for byte, case included. The byte after the prefix
  // must be a backslash with something after it, so "D:\\App" holds "D:\\App\\x" but neither
  // "D:\\Apple\\x" nor "D:\\App\\".
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '\\';
}

void RemoveFiles(const std::vector<JournalRecord>& records, const std::vector<Text>& later, RemovalReport& report) {
  // A path written twice (an entry replaced in the same install) counts as its last record.
  std::map<Text, std::size_t> last;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The map also orders the work by path, and the index kept is the highest one.
    if (records[i].kind == JournalKind::File) last[records[i].path] = i;
  }
  for (const auto& [path, index] : last) {
    // A path that `later` lists is skipped without any report entry.
    if (Listed(later, path)) continue;
    std::wstring wide = WidePath(path);
    DWORD attributes = FileLayer().get_attributes(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;  // gone already
    // A link, or a path through one, is not what the install wrote: it is left, never
    // followed. The file is deleted through the handle whose contents were checked, never
    // by a second lookup of its name.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || ThroughLink(records, path)) {
      report.changed.push_back(path);  // no longer the file the install wrote: kept
      continue;
    }
    // DELETE and FILE_WRITE_ATTRIBUTES are asked for up front so that the one handle can go to
    // FileMatches, have its attributes cleared and be deleted. Sharing only reading keeps writers
    // out meanwhile.
    FileHandle file(OpenWithoutFollowing(wide, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ));
    // Size and CRC come from the last record for this path.
    if (file.valid() && !FileMatches(file.get(), records[index].size, records[index].crc)) {
      report.changed.push_back(path);  // the user's work now: kept
      continue;
    }
    // A file that would not open, or would not delete, lands in remaining.
    if (!file.valid() || !DeleteByHandle(file.get())) {
      report.remaining.push_back(path);
    } else {
      report.removed.push_back(path);
    }
  }
}

void RemoveFolders(const std::vector<JournalRecord>& records, const std::vector<Text>& later, RemovalReport& report) {
  std::vector<Text> folders;
  for (const JournalRecord& record : records) {
    Text folder = FolderName(record.path);
    // FolderName makes "D:\\App\\" and "D:\\App" one entry.
    if (record.kind == JournalKind::Folder && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  // Deepest first: a folder's subfolders go before it is tried.
  std::size_t deepest = 0;
  for (const Text& folder : folders) deepest = std::max(deepest, Depth(folder));
  std::vector<Text> ordered;
  // Counts down from deepest to 0 inclusive without wrapping the unsigned: deepest 2 visits 2, 1,
  // 0.
  for (std::size_t depth = deepest + 1; depth-- > 0;) {
    for (const Text& folder : folders) {
      if (Depth(folder) == depth) ordered.push_back(folder);
    }
  }
  for (const Text& folder : ordered) {
    // A folder holding a path of `later` is skipped without a report entry.
    if (std::any_of(later.begin(), later.end(), [&](const Text& path) { return Holds(folder, path); })) continue;
    std::wstring wide = WidePath(folder);
    DWORD attributes = FileLayer().get_attributes(wide.c_str());
    // A folder that is already gone is not reported.
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      report.spared.push_back(folder);  // a link where the install made a folder: left, not followed
      continue;
    }
    // Only DELETE is needed. Full sharing keeps another open handle on the folder from stopping
    // the open.
    FileHandle handle(OpenWithoutFollowing(wide, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    if (handle.valid() && DeleteByHandle(handle.get())) {
      report.removed.push_back(folder);
      continue;
    }
    // A folder that still holds the user's files (or kept ones) stays with them.
    if (GetLastError() == ERROR_DIR_NOT_EMPTY) {
      report.spared.push_back(folder);
    } else {
      report.remaining.push_back(folder);
    }
  }
}

// Marker records name files, deleted by path after their attributes are cleared. Key records name
// subkeys of HKEY_LOCAL_MACHINE. A marker or key that is already absent is reported neither way.
void RemoveEntry(const std::vector<JournalRecord>& records, RemovalReport& report) {
  for (const JournalRecord& record : records) {
    if (record.kind == JournalKind::Marker) {
      std::wstring wide = WidePath(record.path);
      if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
      SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileW(wide.c_str())) report.remaining.push_back(record.path);
      else report.removed.push_back(record.path);
    } else if (record.kind == JournalKind::Key) {
      // RegDeleteKeyW deletes only a key that has no subkeys.
      LONG status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, WidePath(record.path).c_str());
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        report.remaining.push_back("HKEY_LOCAL_MACHINE\\" + record.path);
      } else if (status == ERROR_SUCCESS) {
        report.removed.push_back("HKEY_LOCAL_MACHINE\\" + record.path);
      }
    }
  }
}

std::wstring ProcessImage(DWORD id) {
  FileHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));  // closed like a file's
  // Any failure gives an empty name, which RunningPrograms skips.
  if (!process.valid()) return std::wstring();
  wchar_t name[MAX_PATH * 2] = {};
  DWORD length = MAX_PATH * 2;
  // On success `length` holds the characters written, without the terminator.
  if (!QueryFullProcessImageNameW(process.get(), 0, name, &length)) return std::wstring();
  return std::wstring(name, length);
}

}  // namespace

bool JournalWithin(const std::vector<JournalRecord>& records, const Text& install_folder, const Text& marker,
                   const Text& key) {
  // Every record of the four kinds that removal acts on must pass TrustedRecord; other kinds are
  // not checked. An empty journal passes.
  for (const JournalRecord& record : records) {
    bool acted_on = record.kind == JournalKind::File || record.kind == JournalKind::Folder ||
                    record.kind == JournalKind::Marker || record.kind == JournalKind::Key;
    if (acted_on && !TrustedRecord(record, install_folder, marker, key)) return false;
  }
  return true;
}

bool JournalMatchesDigest(const std::string& bytes, const Text& product_folder) {
  std::optional<Text> stored = EntryText(JournalDigestName(product_folder));
  std::optional<std::string> digest = Sha256Hex(bytes);
  // Both the stored digest and the computed one must exist, and they are compared exactly, so the
  // stored text must be lower-case hex as Sha256Hex writes it.
  return stored && digest && !digest->empty() && *stored == *digest;
}

std::optional<std::pair<Text, std::uint64_t>> OtherLiveInstall(const Text& own_product) {
  // Returns the first other product, in the order DigestsInEntry gives, whose program and finished
  // journal exist and whose journal matches its digest. The result is the folder above that
  // product and the sum of its File record sizes.
  for (const auto& [product, digest] : DigestsInEntry()) {
    if (SameName(WidePath(product), WidePath(own_product))) continue;
    std::vector<JournalRecord> records;
    std::string bytes;
    if (!FileExists(JoinPath(product, "Uninst.exe")) ||
        LoadFinishedJournal(JoinPath(product, "uninst.dat"), &records, &bytes) != JournalState::Ready ||
        !JournalMatchesDigest(bytes, product)) {
      continue;
    }
    std::uint64_t installed = 0;
    for (const JournalRecord& record : records) {
      if (record.kind == JournalKind::File) installed += record.size;
    }
    return std::make_pair(ParentOf(product), installed);
  }
  return std::nullopt;
}

JournalState LoadFinishedJournal(const Text& path, std::vector<JournalRecord>* records, std::string* whole) {
  std::wstring wide = WidePath(path);
  FileHandle file(wide.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                             nullptr));
  if (!file.valid()) {
    DWORD error = GetLastError();
    // A path that does not convert is never opened and counts as Missing, as do the file-not-found
    // and path-not-found errors. Any other open failure is Damaged.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || wide.empty() ? JournalState::Missing
                                                                                         : JournalState::Damaged;
  }
  LARGE_INTEGER size = {};
  // Anything above kLargestJournal is damaged, which also keeps the DWORD read size below in
  // range.
  if (!GetFileSizeEx(file.get(), &size) || static_cast<std::uint64_t>(size.QuadPart) > kLargestJournal) {
    return JournalState::Damaged;
  }
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  // An empty file skips the read and goes straight to parsing. A short read is damage.
  if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size())) {
    return JournalState::Damaged;
  }
  bool finished = false;
  std::optional<std::vector<JournalRecord>> parsed = ParseJournal(bytes, &finished);
  // A journal that parses but does not report itself finished is damaged, so only a completed
  // install is undone.
  if (!parsed || !finished) return JournalState::Damaged;
  *records = std::move(*parsed);
  // `whole` may be null; when given, it receives the raw bytes for the digest check.
  if (whole) *whole = std::move(bytes);
  return JournalState::Ready;
}

std::vector<Text> RunningPrograms(const std::vector<JournalRecord>& records) {
  std::vector<Text> programs;
  for (const JournalRecord& record : records) {
    // Collects each recorded .exe once, with names compared case-insensitively.
    if (record.kind == JournalKind::File && IsProgram(record.path) && !Listed(programs, record.path)) {
      programs.push_back(record.path);
    }
  }
  std::vector<Text> running;
  FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  // No snapshot, or no recorded programs, gives an empty list.
  if (!snapshot.valid() || programs.empty()) return running;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    // The current process is never reported, even when its image is among the recorded programs.
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    std::wstring image = ProcessImage(entry.th32ProcessID);
    if (image.empty()) continue;
    for (const Text& program : programs) {
      // The full image path is compared with the recorded path, so a program of the same name
      // elsewhere does not count.
      if (SameName(WidePath(program), image) && !Listed(running, program)) running.push_back(program);
    }
  }
  return running;
}

RemovalReport RemoveInstalled(const std::vector<JournalRecord>& records, const std::vector<Text>& later,
                              bool owns_entry) {
  RemovalReport report;
  RemoveFiles(records, later, report);
  RemoveFolders(records, later, report);
  // The marker and keys go only when the report is complete and the caller owns the entry.
  // Otherwise they stay.
  if (report.Complete() && owns_entry) RemoveEntry(records, report);
  return report;
}

std::vector<Text> RecordedFoldersAbove(const std::vector<JournalRecord>& records, const Text& path) {
  std::vector<Text> chain;
  // Walks up from the parent of `path`, collecting each folder the journal recorded, and stops at
  // the first one it did not record. For "D:\\A\\B\\f" with only "D:\\A\\B" recorded, the result
  // is {"D:\\A\\B"}.
  for (Text folder = ParentOf(path); !folder.empty(); folder = ParentOf(folder)) {
    bool recorded = std::any_of(records.begin(), records.end(), [&](const JournalRecord& record) {
      return record.kind == JournalKind::Folder && SameName(WidePath(FolderName(record.path)), WidePath(folder));
    });
    if (!recorded) break;
    chain.push_back(folder);
  }
  return chain;
}

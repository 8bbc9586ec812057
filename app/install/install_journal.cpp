#include "app/install/install_journal.h"

#include <shlobj.h>

#include <cstdlib>
#include <map>

#include "app/system/file_handle.h"
#include "app/system/file_layer.h"
#include "app/system/paths.h"
#include "app/system/scoped_win32.h"
#include "app/system/shell_calls.h"
#include "zlib.h"

namespace {

constexpr char kTab = '\t';
constexpr char kStep[] = "记录安装日志";  // writing the journal

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::optional<std::string> FromHex(const std::string& hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string bytes;
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    char* end = nullptr;
    std::string pair = hex.substr(at, 2);
    unsigned long value = std::strtoul(pair.c_str(), &end, 16);
    if (*end != '\0') return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// Eight hex digits by hand: the printf family would link the whole formatter into the program.
std::string Crc8(std::uint32_t crc) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int at = 7; at >= 0; --at, crc >>= 4) text[at] = kDigits[crc & 15];
  return text;
}

std::uint32_t CrcOf(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab = line.find(kTab); tab != std::string::npos; tab = line.find(kTab, start)) {
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

bool ParseNumber(const std::string& text, int base, unsigned long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtoull(text.c_str(), &end, base);
  return *end == '\0';
}

std::optional<JournalRecord> ParseRecord(const std::string& line) {
  std::vector<std::string> f = Fields(line);
  JournalRecord record;
  unsigned long long number = 0, crc = 0;
  if (f[0] == "folder" && f.size() == 2) {
    record.kind = JournalKind::Folder;
    record.path = f[1];
  } else if (f[0] == "file" && f.size() == 4 && ParseNumber(f[1], 10, &number) && ParseNumber(f[2], 16, &crc)) {
    record.kind = JournalKind::File;
    record.size = number;
    record.crc = static_cast<std::uint32_t>(crc);
    record.path = f[3];
  } else if (f[0] == "aside" && f.size() == 3) {
    record.kind = JournalKind::Aside;
    record.path = f[1];
    record.other = f[2];
  } else if (f[0] == "key" && f.size() == 3 && f[1] == "HKLM") {
    record.kind = JournalKind::Key;
    record.path = f[2];
  } else if (f[0] == "value" && f.size() == 6 && f[1] == "HKLM") {
    record.kind = JournalKind::Value;
    record.path = f[2];
    record.other = f[3];
    record.existed = f[4] != "-";
    if (record.existed) {
      std::optional<std::string> data = FromHex(f[5]);
      if (!ParseNumber(f[4], 10, &number) || !data) return std::nullopt;
      record.type = static_cast<DWORD>(number);
      record.data = *data;
    }
  } else if (f[0] == "marker" && f.size() == 2) {
    record.kind = JournalKind::Marker;
    record.path = f[1];
  } else if (f[0] == "committed" && f.size() == 1) {
    record.kind = JournalKind::Committed;
  } else {
    return std::nullopt;
  }
  if (record.kind != JournalKind::Committed && record.path.empty()) return std::nullopt;
  return record;
}

std::string HeaderLine() { return std::string(kJournalMagic) + kTab + std::to_string(kJournalVersion) + "\n"; }

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes a file this install wrote; a file that is not there is already undone, and a
// folder in its place was there before (the write that was recorded failed on it).
bool RemoveFile(const std::wstring& path) {
  if (!Exists(path) || IsFolder(path)) return true;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(path.c_str()) != 0;
}

bool PutBack(const std::wstring& path, const std::wstring& aside) {
  if (!Exists(aside)) return true;  // it never went aside
  if (Exists(path)) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
  }
  return MoveFileExW(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveKey(const std::wstring& key) {
  LONG status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
  if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  SetLastError(static_cast<DWORD>(status));
  return status == ERROR_SUCCESS;
}

bool RestoreValue(const JournalRecord& record) {
  RegistryKey key;
  LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, WidePath(record.path).c_str(), 0, KEY_SET_VALUE, key.receive());
  if (status == ERROR_FILE_NOT_FOUND) return true;  // the key is gone with its values
  if (status == ERROR_SUCCESS) {
    std::wstring name = WidePath(record.other);
    if (record.existed) {
      status = RegSetValueExW(key.get(), name.c_str(), 0, record.type, reinterpret_cast<const BYTE*>(record.data.data()),
                              static_cast<DWORD>(record.data.size()));
    } else {
      status = RegDeleteValueW(key.get(), name.c_str());
      if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    }
  }
  SetLastError(static_cast<DWORD>(status));
  return status == ERROR_SUCCESS;
}

// Undoes one record; false with the system's last error set.
bool Undo(const JournalRecord& record) {
  std::wstring path = WidePath(record.path);
  switch (record.kind) {
    case JournalKind::Folder:
      // A file in its place was there before: the creation that was recorded failed on it.
      return !IsFolder(path) || RemoveDirectoryW(path.c_str());
    case JournalKind::File:
    case JournalKind::Marker: return RemoveFile(path);
    case JournalKind::Aside: return PutBack(path, WidePath(record.other));
    case JournalKind::Key: return RemoveKey(path);
    case JournalKind::Value: return RestoreValue(record);
    case JournalKind::Committed: return true;
  }
  return true;
}

Text UndoStep(const JournalRecord& record) {
  switch (record.kind) {
    case JournalKind::Folder: return "撤销：删除文件夹";
    case JournalKind::Aside: return "撤销：恢复原文件";
    case JournalKind::Key:
    case JournalKind::Value: return "撤销：恢复注册表";
    default: return "撤销：删除文件";
  }
}

bool WriteWhole(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

std::optional<std::string> ReadWhole(HANDLE file) {
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file, &size) || size.QuadPart > 64 * 1024 * 1024) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!bytes.empty() && (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

// Paths compared as the file system compares names: ordinal, without regard to case.
bool SameWide(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

// `path` is `folder` or lies below it.
bool WithinWide(const std::wstring& path, const std::wstring& folder) {
  std::wstring root = WithoutTrailingBackslash(folder);
  if (root.empty() || path.size() < root.size()) return false;
  if (!SameWide(path.substr(0, root.size()), root)) return false;
  return path.size() == root.size() || path[root.size()] == L'\\';
}

// A path with no "." or ".." step and no "/": one that names what it seems to name.
bool PlainPath(const std::wstring& path) {
  if (path.empty() || path.find(L'/') != std::wstring::npos) return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find(L'\\', start);
    std::wstring step = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (step == L"." || step == L"..") return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

// A path as a key that two spellings of one name share: no trailing backslash, upper case
// (the file system compares names without regard to case).
std::wstring PathKey(const Text& path) {
  std::wstring key = WithoutTrailingBackslash(WidePath(path));
  if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

bool Installed(JournalKind kind) {
  return kind == JournalKind::Folder || kind == JournalKind::File || kind == JournalKind::Key ||
         kind == JournalKind::Marker;
}

}  // namespace

std::string FormatJournalRecord(const JournalRecord& r) {
  switch (r.kind) {
    case JournalKind::Folder: return "folder\t" + r.path + "\n";
    case JournalKind::File: return "file\t" + std::to_string(r.size) + "\t" + Crc8(r.crc) + "\t" + r.path + "\n";
    case JournalKind::Aside: return "aside\t" + r.path + "\t" + r.other + "\n";
    case JournalKind::Key: return "key\tHKLM\t" + r.path + "\n";
    case JournalKind::Value:
      return "value\tHKLM\t" + r.path + "\t" + r.other + "\t" + (r.existed ? std::to_string(r.type) : "-") + "\t" +
             Hex(r.data) + "\n";
    case JournalKind::Marker: return "marker\t" + r.path + "\n";
    case JournalKind::Committed: return "committed\n";
  }
  return std::string();
}

std::optional<std::vector<JournalRecord>> ParseJournal(const std::string& bytes, bool* finished) {
  if (finished) *finished = false;
  std::string header = HeaderLine();
  if (bytes.compare(0, header.size(), header) != 0) return std::nullopt;
  std::vector<JournalRecord> records;
  for (std::size_t at = header.size(); at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) break;  // cut short by a kill: never acted on
    std::string line = bytes.substr(at, end - at);
    if (line.compare(0, 4, "end\t") == 0) {
      std::vector<std::string> f = Fields(line);
      unsigned long long count = 0, crc = 0;
      if (f.size() != 3 || !ParseNumber(f[1], 10, &count) || !ParseNumber(f[2], 16, &crc)) return std::nullopt;
      if (count != records.size() || crc != CrcOf(bytes.substr(0, at)) || end + 1 != bytes.size()) return std::nullopt;
      if (finished) *finished = true;
      return records;
    }
    std::optional<JournalRecord> record = ParseRecord(line);
    if (!record) return std::nullopt;
    records.push_back(std::move(*record));
    at = end + 1;
  }
  return records;
}

std::string FinishedJournal(const std::vector<JournalRecord>& records) {
  std::string bytes = HeaderLine();
  for (const JournalRecord& record : records) bytes += FormatJournalRecord(record);
  return bytes + "end\t" + std::to_string(records.size()) + "\t" + Crc8(CrcOf(bytes)) + "\n";
}

EarlierJournal ReadEarlierJournal(const Text& path, std::vector<JournalRecord>* records) {
  records->clear();
  std::wstring wide = WidePath(path);
  if (wide.empty()) return EarlierJournal::None;
  FileHandle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    DWORD error = GetLastError();
    bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return absent && !Exists(wide) ? EarlierJournal::None : EarlierJournal::Damaged;
  }
  std::optional<std::string> bytes = ReadWhole(file.get());
  bool finished = false;
  std::optional<std::vector<JournalRecord>> read = bytes ? ParseJournal(*bytes, &finished) : std::nullopt;
  // Only a finished journal says what that install left; one cut short says nothing sure.
  if (!read || !finished) return EarlierJournal::Damaged;
  *records = std::move(*read);
  return EarlierJournal::Read;
}

std::vector<JournalRecord> EarlierRecordsFor(const std::vector<JournalRecord>& earlier, const Text& folder,
                                             const Text& marker, const Text& key, std::size_t* dropped) {
  std::wstring root = WidePath(folder), marker_wide = WidePath(marker), key_wide = WidePath(key);
  std::vector<JournalRecord> kept;
  std::size_t refused = 0;
  for (const JournalRecord& record : earlier) {
    if (!Installed(record.kind)) continue;  // nothing else belongs in a finished journal
    std::wstring path = WidePath(record.path);
    bool trusted = false;
    if (!PlainPath(path) || root.empty()) {
      trusted = false;
    } else if (record.kind == JournalKind::File) {
      trusted = WithinWide(path, root) && !SameWide(WithoutTrailingBackslash(path), WithoutTrailingBackslash(root));
    } else if (record.kind == JournalKind::Folder) {
      trusted = WithinWide(path, root) || WithinWide(root, path);  // inside, or a parent it made
    } else if (record.kind == JournalKind::Key) {
      trusted = SameWide(path, key_wide);
    } else {
      trusted = !marker_wide.empty() && SameWide(path, marker_wide);
    }
    if (trusted) {
      kept.push_back(record);
    } else {
      ++refused;
    }
  }
  if (dropped) *dropped = refused;
  return kept;
}

std::vector<JournalRecord> MergeJournals(const std::vector<JournalRecord>& earlier,
                                         const std::vector<JournalRecord>& current) {
  // Slots in order, a replaced one emptied; each kind and path finds its slot through a map,
  // so a product of many files merges in n log n.
  std::vector<std::optional<JournalRecord>> slots;
  std::map<std::pair<JournalKind, std::wstring>, std::size_t> slot_of;
  auto add = [&](const JournalRecord& record, bool replace) {
    if (!Installed(record.kind)) return;
    auto [at, added] = slot_of.try_emplace({record.kind, PathKey(record.path)}, slots.size());
    if (added) {
      slots.push_back(record);
    } else if (replace && record.kind == JournalKind::File) {
      // Written again by this run: its size and CRC now, at the later place (after every
      // folder, so still after the folder it lies in).
      slots[at->second].reset();
      at->second = slots.size();
      slots.push_back(record);
    }
  };
  for (const JournalRecord& record : earlier) add(record, false);
  for (const JournalRecord& record : current) add(record, true);
  std::vector<JournalRecord> merged;
  for (std::optional<JournalRecord>& slot : slots) {
    if (slot) merged.push_back(std::move(*slot));
  }
  return merged;
}

Text InProgressJournalPath() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(FolderPathOnDemand(CSIDL_COMMON_APPDATA, folder))) {
    GetWindowsDirectoryW(folder, MAX_PATH);
  }
  int length = WideCharToMultiByte(kTextCodePage, 0, folder, -1, nullptr, 0, nullptr, nullptr);
  Text text(length > 0 ? static_cast<std::size_t>(length - 1) : 0, '\0');
  if (length > 1) WideCharToMultiByte(kTextCodePage, 0, folder, -1, text.data(), length, nullptr, nullptr);
  return JoinPath(text, "QuillonSetup.journal");
}

Text AsideName(const Text& path) {
  for (int number = 1;; ++number) {
    Text aside = path + ".quillon-old" + (number > 1 ? std::to_string(number) : std::string());
    std::wstring wide = WidePath(aside);
    if (!Exists(wide)) return aside;
  }
}

std::optional<InstallCause> UndoRecords(const std::vector<JournalRecord>& records) {
  std::optional<InstallCause> first;
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    if (Undo(*record) || first) continue;
    first = CauseOfLastError(UndoStep(*record), record->path);
  }
  return first;
}

void DeleteAsideCopies(const std::vector<JournalRecord>& records) {
  for (const JournalRecord& record : records) {
    if (record.kind != JournalKind::Aside) continue;
    std::wstring aside = WidePath(record.other);
    if (RemoveFile(aside)) continue;
    // A replaced program still running keeps its old image: it goes at the next restart.
    MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
}

InstallJournal::InstallJournal() { InitializeCriticalSection(&lock_); }

InstallJournal::~InstallJournal() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  DeleteCriticalSection(&lock_);
}

bool InstallJournal::Open(const Text& path, InstallCause* cause) {
  Lock lock(lock_);
  path_ = path;
  records_.clear();
  std::wstring wide = WidePath(path);
  // Others may read it, nobody may write or delete it while this install runs.
  file_ = wide.empty() ? INVALID_HANDLE_VALUE
                       : CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ != INVALID_HANDLE_VALUE && WriteWhole(file_, HeaderLine()) && FlushFileBuffers(file_)) return true;
  if (cause) *cause = CauseOfLastError(kStep, path);
  CloseAndDelete();
  return false;
}

bool InstallJournal::Append(const JournalRecord& record, InstallCause* cause) {
  Lock lock(lock_);
  if (file_ != INVALID_HANDLE_VALUE && WriteWhole(file_, FormatJournalRecord(record)) && FlushFileBuffers(file_)) {
    records_.push_back(record);
    return true;
  }
  if (cause) *cause = CauseOfLastError(kStep, path_);
  return false;
}

std::vector<JournalRecord> InstallJournal::Records() const {
  Lock lock(const_cast<CRITICAL_SECTION&>(lock_));
  return records_;
}

std::optional<InstallCause> InstallJournal::RollBack() {
  Lock lock(lock_);
  std::optional<InstallCause> failure = UndoRecords(records_);
  // A journal whose changes were not all undone stays, so that the next run tries again.
  if (failure) {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  } else {
    CloseAndDelete();
  }
  records_.clear();
  return failure;
}

bool InstallJournal::WriteFinished(const Text& final_path, const std::vector<JournalRecord>& earlier,
                                   InstallCause* cause) {
  std::vector<JournalRecord> current;
  for (const JournalRecord& record : Records()) {
    bool still_there = record.kind != JournalKind::File || FileExists(record.path);  // the archive is gone
    if (still_there && Installed(record.kind)) current.push_back(record);
  }
  std::string bytes = FinishedJournal(MergeJournals(earlier, current));
  std::wstring wide = WidePath(final_path);
  if (Exists(wide)) {
    // A journal of an earlier install: it goes aside like any replaced file.
    JournalRecord aside = JournalRecord::Of(JournalKind::Aside, final_path, AsideName(final_path));
    if (!Append(aside, cause)) return false;
    if (!MoveFileExW(wide.c_str(), WidePath(aside.other).c_str(), 0)) {
      if (cause) *cause = CauseOfLastError("写入卸载信息", final_path);
      return false;
    }
  }
  JournalRecord file = JournalRecord::Of(JournalKind::File, final_path);
  file.size = bytes.size();
  file.crc = CrcOf(bytes);
  if (!Append(file, cause)) return false;
  FileHandle out(FileLayer().create_file(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                         nullptr));
  if (out.valid() && WriteWhole(out.get(), bytes) && out.Close()) return true;
  if (cause) *cause = CauseOfLastError("写入卸载信息", final_path);
  return false;
}

void InstallJournal::Commit() {
  Lock lock(lock_);
  JournalRecord committed = JournalRecord::Of(JournalKind::Committed);
  if (file_ != INVALID_HANDLE_VALUE) {
    WriteWhole(file_, FormatJournalRecord(committed));
    FlushFileBuffers(file_);
  }
  DeleteAsideCopies(records_);
  CloseAndDelete();
  records_.clear();
}

void InstallJournal::CloseAndDelete() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  std::wstring wide = WidePath(path_);
  if (!wide.empty()) DeleteFileW(wide.c_str());
}

Recovery RecoverInterruptedInstall(const Text& path, InstallCause* cause) {
  std::wstring wide = WidePath(path);
  if (wide.empty() || !Exists(wide)) return Recovery::Nothing;
  // No sharing: a journal that a running install holds open is not touched.
  FileHandle file(CreateFileW(wide.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  const Text step = "撤销上次未完成的安装";
  if (!file.valid()) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return Recovery::Nothing;
    if (cause) *cause = CauseOfLastError(step, path);
    return Recovery::Failed;
  }
  std::optional<std::string> bytes = ReadWhole(file.get());
  std::optional<std::vector<JournalRecord>> records = bytes ? ParseJournal(*bytes, nullptr) : std::nullopt;
  if (!records) {
    if (cause) *cause = InstallCause{step, path, ERROR_INVALID_DATA, "安装日志已损坏，未作任何更改。"};
    return Recovery::Failed;
  }
  file.Close();
  bool committed = !records->empty() && records->back().kind == JournalKind::Committed;
  if (committed) {
    DeleteAsideCopies(*records);
  } else if (std::optional<InstallCause> failure = UndoRecords(*records)) {
    if (cause) *cause = *failure;
    return Recovery::Failed;
  }
  DeleteFileW(wide.c_str());
  return committed ? Recovery::Completed : Recovery::RolledBack;
}

#include "app/install/install_journal.h"

#include <shlobj.h>

#include <cstdlib>
#include <map>

#include "app/system/file_handle.h"
#include "app/system/file_layer.h"
#include "app/system/paths.h"
#include "app/system/scoped_win32.h"
#include "app/system/security.h"
#include "app/system/shell_calls.h"
#include "app/install/product_layout.h"
#include "zlib.h"

namespace {

constexpr char kTab = '\t';
constexpr char kStep[] = "记录安装日志";  // writing the journal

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
  } else if (f[0] == "target" && f.size() == 2) {
    record.kind = JournalKind::Target;
    record.path = f[1];
  } else if (f[0] == "undone" && f.size() == 2 && ParseNumber(f[1], 10, &number)) {
    record.kind = JournalKind::Undone;
    record.size = number;
  } else if (f[0] == "committed" && f.size() == 1) {
    record.kind = JournalKind::Committed;
  } else {
    return std::nullopt;
  }
  bool pathless = record.kind == JournalKind::Committed || record.kind == JournalKind::Undone;
  if (!pathless && record.path.empty()) return std::nullopt;
  return record;
}

std::string HeaderLine() { return std::string(kJournalMagic) + kTab + std::to_string(kJournalVersion) + "\n"; }

bool Exists(const std::wstring& path) { return FileLayer().get_attributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Note(const JournalNote& note, const Text& line) {
  if (note) note(line);
}

// Paths compared as the file system compares names: ordinal, without regard to case.
bool SameWide(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// True when the journal moved a file aside from `path`: something stood there before this
// install, and may stand there again.
bool Replaced(const std::vector<JournalRecord>& records, const std::wstring& path) {
  for (const JournalRecord& record : records) {
    if (record.kind == JournalKind::Aside && SameWide(WidePath(record.path), path)) return true;
  }
  return false;
}

// Removes a file this install wrote, through the handle whose contents were checked. A file
// that is not there is already undone; a folder in its place was there before (the write
// that was recorded failed on it); a link is left. A file that differs from the record
// where an earlier file was moved aside is that earlier file, put back by a pass that was
// cut short: it stays (the aside record puts it back anyway). Where nothing stood before,
// whatever is there is this install's own, a write cut short included.
bool UndoFile(const JournalRecord& record, const std::vector<JournalRecord>& records, const JournalNote& note) {
  std::wstring path = WidePath(record.path);
  DWORD attributes = FileLayer().get_attributes(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || ThroughLink(records, record.path)) {
    Note(note, "left, a link: " + record.path);
    return true;
  }
  FileHandle file(OpenWithoutFollowing(path, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ));
  if (!file.valid()) return GetLastError() == ERROR_FILE_NOT_FOUND;
  if (record.kind == JournalKind::File && !FileMatches(file.get(), record.size, record.crc) && Replaced(records, path)) {
    Note(note, "left, not the file this install wrote: " + record.path);
    return true;
  }
  return DeleteByHandle(file.get());
}

// Removes a folder this install created, when it is empty; one that holds other files is
// left with them, and that is no failure. A file in its place was there before (the
// creation that was recorded failed on it); a link is left.
bool UndoFolder(const JournalRecord& record, const std::vector<JournalRecord>& records, const JournalNote& note) {
  std::wstring path = WidePath(record.path);
  DWORD attributes = FileLayer().get_attributes(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || ThroughLink(records, record.path)) {
    Note(note, "left, a link: " + record.path);
    return true;
  }
  FileHandle folder(OpenWithoutFollowing(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  if (folder.valid() && DeleteByHandle(folder.get())) return true;
  if (GetLastError() == ERROR_DIR_NOT_EMPTY) {
    Note(note, "left, it holds other files: " + record.path);
    return true;
  }
  return !folder.valid() && GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Moves an aside file back over whatever stands at its place. An aside file that is not
// there never went aside, or is back already.
bool PutBack(const JournalRecord& record, const JournalNote& note) {
  std::wstring path = WidePath(record.path), aside = WidePath(record.other);
  DWORD attributes = FileLayer().get_attributes(aside.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    Note(note, "left, not a file that was moved aside: " + record.other);
    return true;
  }
  if (!IsLink(path)) FileLayer().set_attributes(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only file is replaced too
  return FileLayer().move_file(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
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
bool Undo(const JournalRecord& record, const std::vector<JournalRecord>& records, const JournalNote& note) {
  switch (record.kind) {
    case JournalKind::Folder: return UndoFolder(record, records, note);
    case JournalKind::File:
    case JournalKind::Marker: return UndoFile(record, records, note);
    case JournalKind::Aside: return PutBack(record, note);
    case JournalKind::Key: return RemoveKey(WidePath(record.path));
    case JournalKind::Value: return RestoreValue(record);
    default: return true;  // the target, progress and commit records change nothing
  }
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
             HexDigits(r.data) + "\n";
    case JournalKind::Marker: return "marker\t" + r.path + "\n";
    case JournalKind::Target: return "target\t" + r.path + "\n";
    case JournalKind::Undone: return "undone\t" + std::to_string(r.size) + "\n";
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

bool TrustedRecord(const JournalRecord& record, const Text& folder, const Text& marker, const Text& key) {
  std::wstring root = WidePath(folder);
  if (root.empty()) return false;
  std::wstring product = WithoutTrailingBackslash(root) + L"\\" + WidePath(kProductFolderName);
  std::wstring path = WidePath(record.path), other = WidePath(record.other);
  auto inside_product = [&](const std::wstring& name) {
    return PlainPath(name) && WithinWide(name, product) && !SameWide(WithoutTrailingBackslash(name), product);
  };
  auto is_marker = [&](const std::wstring& name) { return !marker.empty() && SameWide(name, WidePath(marker)); };
  switch (record.kind) {
    case JournalKind::File: return inside_product(path);
    case JournalKind::Folder: {  // inside the product's folder, it, or a parent the install made
      std::wstring folder_path = WithoutTrailingBackslash(path);
      bool drive_root = folder_path.size() <= 2 || folder_path.back() == L':';  // never made by an install
      return PlainPath(path) && !drive_root && (WithinWide(path, product) || WithinWide(product, path));
    }
    case JournalKind::Key:
    case JournalKind::Value: return SameWide(path, WidePath(key));
    case JournalKind::Marker: return is_marker(path);
    case JournalKind::Aside:  // a replaced file moved within its folder, or the marker's copy beside it
      if (inside_product(path)) return inside_product(other);
      return is_marker(path) && PlainPath(other) && WithinWide(other, path.substr(0, path.rfind(L'\\'))) &&
             other.find(L'\\', path.rfind(L'\\') + 1) == std::wstring::npos;
    case JournalKind::Target:
    case JournalKind::Undone:
    case JournalKind::Committed: return true;
  }
  return false;
}

std::vector<JournalRecord> EarlierRecordsFor(const std::vector<JournalRecord>& earlier, const Text& folder,
                                             const Text& marker, const Text& key, std::size_t* dropped) {
  std::vector<JournalRecord> kept;
  std::size_t refused = 0;
  for (const JournalRecord& record : earlier) {
    if (!Installed(record.kind)) continue;  // nothing else belongs in a finished journal
    if (TrustedRecord(record, folder, marker, key)) {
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

namespace {

Text CommonDataFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(FolderPathOnDemand(CSIDL_COMMON_APPDATA, folder))) {
    GetWindowsDirectoryW(folder, MAX_PATH);
  }
  return GbkFromWide(folder).value_or(Text());
}

// The folder part of a path whose last step is ASCII.
Text FolderOf(const Text& path) { return path.substr(0, path.rfind('\\')); }

// A name beside `path` that nothing has yet: `path` + `tag` + a number.
Text FreeNameBeside(const Text& path, const Text& tag) {
  for (int number = 1;; ++number) {
    Text name = path + tag + std::to_string(number);
    if (!Exists(WidePath(name))) return name;
  }
}

// Renames a journal or a journal folder that cannot be trusted out of the way, so that it
// neither blocks the install nor is ever acted on, and notes where it went.
void SetAside(const Text& path, const Text& why, const JournalNote& note) {
  Text aside = FreeNameBeside(path, ".refused-");
  if (FileLayer().move_file(WidePath(path).c_str(), WidePath(aside).c_str(), 0)) {
    Note(note, "refused " + why + ": " + path + ", set aside as " + aside + ", nothing in it was acted on");
  } else {
    Note(note, "refused " + why + ": " + path + ", nothing in it was acted on (it could not be renamed)");
  }
}

}  // namespace

Text InProgressJournalPath() { return JoinPath(CommonDataFolder(), "QuillonSetup\\install.journal"); }

Text LegacyJournalPath() { return JoinPath(CommonDataFolder(), "QuillonSetup.journal"); }

bool EnsureJournalFolder(const Text& journal_path, const JournalNote& note, InstallCause* cause) {
  Text folder = FolderOf(journal_path);
  std::wstring wide = WidePath(folder);
  SecurityDescriptor administrators_only(kAdministratorsOnly);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (FileLayer().create_directory(wide.c_str(), administrators_only.attributes())) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    // Made by an earlier run, or by someone else first: only a plain folder that ordinary
    // users cannot write is ours.
    DWORD attributes = FileLayer().get_attributes(wide.c_str());
    bool plain = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                 !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (plain && PathOnlyAdministratorsWrite(wide)) return true;
    SetAside(folder, "journal folder that ordinary users can write", note);
  }
  if (cause) *cause = CauseOfLastError(kStep, folder);
  return false;
}

Text AsideName(const Text& path) {
  for (int number = 1;; ++number) {
    Text aside = path + ".quillon-old" + (number > 1 ? std::to_string(number) : std::string());
    std::wstring wide = WidePath(aside);
    if (!Exists(wide)) return aside;
  }
}

std::optional<InstallCause> UndoRecords(const std::vector<JournalRecord>& records,
                                        const std::function<void(std::size_t)>& done, const JournalNote& note) {
  std::vector<bool> undone(records.size(), false);
  for (const JournalRecord& record : records) {
    if (record.kind == JournalKind::Undone && record.size < records.size()) undone[record.size] = true;
  }
  std::optional<InstallCause> first;
  for (std::size_t index = records.size(); index-- > 0;) {
    const JournalRecord& record = records[index];
    if (undone[index] || record.kind == JournalKind::Undone) continue;
    if (Undo(record, records, note)) {
      if (done) done(index);
      continue;
    }
    if (!first) first = CauseOfLastError(UndoStep(record), record.path);
  }
  return first;
}

bool ThroughLink(const std::vector<JournalRecord>& records, const Text& path) {
  std::wstring wide = WidePath(path);
  std::wstring outermost;
  for (const JournalRecord& record : records) {
    if (record.kind != JournalKind::Folder) continue;
    std::wstring folder = WithoutTrailingBackslash(WidePath(record.path));
    bool holds = WithinWide(wide, folder) && wide.size() > folder.size();
    if (holds && (outermost.empty() || folder.size() < outermost.size())) outermost = folder;
  }
  if (outermost.empty()) return false;
  for (std::size_t at = wide.find(L'\\', outermost.size()); at != std::wstring::npos; at = wide.find(L'\\', at + 1)) {
    if (IsLink(wide.substr(0, at))) return true;
  }
  return IsLink(outermost);
}

bool FileMatches(HANDLE file, std::uint64_t size, std::uint32_t crc) {
  LARGE_INTEGER actual = {};
  if (!GetFileSizeEx(file, &actual) || static_cast<std::uint64_t>(actual.QuadPart) != size) return false;
  std::vector<unsigned char> buffer(64 * 1024);
  uLong sum = crc32(0, nullptr, 0);
  DWORD read = 0;
  while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0) {
    sum = crc32(sum, buffer.data(), read);
  }
  return static_cast<std::uint32_t>(sum) == crc;
}

void DeleteAsideCopies(const std::vector<JournalRecord>& records) {
  for (const JournalRecord& record : records) {
    if (record.kind != JournalKind::Aside) continue;
    std::wstring aside = WidePath(record.other);
    if (!Exists(aside) || IsLink(aside)) continue;
    FileHandle copy(OpenWithoutFollowing(aside, DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE));
    if (copy.valid() && DeleteByHandle(copy.get())) continue;
    // A replaced program still running keeps its old image: it goes at the next restart.
    MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
}

InstallJournal::InstallJournal() { InitializeCriticalSection(&lock_); }

InstallJournal::~InstallJournal() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  DeleteCriticalSection(&lock_);
}

bool InstallJournal::Open(const Text& path, const Text& folder, const JournalNote& note, InstallCause* cause) {
  Lock lock(lock_);
  path_ = path;
  records_.clear();
  std::wstring wide = WidePath(path);
  if (wide.empty() || !EnsureJournalFolder(path, note, cause)) {
    if (wide.empty() && cause) *cause = InstallCause{kStep, path, ERROR_INVALID_NAME, Text()};
    path_.clear();  // not ours: nothing to delete
    return false;
  }
  // A new file only: the recovery before took any journal there away. Others may read it,
  // nobody may write or delete it while this install runs.
  file_ = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    if (cause) *cause = CauseOfLastError(kStep, path);
    path_.clear();
    return false;
  }
  JournalRecord target = JournalRecord::Of(JournalKind::Target, folder);
  if (WriteWhole(file_, HeaderLine() + FormatJournalRecord(target)) && FlushFileBuffers(file_)) {
    records_.push_back(target);
    return true;
  }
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

std::optional<InstallCause> InstallJournal::RollBack(const JournalNote& note) {
  Lock lock(lock_);
  // Each change undone is marked in the journal at once: a kill now leaves a journal whose
  // replay resumes after it.
  std::optional<InstallCause> failure = UndoRecords(
      records_,
      [this](std::size_t index) {
        JournalRecord undone = JournalRecord::Of(JournalKind::Undone);
        undone.size = index;
        if (file_ != INVALID_HANDLE_VALUE) WriteWhole(file_, FormatJournalRecord(undone)) && FlushFileBuffers(file_);
      },
      note);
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
                                   std::string* written, InstallCause* cause) {
  std::vector<JournalRecord> current;
  for (const JournalRecord& record : Records()) {
    bool still_there = record.kind != JournalKind::File || FileExists(record.path);  // the archive is gone
    if (still_there && Installed(record.kind)) current.push_back(record);
  }
  std::string bytes = FinishedJournal(MergeJournals(earlier, current));
  if (written) *written = bytes;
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

namespace {

// The journal a killed install left, opened for reading, marking progress and deleting,
// shared with nobody: a journal that a running install holds open is not touched.
struct LeftJournal {
  FileHandle file;
  std::vector<JournalRecord> records;
};

enum class JournalCheck { Absent, Trusted, InUse, Refused };

JournalCheck OpenLeftJournal(const Text& path, LeftJournal* left, Text* why) {
  std::wstring wide = WidePath(path);
  DWORD attributes = FileLayer().get_attributes(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return JournalCheck::Absent;
  if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    *why = "journal that is not a plain file";
    return JournalCheck::Refused;
  }
  left->file = FileHandle(OpenWithoutFollowing(wide, GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL, 0));
  if (!left->file.valid()) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return JournalCheck::Absent;
    if (error == ERROR_SHARING_VIOLATION) return JournalCheck::InUse;
    *why = "journal that cannot be opened";
    return JournalCheck::Refused;
  }
  if (!HandleOnlyAdministratorsWrite(left->file.get())) {
    *why = "journal that ordinary users can write";
    return JournalCheck::Refused;
  }
  std::optional<std::string> bytes = ReadWhole(left->file.get());
  std::optional<std::vector<JournalRecord>> records = bytes ? ParseJournal(*bytes, nullptr) : std::nullopt;
  if (!records || records->empty() || records->front().kind != JournalKind::Target) {
    *why = "journal that cannot be read";
    return JournalCheck::Refused;
  }
  left->records = std::move(*records);
  return JournalCheck::Trusted;
}

Text Described(const JournalRecord& record) {
  std::string line = FormatJournalRecord(record);
  for (char& c : line) {
    if (c == '\t') c = ' ';
  }
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// The records a recovery may act on: those TrustedRecord accepts for the journal's own
// target; every other one is noted and dropped. The indices stay those of the journal.
std::vector<JournalRecord> RecoverableRecords(const std::vector<JournalRecord>& records, const Text& marker,
                                              const JournalNote& note) {
  const Text& folder = records.front().path;
  std::vector<JournalRecord> kept = records;
  for (JournalRecord& record : kept) {
    if (TrustedRecord(record, folder, marker, kUninstallKey)) continue;
    Note(note, "recovery: refused, outside the install into " + folder + ": " + Described(record));
    record = JournalRecord::Of(JournalKind::Target, folder);  // a slot that changes nothing
  }
  return kept;
}

}  // namespace

Recovery RecoverInterruptedInstall(const Text& path, const Text& marker, const JournalNote& note,
                                   InstallCause* cause) {
  Text legacy = LegacyJournalPath();
  if (Exists(WidePath(legacy))) {
    Note(note, "ignored a journal at the old place, where any user may write: " + legacy + " (not acted on)");
  }
  Text folder = FolderOf(path);
  std::wstring folder_wide = WidePath(folder);
  DWORD attributes = FileLayer().get_attributes(folder_wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Recovery::Nothing;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !PathOnlyAdministratorsWrite(folder_wide)) {
    SetAside(folder, "journal folder that ordinary users can write", note);
    return Recovery::Refused;
  }
  LeftJournal left;
  Text why;
  switch (OpenLeftJournal(path, &left, &why)) {
    case JournalCheck::Absent: return Recovery::Nothing;
    case JournalCheck::InUse:
      if (cause) *cause = InstallCause{"撤销上次未完成的安装", path, ERROR_SHARING_VIOLATION, Text()};
      return Recovery::Failed;
    case JournalCheck::Refused:
      left.file.Close();
      SetAside(path, why, note);
      return Recovery::Refused;
    case JournalCheck::Trusted: break;
  }
  std::vector<JournalRecord> records = RecoverableRecords(left.records, marker, note);
  bool committed = records.back().kind == JournalKind::Committed;
  if (committed) {
    DeleteAsideCopies(records);
  } else {
    HANDLE file = left.file.get();
    LARGE_INTEGER end = {};
    SetFilePointerEx(file, end, nullptr, FILE_END);
    std::optional<InstallCause> failure = UndoRecords(
        records,
        [&](std::size_t index) {
          JournalRecord undone = JournalRecord::Of(JournalKind::Undone);
          undone.size = index;
          if (records[index].kind != JournalKind::Target && records[index].kind != JournalKind::Committed) {
            Note(note, "recovery: undone: " + Described(records[index]));
          }
          WriteWhole(file, FormatJournalRecord(undone)) && FlushFileBuffers(file);
        },
        note);
    if (failure) {
      if (cause) *cause = *failure;
      return Recovery::Failed;
    }
  }
  DeleteByHandle(left.file.get());
  return committed ? Recovery::Completed : Recovery::RolledBack;
}

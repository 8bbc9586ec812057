#include "app/install/install_worker.h"

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "app/image/payload.h"
#include "app/image/uninstaller_image.h"
#include "app/install/disk_space.h"
#include "app/install/product_layout.h"
#include "app/install/uninstall_entry.h"
#include "app/install/zip_extract.h"
#include "app/system/file_handle.h"
#include "app/system/file_layer.h"
#include "app/system/paths.h"
#include "app/system/scoped_win32.h"
#include "app/system/security.h"
#include "app/system/shell_calls.h"
#include "zlib.h"

namespace {

constexpr UINT kProgressMessage = WM_APP + 18;
constexpr UINT kFinishedMessage = WM_APP + 19;
constexpr wchar_t kNotifyClass[] = L"QuillonInstallNotify";
constexpr char kJournalName[] = "quillsuite\\uninst.dat";
constexpr std::uint64_t kJournalAllowance = 64 * 1024;  // the journals and the marker

// The observer's calls one at a time, whichever thread makes them.
class SerialObserver : public InstallObserver {
 public:
  explicit SerialObserver(InstallObserver& inner) : inner_(inner) { InitializeCriticalSection(&lock_); }
  ~SerialObserver() override { DeleteCriticalSection(&lock_); }
  void OnStart(const Text& folder) override { Lock l(lock_); inner_.OnStart(folder); }
  void OnRecovered(Recovery what) override { Lock l(lock_); inner_.OnRecovered(what); }
  void OnJournalNote(const Text& line) override { Lock l(lock_); inner_.OnJournalNote(line); }
  void OnEarlierJournal(EarlierJournal what, std::size_t kept, std::size_t dropped) override {
    Lock l(lock_);
    inner_.OnEarlierJournal(what, kept, dropped);
  }
  void OnMarkerWritten(const Text& path) override { Lock l(lock_); inner_.OnMarkerWritten(path); }
  void OnFolderCreated(const Text& path) override { Lock l(lock_); inner_.OnFolderCreated(path); }
  void OnArchiveWritten(const Text& path, std::uint64_t size) override {
    Lock l(lock_);
    inner_.OnArchiveWritten(path, size);
  }
  void OnEntryExtracted(const Text& path, std::uint64_t size) override {
    Lock l(lock_);
    inner_.OnEntryExtracted(path, size);
  }
  void OnRegistryValue(const Text& name, const Text& value) override {
    Lock l(lock_);
    inner_.OnRegistryValue(name, value);
  }
  void OnEntryTakenOver(const Text& previous) override { Lock l(lock_); inner_.OnEntryTakenOver(previous); }
  void OnFinalStep(const Text& what) override { Lock l(lock_); inner_.OnFinalStep(what); }
  void OnProgress(std::uint64_t done, std::uint64_t total) override {
    Lock l(lock_);
    inner_.OnProgress(done, total);
  }
  void OnRolledBack(const std::optional<InstallCause>& failure) override {
    Lock l(lock_);
    inner_.OnRolledBack(failure);
  }
  void OnFinished(const InstallOutcome& outcome) override { Lock l(lock_); inner_.OnFinished(outcome); }

 private:
  InstallObserver& inner_;
  CRITICAL_SECTION lock_;
};

// Where the archive is written while the install runs: in the product's folder, which only
// administrators may write, under a name of this run (its process id, and a number when a
// file has that name) that no file of the product has. It is created only as a new file: a
// file of the user's, such as a quill.zip of their own in the install folder, is never
// opened, replaced or deleted.
Text TemporaryArchivePath(const Text& folder) {
  Text stem = JoinPath(JoinPath(folder, kProductFolderName), "~QuillonSetup-" + std::to_string(GetCurrentProcessId()));
  for (int number = 1;; ++number) {
    Text path = stem + (number > 1 ? "-" + std::to_string(number) : std::string()) + ".zip.partial";
    std::wstring wide = WidePath(path);
    if (wide.empty() || FileLayer().get_attributes(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return path;
  }
}

struct Failure {
  InstallCause cause;
  bool cancelled = false;
};

// The last steps (uninstaller, uninstall entry, archive removed, journal finished) and their
// share of the bar: a fiftieth of the bytes unpacked, a quarter each.
constexpr std::uint64_t kFinalStepCount = 4;
constexpr std::uint64_t kFinalStepsFraction = 50;

// One run of the install: the request, the journal, the progress and the first failure.
class InstallRun {
 public:
  InstallRun(const InstallRequest& request, InstallObserver& observer, InstallControl& control)
      : request_(request), observer_(observer), control_(control) {
    folder_ = request.folder;
    marker_ = request.marker_path.empty() ? SystemMarkerPath() : request.marker_path;
    journal_path_ = request.journal_path.empty() ? InProgressJournalPath() : request.journal_path;
    archive_ = request.archive.data ? request.archive : PayloadArchive();
    archive_path_ = TemporaryArchivePath(folder_);
  }

  InstallOutcome Run();

 private:
  bool Prepare();
  void ReadEarlierInstall();
  std::uint64_t InstalledBytes() const;
  bool CheckSpace(const std::vector<ArchiveEntryInfo>& entries);
  bool WriteMarker();
  bool CreateTree(const Text& folder, InstallCause* cause, SECURITY_ATTRIBUTES* security = nullptr);
  bool CheckProductFolder();
  bool CreateProductFolder(InstallCause* cause);
  bool PrepareFile(const Text& path, std::uint64_t size, std::uint32_t crc, InstallCause* cause);
  bool WriteArchive(FileHandle* file);
  bool Extract(HANDLE archive);
  bool WriteUninstaller();
  bool WriteRegistry();
  bool WriteEntryValue(HKEY key, const EntryValue& value, bool existed);
  bool WriteJournalDigest(const std::string& journal);
  bool Stopped();
  void AddProgress(std::uint64_t bytes);
  // A last step is done: said to the observer, and its part of final_share_ counted.
  void FinalStepDone(const Text& what);
  bool Fail(const InstallCause& cause) {
    if (!failure_) failure_ = Failure{cause, false};
    return false;
  }
  Text ArchivePath() const { return archive_path_; }
  Text ProductFolder() const { return JoinPath(folder_, kProductFolderName); }
  JournalNote Noter() {
    return [this](const Text& line) { observer_.OnJournalNote(line); };
  }

  const InstallRequest& request_;
  InstallObserver& observer_;
  InstallControl& control_;
  Text folder_, marker_, journal_path_, archive_path_;
  bool recovery_changed_ = false;  // a killed install was undone before this one began
  bool reprotect_product_ = false;  // an earlier install's folder that users could write
  ByteView archive_;
  InstallJournal journal_;
  std::vector<JournalRecord> earlier_;  // what an earlier install in the folder installed
  std::atomic<std::uint64_t> done_{0};
  std::uint64_t total_ = 1;
  std::uint64_t final_share_ = 0;  // of total_: the steps after the extraction
  std::optional<Failure> failure_;
};

bool InstallRun::Stopped() {
  if (control_.Checkpoint()) return false;
  if (!failure_) failure_ = Failure{InstallCause{"安装已取消", folder_, ERROR_CANCELLED, Text()}, true};
  return true;
}

void InstallRun::AddProgress(std::uint64_t bytes) {
  std::uint64_t done = done_ += bytes;
  observer_.OnProgress(done < total_ ? done : total_, total_);
}

void InstallRun::FinalStepDone(const Text& what) {
  observer_.OnFinalStep(what);
  AddProgress(final_share_ / kFinalStepCount);
}

bool InstallRun::Prepare() {
  InstallCause cause;
  Recovery recovered = RecoverInterruptedInstall(journal_path_, marker_, Noter(), &cause);
  recovery_changed_ = recovered == Recovery::RolledBack || recovered == Recovery::Completed;
  if (recovered == Recovery::Failed) return Fail(cause);
  if (recovered != Recovery::Nothing) observer_.OnRecovered(recovered);
  if (folder_.empty() || WidePath(folder_).empty()) return Fail(InstallCause{"检查安装目录", folder_, ERROR_INVALID_NAME, Text()});
  if (!CheckProductFolder()) return false;
  ReadEarlierInstall();
  return true;
}

namespace {

// True when `folder` lies in the system's program folder (either of them on a 64-bit
// system), whose own access list already keeps ordinary users out.
bool UnderProgramFiles(const Text& folder) {
  std::wstring wide = WidePath(folder);
  for (int which : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86}) {
    wchar_t root[MAX_PATH] = {};
    if (FAILED(FolderPathOnDemand(which, root))) continue;
    std::wstring base = root;
    while (!base.empty() && base.back() == L'\\') base.pop_back();
    if (base.empty() || wide.size() <= base.size() || wide[base.size()] != L'\\') continue;
    if (CompareStringOrdinal(wide.c_str(), static_cast<int>(base.size()), base.c_str(), static_cast<int>(base.size()),
                             TRUE) == CSTR_EQUAL) {
      return true;
    }
  }
  return false;
}

// True when the entry, which only administrators may write, says an install of ours made
// `product`: its InstallLocation or the digest of its journal names it.
bool MadeByOurInstall(const Text& product) {
  std::optional<Text> location = EntryText("InstallLocation");
  std::wstring wide = WidePath(product), named = location ? WidePath(*location) : std::wstring();
  bool same = !named.empty() && CompareStringOrdinal(wide.c_str(), static_cast<int>(wide.size()), named.c_str(),
                                                     static_cast<int>(named.size()), TRUE) == CSTR_EQUAL;
  return same || EntryText(JournalDigestName(product)).has_value();
}

}  // namespace

// The product's folder must be one that no ordinary user can write, or they could edit
// uninst.dat, replace Uninst.exe or plant a library beside quill.exe, all of which an
// administrator later runs. An existing one that users can write is refused unless an
// earlier install of ours made it (an earlier version left it with its parent's rights:
// it is protected now, when the install creates its tree); checked before anything is written.
bool InstallRun::CheckProductFolder() {
  Text product = ProductFolder();
  std::wstring wide = WidePath(product);
  DWORD attributes = FileLayer().get_attributes(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  Text refusal;
  if (!(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    // A plain file where the folder must go: said as such, and named, not left to the
    // system's "path not found" when the folder is made.
    refusal = "有一个文件挡住了要创建的文件夹：\r\n" + product + "\r\n请移走或改名后再试。";
    return Fail(InstallCause{"检查安装目录", product, ERROR_ALREADY_EXISTS, refusal});
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    refusal = "“" + product + "”不是普通文件夹（可能是链接），为安全起见不能安装到这里。请选择其他目录。";
  } else if (!PathOnlyAdministratorsWrite(wide)) {
    if (MadeByOurInstall(product)) {
      reprotect_product_ = true;
      return true;
    }
    refusal = "文件夹“" + product + "”已存在，不是本产品的安装所建，且普通用户可以修改其中的文件。为安全起见不能安装到这里。请选择其他目录。";
  } else {
    return true;
  }
  return Fail(InstallCause{"检查安装目录", product, ERROR_ACCESS_DENIED, refusal});
}

// Creates the product's folder with the program folder's access list (see
// kProgramFolderAccess), inheritance from its parent cut, unless it lies in the program
// folder already; an earlier install's folder that ordinary users could write gets that list.
bool InstallRun::CreateProductFolder(InstallCause* cause) {
  Text product = ProductFolder();
  SecurityDescriptor program_folder(kProgramFolderAccess);
  bool inherit = UnderProgramFiles(product);
  if (reprotect_product_) {
    if (ProtectFolder(WidePath(product), kProgramFolderAccess)) return true;
    *cause = CauseOfLastError("保护安装目录", product);
    return false;
  }
  // Recorded as the archive's folder entry names it, with its backslash, so that a reinstall
  // finds it the same in an earlier journal.
  return CreateTree(product + "\\", cause, inherit ? nullptr : program_folder.attributes());
}

// A reinstall updates an earlier install in place: what that install recorded and this one
// does not write again stays in the new journal, so that one uninstall removes what either
// installed. Read after the recovery, which may have put an earlier journal back.
void InstallRun::ReadEarlierInstall() {
  std::vector<JournalRecord> read;
  EarlierJournal what = ReadEarlierJournal(JoinPath(folder_, kJournalName), &read);
  std::size_t dropped = 0;
  earlier_ = EarlierRecordsFor(read, folder_, marker_, kUninstallKey, &dropped);
  if (what == EarlierJournal::Damaged) {
    // A damaged journal cannot say which files that install wrote, and a guess could later
    // delete a file of the user's: the new journal lists this install's files only, and the
    // earlier install's files that this one does not write again stay after an uninstall.
    // What is surely the product's own is listed still, so that one uninstall takes the entry
    // off the list: the uninstall key, the marker, and the product's folder (removed only
    // when empty). The observer (the log) says so.
    earlier_ = {JournalRecord::Of(JournalKind::Folder, JoinPath(folder_, kProductFolderName) + "\\"),
                JournalRecord::Of(JournalKind::Key, kUninstallKey), JournalRecord::Of(JournalKind::Marker, marker_)};
  }
  if (what != EarlierJournal::None) observer_.OnEarlierJournal(what, earlier_.size(), dropped);
}

// The bytes of every file the journal will list: this install's (the archive apart, which
// goes before the end) and the earlier install's that stay.
std::uint64_t InstallRun::InstalledBytes() const {
  std::uint64_t bytes = 0;
  Text archive = ArchivePath();
  for (const JournalRecord& record : MergeJournals(earlier_, journal_.Records())) {
    if (record.kind == JournalKind::File && record.path != archive) bytes += record.size;
  }
  return bytes;
}

namespace {

// The size of Uninst.exe, which the install writes besides the archive's files: this
// program's own file without its payload, as large as the program less that section.
std::uint64_t UninstallerSize() {
  std::optional<std::string> image = UninstallerImage();
  return image ? image->size() : 0;
}

}  // namespace

bool InstallRun::CheckSpace(const std::vector<ArchiveEntryInfo>& entries) {
  // A replaced file stays aside until the install has succeeded, so every entry needs its
  // full size, beside the archive, at the peak.
  std::vector<std::uint64_t> sizes = {archive_.size, kJournalAllowance, UninstallerSize()};
  std::uint64_t data = archive_.size;
  for (const ArchiveEntryInfo& entry : entries) {
    if (entry.folder) continue;
    sizes.push_back(entry.size);
    data += entry.size;
  }
  // The steps after the extraction (the uninstaller, the registry, the journal and the
  // flushes) take their share of the bar, so it does not wait at its end for them.
  final_share_ = std::max<std::uint64_t>(data / kFinalStepsFraction, kFinalStepCount);
  total_ = data + final_share_;
  std::uint64_t needed = SpaceFor(sizes, ClusterBytesFor(folder_));
  InstallCause cause;
  std::optional<std::uint64_t> free = FreeBytesFor(folder_, &cause);
  if (!free) return Fail(cause);
  if (*free >= needed) return true;
  Text detail = "磁盘空间不足：安装需要 " + Megabytes(needed, true) + "，可用 " + Megabytes(*free, false) + "。";
  return Fail(InstallCause{"检查磁盘空间", folder_, ERROR_DISK_FULL, detail});
}

bool InstallRun::WriteMarker() {
  std::wstring wide = WidePath(marker_);
  InstallCause cause;
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // An existing marker is kept as a copy, so that an undo puts it back as it was.
    JournalRecord aside = JournalRecord::Of(JournalKind::Aside, marker_, AsideName(marker_));
    if (!journal_.Append(aside, &cause)) return Fail(cause);
    if (!CopyFileW(wide.c_str(), WidePath(aside.other).c_str(), TRUE)) return Fail(CauseOfLastError("写入标记文件", marker_));
  } else if (!journal_.Append(JournalRecord::Of(JournalKind::Marker, marker_), &cause)) {
    return Fail(cause);
  }
  // The A call stores the GBK bytes of "真" as they are; the system folder's name is ASCII.
  if (!WritePrivateProfileStringA("sftc", "tc", "真", marker_.c_str())) return Fail(CauseOfLastError("写入标记文件", marker_));
  observer_.OnMarkerWritten(marker_);
  return true;
}

// The file that stands where folder `path` or one of its parents must go, or nothing.
std::optional<Text> FileInTheWay(const Text& path) {
  for (Text at = path; !at.empty();) {
    while (EndsWithBackslash(at)) at.pop_back();
    DWORD attributes = GetFileAttributesW(WidePath(at).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
      return at;
    }
    std::size_t separator = Text::npos;
    for (std::size_t i = 0; i < at.size(); i = gbk::NextCharOffset(at, i))
      if (at[i] == '\\') separator = i;
    if (separator == Text::npos) return std::nullopt;
    at = at.substr(0, separator);
  }
  return std::nullopt;
}

// Creates `folder` and its missing parents, each recorded before it is made; `folder` itself
// with `security` when given.
bool InstallRun::CreateTree(const Text& folder, InstallCause* cause, SECURITY_ATTRIBUTES* security) {
  if (FolderExists(folder)) return true;
  std::vector<Text> missing;
  for (Text at = folder; !at.empty() && !FolderExists(at);) {
    missing.push_back(at);
    std::size_t separator = Text::npos;
    Text trimmed = at;
    while (EndsWithBackslash(trimmed)) trimmed.pop_back();
    for (std::size_t i = 0; i < trimmed.size(); i = gbk::NextCharOffset(trimmed, i)) {
      if (trimmed[i] == '\\' || trimmed[i] == '/') separator = i;
    }
    if (separator == Text::npos || separator == 0) break;
    at = trimmed.substr(0, separator);
    if (at.size() == 2 && at[1] == ':') break;  // a drive is not made
  }
  for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
    if (FolderExists(*path)) continue;
    if (!journal_.Append(JournalRecord::Of(JournalKind::Folder, *path), cause)) return false;
    std::wstring wide = WidePath(*path);
    SECURITY_ATTRIBUTES* attributes = path == missing.rbegin() + (missing.size() - 1) ? security : nullptr;
    if (wide.empty() || !FileLayer().create_directory(wide.c_str(), attributes)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS && FolderExists(*path)) continue;
      *cause = CauseOfLastError("创建文件夹", *path);
      // The system says only "path not found" (or "already exists"): name the file instead.
      if (std::optional<Text> file = FileInTheWay(*path)) {
        cause->detail = "有一个文件挡住了要创建的文件夹：\r\n" + *file + "\r\n请移走或改名后再试。";
      }
      return false;
    }
    observer_.OnFolderCreated(*path);
  }
  return true;
}

// Before a file is written at `path`: an old file there is checked for use and moved aside
// (recorded first), then the new file is recorded.
bool InstallRun::PrepareFile(const Text& path, std::uint64_t size, std::uint32_t crc, InstallCause* cause) {
  std::wstring wide = WidePath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A file another program holds open (the product still running) cannot be replaced:
    // found here, before anything is moved.
    HANDLE probe = FileLayer().create_file(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                           nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      *cause = CauseOfLastError("替换文件", path);
      if (cause->error == ERROR_SHARING_VIOLATION) cause->detail = "另一个程序正在使用此文件，请先关闭它。";
      return false;
    }
    CloseHandle(probe);
    JournalRecord aside = JournalRecord::Of(JournalKind::Aside, path, AsideName(path));
    if (!journal_.Append(aside, cause)) return false;
    if (!FileLayer().move_file(wide.c_str(), WidePath(aside.other).c_str(), 0)) {
      *cause = CauseOfLastError("替换文件", path);
      return false;
    }
  }
  // A folder in the way is left as it is: creating the file there fails and says so.
  JournalRecord file = JournalRecord::Of(JournalKind::File, path);
  file.size = size;
  file.crc = crc;
  return journal_.Append(file, cause);
}

bool InstallRun::WriteArchive(FileHandle* file) {
  Text path = ArchivePath();
  InstallCause cause;
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, archive_.data, static_cast<uInt>(archive_.size)));
  JournalRecord record = JournalRecord::Of(JournalKind::File, path);
  record.size = archive_.size;
  record.crc = crc;
  if (!journal_.Append(record, &cause)) return Fail(cause);
  std::wstring wide = WidePath(path);
  // A new file only, never one that stands there. The handle stays open, sharing only
  // reads, until extraction ends: nothing can change, rename or swap the file between the
  // write and the last read.
  *file = FileHandle(FileLayer().create_file(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                             CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!file->valid()) return Fail(CauseOfLastError("写入安装包", path));
  bool written = WriteAll(file->get(), archive_.data, archive_.size, [&](DWORD piece) {
    AddProgress(piece);
    return !Stopped();
  });
  if (failure_) return false;  // cancelled
  if (!written) return Fail(CauseOfLastError("写入安装包", path));
  observer_.OnArchiveWritten(path, archive_.size);
  return true;
}

bool InstallRun::Extract(HANDLE archive) {
  ExtractHooks hooks;
  hooks.create_folder = [this](const Text& folder, InstallCause* cause) { return CreateTree(folder, cause); };
  hooks.before_file = [this](const Text& path, std::uint64_t size, std::uint32_t crc, InstallCause* cause) {
    return PrepareFile(path, size, crc, cause);
  };
  hooks.after_file = [this](const Text& path, std::uint64_t size) { observer_.OnEntryExtracted(path, size); };
  hooks.on_bytes = [this](std::uint64_t bytes) { AddProgress(bytes); };
  hooks.checkpoint = [this] { return control_.Checkpoint(); };
  ExtractReport report = ExtractWithHooks(archive, folder_, hooks);
  if (report.result == kExtractDone) return true;
  if (report.cancelled) {
    failure_ = Failure{InstallCause{"安装已取消", folder_, ERROR_CANCELLED, Text()}, true};
    return false;
  }
  return Fail(report.cause ? *report.cause : InstallCause{"解压文件", folder_, ERROR_INVALID_DATA, Text()});
}

// The uninstaller is this program without its payload, written in place of whatever file of
// that name the archive held: that one goes aside (recorded) and is deleted with the other
// aside copies once the install has succeeded.
bool InstallRun::WriteUninstaller() {
  Text path = JoinPath(folder_, kUninstallerName);
  std::optional<std::string> image = UninstallerImage();
  if (!image) return Fail(InstallCause{"写入卸载程序", path, ERROR_BAD_EXE_FORMAT, Text()});
  InstallCause cause;
  std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(image->data()), static_cast<uInt>(image->size())));
  Text folder = path.substr(0, path.rfind('\\'));  // the name after it is ASCII: no GBK trail byte
  if (!CreateTree(folder, &cause) || !PrepareFile(path, image->size(), crc, &cause)) return Fail(cause);
  FileHandle file(CreateReplacingFile(WidePath(path), GENERIC_WRITE, 0));
  if (!file.valid() || !WriteAll(file.get(), image->data(), image->size(), [](DWORD) { return true; }) ||
      !file.Close()) {
    return Fail(CauseOfLastError("写入卸载程序", path));
  }
  FinalStepDone("uninstaller written: " + path + " (" + std::to_string(image->size()) + " bytes)");
  return true;
}

bool InstallRun::WriteRegistry() {
  const std::vector<EntryValue> values = UninstallEntryValues(folder_, InstalledBytes());
  Text key_text = "HKEY_LOCAL_MACHINE\\" + Text(kUninstallKey);
  std::wstring key_name = WidePath(kUninstallKey);
  InstallCause cause;
  RegistryKey key;
  bool existed = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_name.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                               key.receive()) == ERROR_SUCCESS;
  if (!existed) {
    if (!journal_.Append(JournalRecord::Of(JournalKind::Key, kUninstallKey), &cause)) return Fail(cause);
    LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_name.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                  nullptr, key.receive(), nullptr);
    if (status != ERROR_SUCCESS) return Fail(InstallCause{"写入注册表", key_text, static_cast<DWORD>(status), Text()});
  }
  // One entry, one install: an entry that named an install in another folder is taken over.
  std::optional<Text> previous = existed ? EntryText("InstallLocation") : std::nullopt;
  std::wstring product = WidePath(ProductFolder()), named = previous ? WidePath(*previous) : std::wstring();
  if (!named.empty() && CompareStringOrdinal(product.c_str(), static_cast<int>(product.size()), named.c_str(),
                                             static_cast<int>(named.size()), TRUE) != CSTR_EQUAL) {
    observer_.OnEntryTakenOver(*previous);
  }
  for (const EntryValue& value : values) {
    if (!WriteEntryValue(key.get(), value, existed)) return false;
  }
  FinalStepDone("uninstall entry written");
  return true;
}

// Writes one value of the entry; where the key existed before, the value as it stood (or
// that it was absent) is recorded first, so that an undo puts it back.
bool InstallRun::WriteEntryValue(HKEY key, const EntryValue& value, bool existed) {
  Text key_text = "HKEY_LOCAL_MACHINE\\" + Text(kUninstallKey);
  InstallCause cause;
  std::wstring name = WidePath(value.name);
  if (existed) {
    // The value as it stood (or that it was absent), so that an undo puts it back: every
    // value, the ones an earlier version of the entry lacked too.
    JournalRecord old = JournalRecord::Of(JournalKind::Value, kUninstallKey, value.name);
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &old.type, nullptr, &size) == ERROR_SUCCESS) {
      old.data.resize(size);
      old.existed = RegQueryValueExW(key, name.c_str(), nullptr, &old.type,
                                     reinterpret_cast<BYTE*>(old.data.data()), &size) == ERROR_SUCCESS;
      old.data.resize(size);
    }
    if (!old.existed) old.data.clear();
    if (!journal_.Append(old, &cause)) return Fail(cause);
  }
  std::optional<std::string> bytes = value.Bytes();
  LONG status = ERROR_NO_UNICODE_TRANSLATION;
  if (bytes) {
    status = RegistryLayer().set_value(key, name.c_str(), 0, value.type,
                                       reinterpret_cast<const BYTE*>(bytes->data()), static_cast<DWORD>(bytes->size()));
  }
  if (status != ERROR_SUCCESS) {
    return Fail(InstallCause{"写入注册表", key_text + "\\" + value.name, static_cast<DWORD>(status), Text()});
  }
  observer_.OnRegistryValue(value.name, value.Shown());
  return true;
}

// The SHA-256 of the finished journal goes into the entry, where only administrators may
// write: the uninstaller acts on uninst.dat only when it still has this digest.
bool InstallRun::WriteJournalDigest(const std::string& journal) {
  std::optional<std::string> digest = Sha256Hex(journal);
  Text key_text = "HKEY_LOCAL_MACHINE\\" + Text(kUninstallKey);
  if (!digest) return Fail(InstallCause{"写入注册表", key_text, ERROR_INVALID_FUNCTION, "系统无法计算 SHA-256。"});
  RegistryKey key;
  LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, WidePath(kUninstallKey).c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                              key.receive());
  if (status != ERROR_SUCCESS) return Fail(InstallCause{"写入注册表", key_text, static_cast<DWORD>(status), Text()});
  Text name = JournalDigestName(ProductFolder());
  EntryValue value;
  value.name = name.c_str();  // lives through the call
  value.text = *digest;
  return WriteEntryValue(key.get(), value, true);
}

InstallOutcome InstallRun::Run() {
  observer_.OnStart(folder_);
  InstallOutcome outcome;
  std::optional<std::vector<ArchiveEntryInfo>> entries;
  if (Prepare()) {
    entries = ListArchive(archive_, folder_);
    if (!entries) Fail(InstallCause{"读取安装包", folder_, ERROR_INVALID_DATA, "安装包已损坏，请重新下载。"});
  }
  // Nothing is written before this point: a refusal leaves the machine untouched.
  if (failure_ || !CheckSpace(*entries)) {
    outcome.cause = failure_->cause;
    outcome.changed = recovery_changed_;
    observer_.OnFinished(outcome);
    return outcome;
  }
  InstallCause cause;
  bool done = !Stopped() && journal_.Open(journal_path_, folder_, Noter(), &cause);
  if (!done && !failure_) Fail(cause);
  // The product's folder first: the archive is written inside it.
  done = done && WriteMarker() && !Stopped() && CreateProductFolder(&cause);
  if (!done && !failure_) Fail(cause);
  if (done) {
    FileHandle archive;
    done = WriteArchive(&archive) && !Stopped() && Extract(archive.get());
  }  // the archive's handle is closed here
  done = done && !Stopped() && WriteUninstaller() && WriteRegistry();
  if (done) {
    std::wstring archive = WidePath(ArchivePath());
    SetFileAttributesW(archive.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(archive.c_str());
    FinalStepDone("archive removed: " + ArchivePath());
    if (request_.hold_before_commit) observer_.OnFinalStep("waiting for the page's bar to reach its end");
    bool go = control_.BeginCommit(request_.hold_before_commit);
    if (!go) failure_ = Failure{InstallCause{"安装已取消", folder_, ERROR_CANCELLED, Text()}, true};
    std::string journal;
    done = go && journal_.WriteFinished(JoinPath(folder_, kJournalName), earlier_, &journal, &cause);
    if (go && !done) Fail(cause);
    if (done) FinalStepDone("journal finished: " + JoinPath(folder_, kJournalName));
    done = done && WriteJournalDigest(journal);
  }
  if (done) {
    journal_.Commit();
    observer_.OnFinalStep("committed: the journal flushed and closed, the replaced files' aside copies deleted");
    observer_.OnProgress(total_, total_);
    outcome.result = InstallResult::Installed;
  } else {
    outcome.result = failure_->cancelled ? InstallResult::Cancelled : InstallResult::Failed;
    outcome.cause = failure_->cause;
    outcome.changed = recovery_changed_ || journal_.Records().size() > 1;  // more than the target
    outcome.undo_failure = journal_.RollBack(Noter());
    observer_.OnRolledBack(outcome.undo_failure);
  }
  observer_.OnFinished(outcome);
  return outcome;
}

}  // namespace

Text SystemMarkerPath() {
  char buffer[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
  Text folder = length > 0 && length < MAX_PATH ? Text(buffer, length) : Text();
  return JoinPath(folder, kMarkerFileName);
}

Text DescribeOutcome(const InstallOutcome& outcome) {
  Text text = outcome.cause ? DescribeCause(*outcome.cause) : Text("安装未完成");
  if (outcome.undo_failure) {
    return text + "\r\n\r\n以下更改未能撤销：\r\n" + DescribeCause(*outcome.undo_failure);
  }
  return text + (outcome.changed ? "\r\n\r\n本次安装所做的更改已全部撤销。" : "\r\n\r\n未作任何更改。");
}

InstallControl::InstallControl() = default;

bool InstallControl::Pause() {
  AcquireSRWLockExclusive(&lock_);
  bool paused = !committing_;
  paused_ = paused_ || paused;
  ReleaseSRWLockExclusive(&lock_);
  return paused;
}

void InstallControl::Resume() {
  AcquireSRWLockExclusive(&lock_);
  paused_ = false;
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&changed_);
}

bool InstallControl::Cancel() {
  AcquireSRWLockExclusive(&lock_);
  bool cancelled = !committing_;
  cancelled_ = cancelled_ || cancelled;
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&changed_);
  return cancelled;
}

void InstallControl::AllowCommit() {
  AcquireSRWLockExclusive(&lock_);
  commit_allowed_ = true;
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&changed_);
}

bool InstallControl::Checkpoint() {
  AcquireSRWLockExclusive(&lock_);
  while (paused_ && !cancelled_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
  bool go = !cancelled_;
  ReleaseSRWLockExclusive(&lock_);
  return go;
}

bool InstallControl::BeginCommit(bool wait_for_allowance) {
  AcquireSRWLockExclusive(&lock_);
  while ((paused_ || (wait_for_allowance && !commit_allowed_)) && !cancelled_) {
    SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
  }
  bool go = !cancelled_;
  committing_ = go;
  ReleaseSRWLockExclusive(&lock_);
  return go;
}

InstallOutcome RunInstall(const InstallRequest& request, InstallObserver& observer, InstallControl& control) {
  SerialObserver serial(observer);
  return InstallRun(request, serial, control).Run();
}

// Posts the real progress, in thousandths, whenever it changes, and hands every step on to
// the caller's watcher.
class InstallWorker::PostingObserver : public InstallObserver {
 public:
  PostingObserver(HWND window, InstallObserver* watcher) : window_(window), watcher_(watcher ? *watcher : idle_) {}
  void OnStart(const Text& folder) override { watcher_.OnStart(folder); }
  void OnRecovered(Recovery what) override { watcher_.OnRecovered(what); }
  void OnJournalNote(const Text& line) override { watcher_.OnJournalNote(line); }
  void OnEarlierJournal(EarlierJournal what, std::size_t kept, std::size_t dropped) override {
    watcher_.OnEarlierJournal(what, kept, dropped);
  }
  void OnMarkerWritten(const Text& path) override { watcher_.OnMarkerWritten(path); }
  void OnFolderCreated(const Text& path) override { watcher_.OnFolderCreated(path); }
  void OnArchiveWritten(const Text& path, std::uint64_t size) override { watcher_.OnArchiveWritten(path, size); }
  void OnEntryExtracted(const Text& path, std::uint64_t size) override { watcher_.OnEntryExtracted(path, size); }
  void OnRegistryValue(const Text& name, const Text& value) override { watcher_.OnRegistryValue(name, value); }
  void OnEntryTakenOver(const Text& previous) override { watcher_.OnEntryTakenOver(previous); }
  void OnFinalStep(const Text& what) override { watcher_.OnFinalStep(what); }
  void OnRolledBack(const std::optional<InstallCause>& failure) override { watcher_.OnRolledBack(failure); }
  void OnFinished(const InstallOutcome& outcome) override { watcher_.OnFinished(outcome); }
  void OnProgress(std::uint64_t done, std::uint64_t total) override {
    watcher_.OnProgress(done, total);
    int permille = static_cast<int>(done * 1000 / (total ? total : 1));
    if (permille == last_) return;
    last_ = permille;
    PostMessageW(window_, kProgressMessage, static_cast<WPARAM>(permille), 0);
  }

 private:
  HWND window_;
  InstallObserver idle_;  // the watcher when the caller has none
  InstallObserver& watcher_;
  int last_ = -1;
};

InstallWorker::InstallWorker() {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &InstallWorker::NotifyProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kNotifyClass;
  RegisterClassExW(&window_class);  // fails harmlessly once registered
  notify_window_ = CreateWindowExW(0, kNotifyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, window_class.hInstance,
                                   nullptr);
  if (notify_window_) SetWindowLongPtrW(notify_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

InstallWorker::~InstallWorker() {
  control_.Cancel();
  Join();
  if (notify_window_) DestroyWindow(notify_window_);
}

bool InstallWorker::Start(const InstallRequest& request, Callbacks callbacks) {
  if (thread_ || !notify_window_) return false;
  request_ = request;
  callbacks_ = std::move(callbacks);
  observer_ = std::make_unique<PostingObserver>(notify_window_, callbacks_.watcher);
  thread_ = CreateThread(nullptr, 0, &InstallWorker::ThreadMain, this, 0, nullptr);
  return thread_ != nullptr;
}

DWORD WINAPI InstallWorker::ThreadMain(void* self) {
  auto* worker = static_cast<InstallWorker*>(self);
  worker->outcome_ = RunInstall(worker->request_, *worker->observer_, worker->control_);
  PostMessageW(worker->notify_window_, kFinishedMessage, 0, 0);
  return 0;
}

void InstallWorker::Join() {
  if (!thread_) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

LRESULT CALLBACK InstallWorker::NotifyProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* worker = reinterpret_cast<InstallWorker*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (worker && message == kProgressMessage && worker->callbacks_.on_progress) {
    worker->callbacks_.on_progress(static_cast<int>(wparam));
    return 0;
  }
  if (worker && message == kFinishedMessage) {
    worker->Join();  // the thread has posted its last word: its outcome is complete
    InstallOutcome outcome = worker->outcome_;
    auto on_finished = worker->callbacks_.on_finished;  // the callback may end the process
    if (on_finished) on_finished(outcome);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

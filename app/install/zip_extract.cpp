#include "app/install/zip_extract.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "app/system/file_handle.h"
#include "app/system/file_layer.h"
#include "app/system/paths.h"
#include "unzip.h"
#include "zlib.h"

namespace {

constexpr std::size_t kChunkSize = 16 * 1024;
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr unsigned kFolderAttribute = 0x10;
constexpr unsigned short kNtfsExtraTag = 0x000A;
constexpr unsigned short kNtfsTimesTag = 0x0001;
constexpr unsigned long kEncryptedFlag = 0x1;
constexpr int kMaxWorkers = 2;

std::uint16_t ReadU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t ReadU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

FILETIME ReadFileTime(const unsigned char* p) { return FILETIME{ReadU32(p), ReadU32(p + 4)}; }

// Each reader of the archive file maps at most this much of it at a time (plus the alignment
// of its start), so the memory an extraction takes does not grow with the product: a 32-bit
// process has no room for a whole archive of a large product beside the program that holds it.
constexpr std::size_t kWindowSize = 4 * 1024 * 1024;

// The archive: bytes held in memory (such as the payload inside the program), or a file whose
// read-only mapping readers take a window at a time.
class ArchiveView {
 public:
  explicit ArchiveView(ByteView bytes) : bytes_(bytes.data), size_(bytes.data ? bytes.size : 0) {}
  explicit ArchiveView(HANDLE file) {
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) return;
    mapping_ = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping_) size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
  ~ArchiveView() {
    if (mapping_) CloseHandle(mapping_);
  }
  ArchiveView(const ArchiveView&) = delete;
  ArchiveView& operator=(const ArchiveView&) = delete;

  std::uint64_t size() const { return size_; }
  const unsigned char* bytes() const { return bytes_; }  // the bytes in memory, or null for a file
  HANDLE mapping() const { return mapping_; }

 private:
  HANDLE mapping_ = nullptr;
  const unsigned char* bytes_ = nullptr;
  std::uint64_t size_ = 0;
};

// One reader's window on the archive. Each worker and each minizip stream has its own, so
// they never wait for each other.
class ArchiveReader {
 public:
  explicit ArchiveReader(const ArchiveView& view) : view_(view) {
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    granularity_ = system.dwAllocationGranularity;
  }
  ~ArchiveReader() { Unmap(); }
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // The `count` bytes at `offset` (1 to kWindowSize of them), valid until the next call;
  // null when they lie outside the archive or cannot be mapped.
  const unsigned char* At(std::uint64_t offset, std::size_t count) {
    if (count == 0 || count > kWindowSize || offset > view_.size() || view_.size() - offset < count) return nullptr;
    if (view_.bytes()) return view_.bytes() + offset;
    bool inside = window_ && offset >= start_ && offset - start_ + count <= length_;
    if (!inside && !MapFrom(offset)) return nullptr;
    return window_ + (offset - start_);
  }

 private:
  // Maps a window that starts at or just before `offset` and holds kWindowSize bytes from it,
  // or the rest of the archive.
  bool MapFrom(std::uint64_t offset) {
    Unmap();
    std::uint64_t start = offset - offset % granularity_;
    std::uint64_t end = offset + (view_.size() - offset < kWindowSize ? view_.size() - offset : kWindowSize);
    void* window = MapViewOfFile(view_.mapping(), FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                                 static_cast<DWORD>(start), static_cast<SIZE_T>(end - start));
    if (!window) return false;
    window_ = static_cast<const unsigned char*>(window);
    start_ = start;
    length_ = static_cast<std::size_t>(end - start);
    return true;
  }
  void Unmap() {
    if (window_) UnmapViewOfFile(window_);
    window_ = nullptr;
  }

  const ArchiveView& view_;
  std::uint64_t granularity_ = 65536;
  const unsigned char* window_ = nullptr;
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
};

// The archive must start with a local file header whose first entry has a name.
bool LooksLikeZip(const ArchiveView& view) {
  ArchiveReader reader(view);
  const unsigned char* head = reader.At(0, 32);
  return head && ReadU32(head) == kLocalHeaderSignature && static_cast<std::int32_t>(ReadU32(head + 24)) >= 1;
}

// minizip's file functions over the archive, each stream reading through its own window, so
// the directory is read without file calls.
struct ViewCursor {
  explicit ViewCursor(const ArchiveView& archive) : view(archive), reader(archive) {}
  const ArchiveView& view;
  ArchiveReader reader;
  std::uint64_t at = 0;
};

voidpf ZCALLBACK OpenView(voidpf opaque, const void*, int) {
  return new ViewCursor(*static_cast<const ArchiveView*>(opaque));
}

uLong ZCALLBACK ReadView(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* cursor = static_cast<ViewCursor*>(stream);
  std::uint64_t left = cursor->view.size() - cursor->at;
  std::size_t count = size < left ? size : static_cast<std::size_t>(left);
  std::size_t done = 0;
  while (done < count) {
    std::size_t piece = count - done < kWindowSize ? count - done : kWindowSize;
    const unsigned char* bytes = cursor->reader.At(cursor->at, piece);
    if (!bytes) break;
    std::memcpy(static_cast<unsigned char*>(buffer) + done, bytes, piece);
    cursor->at += piece;
    done += piece;
  }
  return static_cast<uLong>(done);
}

uLong ZCALLBACK WriteView(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellView(voidpf, voidpf stream) { return static_cast<ViewCursor*>(stream)->at; }

long ZCALLBACK SeekView(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* cursor = static_cast<ViewCursor*>(stream);
  ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_CUR ? cursor->at
                  : origin == ZLIB_FILEFUNC_SEEK_END ? cursor->view.size()
                                                     : 0;
  // minizip moves backwards by a "negative" offset that wraps around.
  ZPOS64_T target = base + offset;
  if (target > cursor->view.size()) return -1;
  cursor->at = target;
  return 0;
}

int ZCALLBACK CloseView(voidpf, voidpf stream) {
  delete static_cast<ViewCursor*>(stream);
  return 0;
}

int ZCALLBACK ViewError(voidpf, voidpf) { return 0; }

class ZipDirectory {
 public:
  explicit ZipDirectory(const ArchiveView& view) {
    zlib_filefunc64_def functions = {OpenView, ReadView, WriteView, TellView, SeekView, CloseView, ViewError,
                                     const_cast<ArchiveView*>(&view)};
    zip_ = unzOpen2_64("archive", &functions);
  }
  ~ZipDirectory() {
    if (zip_) unzClose(zip_);
  }
  ZipDirectory(const ZipDirectory&) = delete;
  ZipDirectory& operator=(const ZipDirectory&) = delete;

  explicit operator bool() const { return zip_ != nullptr; }
  unzFile get() const { return zip_; }

 private:
  unzFile zip_ = nullptr;
};

struct EntryTimes {
  FILETIME created, accessed, modified;
};

struct Entry {
  Text name;
  Text output;        // where it goes, as GBK
  std::wstring path;  // where it goes, as the file system takes it
  bool folder = false;
  int method = 0;
  std::uint32_t crc = 0;
  std::uint64_t packed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t data_offset = 0;
  EntryTimes times = {};
};

// The NTFS times field (tag 0x000A) of a central-directory extra block, when present.
std::optional<EntryTimes> FindNtfsTimes(const std::vector<unsigned char>& extra) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    std::uint16_t tag = ReadU16(&extra[at]);
    std::size_t size = ReadU16(&extra[at + 2]);
    std::size_t body = at + 4;
    if (body + size > extra.size()) break;
    if (tag == kNtfsExtraTag) {
      // Four reserved bytes, then attributes: tag 1 holds modification, access, creation.
      for (std::size_t attr = body + 4; attr + 4 <= body + size;) {
        std::uint16_t attr_tag = ReadU16(&extra[attr]);
        std::size_t attr_size = ReadU16(&extra[attr + 2]);
        if (attr + 4 + attr_size > body + size) break;
        if (attr_tag == kNtfsTimesTag && attr_size >= 24) {
          const unsigned char* times = &extra[attr + 4];
          return EntryTimes{ReadFileTime(times + 16), ReadFileTime(times + 8), ReadFileTime(times)};
        }
        attr += 4 + attr_size;
      }
    }
    at = body + size;
  }
  return std::nullopt;
}

EntryTimes TimesFromDosDate(std::uint32_t dos_date) {
  FILETIME local = {}, utc = {};
  DosDateTimeToFileTime(HIWORD(dos_date), LOWORD(dos_date), &local);
  LocalFileTimeToFileTime(&local, &utc);
  return EntryTimes{utc, utc, utc};
}

Text OutputName(const Text& target, const Text& name) {
  Text relative = name;
  for (char& c : relative) {
    if (c == '/') c = '\\';  // 0x2F is never a GBK trail byte
  }
  return JoinPath(target, relative);
}

// Where the data of the entry under minizip's cursor starts: minizip checks its local header
// against the directory. Nothing when the header or the data lie outside the archive.
std::optional<std::uint64_t> FindEntryData(unzFile zip, const ArchiveView& view, const unz_file_info64& info) {
  int method = 0, level = 0;
  if (unzOpenCurrentFile2(zip, &method, &level, /*raw=*/1) != UNZ_OK) return std::nullopt;
  std::uint64_t data = unzGetCurrentFileZStreamPos64(zip);
  unzCloseCurrentFile(zip);
  if (data == 0 || data > view.size() || view.size() - data < info.compressed_size) return std::nullopt;
  return data;
}

// Reads the entry under minizip's cursor and checks everything that can be checked before a
// byte is written: the name, the method, and where its data lies.
std::optional<Entry> ReadEntry(unzFile zip, const ArchiveView& view, const Text& target) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
  Entry entry;
  entry.name.resize(info.size_filename);
  std::vector<unsigned char> extra(info.size_file_extra);
  if (unzGetCurrentFileInfo64(zip, &info, entry.name.data(), entry.name.size() + 1, extra.data(), extra.size(),
                              nullptr, 0) != UNZ_OK) {
    return std::nullopt;
  }
  if (!IsSafeEntryName(entry.name)) return std::nullopt;
  entry.output = OutputName(target, entry.name);
  entry.path = WidePath(entry.output);
  if (entry.path.empty()) return std::nullopt;  // not GBK as the file system reads it
  bool slash_at_end = entry.name.back() == '/';
  entry.folder = slash_at_end || EndsWithBackslash(entry.name) || (info.external_fa & kFolderAttribute) != 0;
  if (entry.folder) return entry;

  if ((info.flag & kEncryptedFlag) || (info.compression_method != 0 && info.compression_method != Z_DEFLATED)) {
    return std::nullopt;
  }
  if (info.compression_method == 0 && info.compressed_size != info.uncompressed_size) return std::nullopt;
  std::optional<std::uint64_t> data = FindEntryData(zip, view, info);
  if (!data) return std::nullopt;
  entry.method = static_cast<int>(info.compression_method);
  entry.crc = static_cast<std::uint32_t>(info.crc);
  entry.packed_size = info.compressed_size;
  entry.size = info.uncompressed_size;
  entry.data_offset = *data;
  std::optional<EntryTimes> ntfs = FindNtfsTimes(extra);
  entry.times = ntfs ? *ntfs : TimesFromDosDate(info.dosDate);
  return entry;
}

// Every entry in directory order, or nothing when any of them fails its checks.
std::optional<std::vector<Entry>> ReadEntries(const ArchiveView& view, const Text& target) {
  if (!LooksLikeZip(view)) return std::nullopt;
  ZipDirectory zip(view);
  if (!zip) return std::nullopt;
  std::vector<Entry> entries;
  for (int status = unzGoToFirstFile(zip.get()); status != UNZ_END_OF_LIST_OF_FILE;
       status = unzGoToNextFile(zip.get())) {
    if (status != UNZ_OK) return std::nullopt;
    std::optional<Entry> entry = ReadEntry(zip.get(), view, target);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  // Two entries whose names Windows takes for one file (the same name twice, or names that
  // differ only in case or in trailing dots) would have two workers write one file at once,
  // or a later entry replace an earlier one: the archive is refused before anything is written.
  std::vector<std::string> names;
  for (const Entry& entry : entries) names.push_back(entry.name);
  if (FindDuplicateEntryNames(names)) return std::nullopt;
  return entries;
}

// One worker's inflater and its 16 KiB output buffer, reused from entry to entry.
class EntryInflater {
 public:
  EntryInflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~EntryInflater() {
    if (ready_) inflateEnd(&stream_);
  }
  EntryInflater(const EntryInflater&) = delete;
  EntryInflater& operator=(const EntryInflater&) = delete;

  // Streams the entry's data, read through `reader`, to `sink(bytes, count)` chunk by chunk;
  // false when the data is corrupt, its size or CRC differs from the directory's, or the sink
  // refuses a chunk.
  template <class Sink>
  bool Inflate(ArchiveReader& reader, const Entry& entry, Sink sink) {
    std::uint32_t crc = 0;
    bool fed = entry.method == 0 ? Copy(reader, entry, crc, sink) : Decompress(reader, entry, crc, sink);
    return fed && crc == entry.crc;
  }

 private:
  template <class Sink>
  bool Copy(ArchiveReader& reader, const Entry& entry, std::uint32_t& crc, Sink& sink) {
    for (std::uint64_t done = 0; done < entry.size;) {
      uInt count = static_cast<uInt>(entry.size - done < kChunkSize ? entry.size - done : kChunkSize);
      const unsigned char* data = reader.At(entry.data_offset + done, count);
      if (!data) return false;
      crc = static_cast<std::uint32_t>(crc32(crc, data, count));
      if (!sink(data, count)) return false;
      done += count;
    }
    return true;
  }

  template <class Sink>
  bool Decompress(ArchiveReader& reader, const Entry& entry, std::uint32_t& crc, Sink& sink) {
    if (!ready_ || inflateReset(&stream_) != Z_OK) return false;
    std::uint64_t unread = entry.packed_size, written = 0;
    for (int status = Z_OK; status != Z_STREAM_END;) {
      // The input is taken a window at a time; the previous window is used up by then.
      if (stream_.avail_in == 0 && unread > 0) {
        uInt count = static_cast<uInt>(unread < kWindowSize ? unread : kWindowSize);
        const unsigned char* data = reader.At(entry.data_offset + (entry.packed_size - unread), count);
        if (!data) return false;
        stream_.next_in = const_cast<unsigned char*>(data);
        stream_.avail_in = count;
        unread -= count;
      }
      stream_.next_out = buffer_;
      stream_.avail_out = kChunkSize;
      status = inflate(&stream_, Z_NO_FLUSH);
      // Z_BUF_ERROR: no progress possible, the data ended before the stream did.
      if (status != Z_OK && status != Z_STREAM_END) return false;
      uInt produced = static_cast<uInt>(kChunkSize - stream_.avail_out);
      written += produced;
      if (written > entry.size) return false;
      crc = static_cast<std::uint32_t>(crc32(crc, buffer_, produced));
      if (produced > 0 && !sink(buffer_, produced)) return false;
    }
    stream_.avail_in = 0;
    return written == entry.size;
  }

  z_stream stream_ = {};
  bool ready_ = false;
  unsigned char buffer_[kChunkSize];
};

// The shared state of one extraction: which file entry goes next, and the first that failed.
class FileQueue {
 public:
  explicit FileQueue(std::vector<const Entry*> files) : files_(std::move(files)) {}

  std::size_t count() const { return files_.size(); }
  const Entry& at(std::size_t index) const { return *files_[index]; }

  // The next entry to extract, or count() when there is none or a failure stopped the run.
  std::size_t Take() {
    std::size_t index = next_.fetch_add(1);
    return failed_at_.load() == kNone && index < files_.size() ? index : files_.size();
  }
  // A worker writing an entry after a failed one stops, as extraction in order would not
  // have reached it; entries before the failure are finished.
  bool Stopped(std::size_t index) const { return failed_at_.load(std::memory_order_relaxed) < index; }
  void Fail(std::size_t index) {
    std::size_t seen = failed_at_.load();
    while (index < seen && !failed_at_.compare_exchange_weak(seen, index)) {
    }
  }
  bool AllDone() const { return failed_at_.load() == kNone; }
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_.load(); }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::vector<const Entry*> files_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> failed_at_{kNone};
  std::atomic<bool> cancelled_{false};
};

// The failure of one entry with its cause; the lowest entry's failure is the one reported.
struct EntryFailure {
  std::size_t index;
  InstallCause cause;
};

bool SetTimesAndNormal(HANDLE file, const EntryTimes& times) {
  FILE_BASIC_INFO basic = {};
  basic.CreationTime.LowPart = times.created.dwLowDateTime;
  basic.CreationTime.HighPart = static_cast<LONG>(times.created.dwHighDateTime);
  basic.LastAccessTime.LowPart = times.accessed.dwLowDateTime;
  basic.LastAccessTime.HighPart = static_cast<LONG>(times.accessed.dwHighDateTime);
  basic.LastWriteTime.LowPart = times.modified.dwLowDateTime;
  basic.LastWriteTime.HighPart = static_cast<LONG>(times.modified.dwHighDateTime);
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic)) != 0;
}

class Worker {
 public:
  Worker(const ArchiveView& view, FileQueue& queue, const ExtractHooks& hooks)
      : reader_(view), queue_(queue), hooks_(hooks) {}

  void Run() {
    for (std::size_t index = queue_.Take(); index < queue_.count(); index = queue_.Take()) {
      // A cancel stops the run before the next entry, as a failure would.
      if (hooks_.checkpoint && !hooks_.checkpoint()) {
        queue_.Cancel();
        Fail(index, InstallCause{"安装已取消", queue_.at(index).output, ERROR_CANCELLED, Text()});
        continue;
      }
      if (!ExtractFile(index)) queue_.Fail(index);
    }
  }

  const std::optional<EntryFailure>& failure() const { return failure_; }

  static DWORD WINAPI ThreadMain(void* worker) {
    static_cast<Worker*>(worker)->Run();
    return 0;
  }

 private:
  // False when this entry failed. A run stopped by an earlier entry's failure removes the
  // partly written file too, but the failure is the other entry's.
  bool ExtractFile(std::size_t index) {
    const Entry& entry = queue_.at(index);
    InstallCause cause;
    if (hooks_.before_file && !hooks_.before_file(entry.output, entry.size, entry.crc, &cause)) {
      Fail(index, cause);
      return false;
    }
    FileHandle file(CreateReplacingFile(entry.path, GENERIC_WRITE, 0));
    if (!file.valid()) {
      Fail(index, CauseOfLastError("创建文件", entry.output));
      return false;
    }
    bool written = true;
    bool complete = inflater_.Inflate(reader_, entry, [&](const unsigned char* bytes, uInt count) {
      if (queue_.Stopped(index)) return false;
      written = WriteAll(file.get(), bytes, count, [&](DWORD piece) {
        if (hooks_.on_bytes) hooks_.on_bytes(piece);
        return true;
      });
      if (!written) cause = CauseOfLastError("写入文件", entry.output);
      return written;
    });
    if (complete && !SetTimesAndNormal(file.get(), entry.times)) {
      complete = false;
      cause = CauseOfLastError("写入文件", entry.output);
    }
    if (!file.Close() && complete) {
      complete = false;
      cause = CauseOfLastError("写入文件", entry.output);
    }
    if (!complete) DeleteFileW(entry.path.c_str());  // never leave a partial or corrupt file behind
    if (complete && hooks_.after_file) hooks_.after_file(entry.output, entry.size);
    if (complete || queue_.Stopped(index)) return true;
    if (written && cause.step.empty()) {
      cause = InstallCause{"解压文件", entry.output, ERROR_INVALID_DATA, "安装包中的数据已损坏。"};
    }
    Fail(index, cause);
    return false;
  }

  void Fail(std::size_t index, const InstallCause& cause) {
    queue_.Fail(index);
    if (!failure_ || index < failure_->index) failure_ = EntryFailure{index, cause};
  }

  ArchiveReader reader_;
  FileQueue& queue_;
  const ExtractHooks& hooks_;
  EntryInflater inflater_;
  std::optional<EntryFailure> failure_;
};

int WorkerCount(int asked, std::size_t files) {
  int count = asked;
  if (count <= 0) {
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    count = system.dwNumberOfProcessors > 1 ? kMaxWorkers : 1;
  }
  if (count > kMaxWorkers) count = kMaxWorkers;
  return files < static_cast<std::size_t>(count) ? static_cast<int>(files) : count;
}

// Extracts the file entries on `workers` workers: this thread and, for a second one, a thread
// of its own. True when every file was written and checked.
ExtractReport ExtractFiles(const ArchiveView& view, const std::vector<Entry>& entries, int workers,
                           const ExtractHooks& hooks) {
  std::vector<const Entry*> files;
  for (const Entry& entry : entries) {
    if (!entry.folder) files.push_back(&entry);
  }
  FileQueue queue(std::move(files));
  Worker first(view, queue, hooks);
  std::optional<Worker> second;
  HANDLE thread = nullptr;
  if (WorkerCount(workers, queue.count()) > 1) {
    second.emplace(view, queue, hooks);
    thread = CreateThread(nullptr, 0, &Worker::ThreadMain, &*second, 0, nullptr);
  }
  first.Run();  // without a second thread this worker takes every entry
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  ExtractReport report;
  report.result = queue.AllDone() ? kExtractDone : kExtractFailed;
  report.cancelled = queue.Cancelled();
  const std::optional<EntryFailure>* failures[] = {&first.failure(), second ? &second->failure() : nullptr};
  for (const std::optional<EntryFailure>* failure : failures) {
    if (failure && *failure && (!report.cause || (*failure)->index < report.failed_index)) {
      report.cause = (*failure)->cause;
      report.failed_index = (*failure)->index;
    }
  }
  return report;
}

bool CreateOneTree(const Text& folder, const ExtractHooks& hooks, InstallCause* cause) {
  if (hooks.create_folder) return hooks.create_folder(folder, cause);
  if (CreateFolderTree(folder)) return true;
  *cause = CauseOfLastError("创建文件夹", folder);
  return false;
}

bool CreateFolders(const std::vector<Entry>& entries, const Text& target, const ExtractHooks& hooks,
                   InstallCause* cause) {
  if (!CreateOneTree(target, hooks, cause)) return false;
  for (const Entry& entry : entries) {
    if (entry.folder && !CreateOneTree(entry.output, hooks, cause)) return false;
  }
  return true;
}

FileHandle OpenForReading(const Text& path) {
  // Read sharing only: nobody may change, rename or delete the archive while it is read.
  std::wstring wide = WidePath(path);
  if (wide.empty()) return FileHandle();
  return FileHandle(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

int ExtractArchive(const Text& archive, const Text& target) {
  if (archive.empty() || target.empty() || !FileExists(archive)) return kExtractNoInput;
  FileHandle file = OpenForReading(archive);
  if (!file.valid()) return kExtractFailed;
  return ExtractOpenArchive(file.get(), target);
}

int ExtractOpenArchive(HANDLE archive, const Text& target, int workers) {
  return ExtractWithHooks(archive, target, ExtractHooks{}, workers).result;
}

ExtractReport ExtractWithHooks(HANDLE archive, const Text& target, const ExtractHooks& hooks, int workers) {
  ExtractReport report;
  if (target.empty()) {
    report.result = kExtractNoInput;
    return report;
  }
  ArchiveView view(archive);
  // Every entry is checked before the first write, so a hostile archive writes nothing.
  std::optional<std::vector<Entry>> entries = ReadEntries(view, target);
  if (!entries) {
    report.cause = InstallCause{"解压文件", target, ERROR_INVALID_DATA, "安装包已损坏，或含有不安全的文件名。"};
    return report;
  }
  InstallCause cause;
  if (!CreateFolders(*entries, target, hooks, &cause)) {
    report.cause = cause;
    return report;
  }
  return ExtractFiles(view, *entries, workers, hooks);
}

std::optional<std::vector<ArchiveEntryInfo>> ListArchive(ByteView zip, const Text& target) {
  ArchiveView view(zip);
  std::optional<std::vector<Entry>> entries = ReadEntries(view, target);
  if (!entries) return std::nullopt;
  std::vector<ArchiveEntryInfo> list;
  for (const Entry& entry : *entries) list.push_back({entry.output, entry.folder, entry.size, entry.crc});
  return list;
}

bool CheckArchiveInMemory(const Text& archive) {
  FileHandle file = OpenForReading(archive);
  if (!file.valid()) return false;
  ArchiveView view(file.get());
  std::optional<std::vector<Entry>> entries = ReadEntries(view, "C:\\");
  if (!entries) return false;
  ArchiveReader reader(view);
  EntryInflater inflater;
  for (const Entry& entry : *entries) {
    if (!entry.folder && !inflater.Inflate(reader, entry, [](const unsigned char*, uInt) { return true; })) return false;
  }
  return true;
}

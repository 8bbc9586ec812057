/*
 * Unpacks a ZIP archive into a folder using minizip over the Win32 ANSI file functions. A quick
 * header check comes first, then one pass over the central directory that only checks entry names,
 * then a second pass that creates each folder entry or streams each file entry to disk. A file's
 * times come from its NTFS extra field when present, otherwise from its DOS date. A file that
 * fails part-way is deleted, and the first failing entry stops the whole pass.
 */
#include "app/zip_extract.h"

#include <windows.h>

#include <array>
#include <optional>

#include "app/file_handle.h"
#include "app/paths.h"
#include "unzip.h"
// iowin32.h needs the declarations of unzip.h before it.
#include "iowin32.h"

namespace {

// Size of the one reused buffer that inflated data passes through.
constexpr std::size_t kChunkSize = 16 * 1024;
// The ZIP local file header signature, read little-endian.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
// The directory bit of the DOS attributes in the low byte of an entry's external attributes.
constexpr unsigned kFolderAttribute = 0x10;
constexpr unsigned short kNtfsExtraTag = 0x000A;
constexpr unsigned short kNtfsTimesTag = 0x0001;

// Owns the minizip handle; it is false when the open failed. It cannot be copied, since a copy
// would close the same handle twice.
class ZipReader {
 public:
  explicit ZipReader(const Text& path) {
    zlib_filefunc64_def functions;
    fill_win32_filefunc64A(&functions);  // CreateFileA: the path is ANSI text
    zip_ = unzOpen2_64(path.c_str(), &functions);
  }
  ~ZipReader() {
    if (zip_) unzClose(zip_);
  }
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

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
  unz_file_info64 info;
  std::optional<EntryTimes> ntfs_times;

  // An entry is a folder when its name ends in '/' or a backslash, or when its directory attribute
  // is set: "docs/" is a folder.
  bool IsFolder() const {
    bool slash_at_end = !name.empty() && name.back() == '/';
    return slash_at_end || EndsWithBackslash(name) || (info.external_fa & kFolderAttribute) != 0;
  }
};

// Little-endian: bytes 0x0A 0x00 give 10.
std::uint16_t ReadU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t ReadU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A FILETIME is stored as its low 32 bits, then its high 32 bits.
FILETIME ReadFileTime(const unsigned char* p) { return FILETIME{ReadU32(p), ReadU32(p + 4)}; }

// The NTFS times field (tag 0x000A) of a central-directory extra block, when present.
std::optional<EntryTimes> FindNtfsTimes(const std::vector<unsigned char>& extra) {
  // Walks the tag/size headers of each extra field. A field whose stated size runs past the block
  // ends the search instead of being read.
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
        // Three 8-byte FILETIMEs need 24 bytes. Modification is at 0, access at 8 and creation at
        // 16, reordered here into EntryTimes' created, accessed, modified.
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

// The DOS value holds the date in its high word and the time in its low word, as local time. It is
// converted to UTC and used for all three times.
EntryTimes TimesFromDosDate(std::uint32_t dos_date) {
  FILETIME local = {}, utc = {};
  DosDateTimeToFileTime(HIWORD(dos_date), LOWORD(dos_date), &local);
  LocalFileTimeToFileTime(&local, &utc);
  return EntryTimes{utc, utc, utc};
}

std::optional<Entry> ReadCurrentEntry(unzFile zip) {
  Entry entry;
  // The first call only learns the name and extra-field sizes. The second fills buffers of exactly
  // those sizes; the extra byte lets minizip write its terminating zero into the string's own
  // terminator.
  if (unzGetCurrentFileInfo64(zip, &entry.info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return std::nullopt;
  }
  entry.name.resize(entry.info.size_filename);
  std::vector<unsigned char> extra(entry.info.size_file_extra);
  if (unzGetCurrentFileInfo64(zip, &entry.info, entry.name.data(), entry.name.size() + 1,
                              extra.data(), extra.size(), nullptr, 0) != UNZ_OK) {
    return std::nullopt;
  }
  entry.ntfs_times = FindNtfsTimes(extra);
  return entry;
}

// The archive must start with a local file header whose first entry has a name.
bool LooksLikeZip(const Text& path) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  // A file shorter than these 32 bytes is not accepted.
  std::array<unsigned char, 32> head;
  DWORD read = 0;
  if (!ReadFile(file.get(), head.data(), head.size(), &read, nullptr) || read != head.size()) {
    return false;
  }
  return ReadU32(&head[0]) == kLocalHeaderSignature && static_cast<std::int32_t>(ReadU32(&head[24])) >= 1;
}

template <class Visit>
bool ForEachEntry(unzFile zip, Visit visit) {
  // An empty archive visits nothing and counts as success. Any status other than UNZ_OK, or a
  // visitor returning false, stops the pass with false.
  for (int status = unzGoToFirstFile(zip); status != UNZ_END_OF_LIST_OF_FILE; status = unzGoToNextFile(zip)) {
    if (status != UNZ_OK) return false;
    std::optional<Entry> entry = ReadCurrentEntry(zip);
    if (!entry || !visit(*entry)) return false;
  }
  return true;
}

// The name's forward slashes become backslashes before it is joined to the target: "docs/a.txt"
// becomes the relative path "docs\a.txt".
Text OutputPath(const Text& target, const Text& name) {
  Text relative = name;
  for (char& c : relative) {
    if (c == '/') c = '\\';  // 0x2F is never a GBK trail byte
  }
  return JoinPath(target, relative);
}

bool WriteEntryData(unzFile zip, const Entry& entry, HANDLE file) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  // Static, so every call shares this one buffer.
  static std::array<char, kChunkSize> buffer;
  std::uint64_t total = 0;
  int read = 0;
  bool written = true;
  // The loop stops on a short or failed write, at the end of the data (0) or on a read error
  // (negative). Only a final read of 0 counts as success.
  while (written && (read = unzReadCurrentFile(zip, buffer.data(), buffer.size())) > 0) {
    DWORD done = 0;
    written = WriteFile(file, buffer.data(), static_cast<DWORD>(read), &done, nullptr) &&
              done == static_cast<DWORD>(read);
    total += done;
  }
  // unzCloseCurrentFile checks the CRC only when the whole declared size was read, so a
  // stream that ends early is caught by the size comparison.
  bool checked = unzCloseCurrentFile(zip) == UNZ_OK;
  return written && read == 0 && checked && total == entry.info.uncompressed_size;
}

bool ExtractFile(unzFile zip, const Entry& entry, const Text& path) {
  // A read-only or hidden file cannot be truncated: make it normal first.
  if (FileExists(path)) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  bool complete = WriteEntryData(zip, entry, file.get());
  if (complete) {
    // The NTFS times are preferred, since DOS dates only hold local time to two seconds.
    EntryTimes times = entry.ntfs_times ? *entry.ntfs_times : TimesFromDosDate(entry.info.dosDate);
    SetFileTime(file.get(), &times.created, &times.accessed, &times.modified);
  }
  // A failed close makes the extraction fail too, so the file is deleted.
  complete &= file.Close();
  if (!complete) {
    DeleteFileA(path.c_str());  // never leave a corrupt file behind
    return false;
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return true;
}

}  // namespace

int ExtractArchive(const Text& archive, const Text& target) {
  // Missing input is told apart from a bad archive.
  if (archive.empty() || target.empty() || !FileExists(archive)) return kExtractNoInput;
  if (!LooksLikeZip(archive)) return kExtractFailed;
  ZipReader zip(archive);
  if (!zip) return kExtractFailed;
  // Every name is checked before the first write, so a hostile archive writes nothing.
  bool names_safe = ForEachEntry(zip.get(), [](const Entry& entry) { return IsSafeEntryName(entry.name); });
  // The target folder is only created after every name has passed the check.
  if (!names_safe || !CreateFolderTree(target)) return kExtractFailed;

  bool extracted = ForEachEntry(zip.get(), [&](const Entry& entry) {
    Text path = OutputPath(target, entry.name);
    // A file entry creates no folders: its folder entry comes first in the archive.
    return entry.IsFolder() ? CreateFolderTree(path) : ExtractFile(zip.get(), entry, path);
  });
  return extracted ? kExtractDone : kExtractFailed;
}

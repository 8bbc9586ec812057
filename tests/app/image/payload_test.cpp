// The embedded payload: its stored header, and the archive written out byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "app/image/payload.h"
#include "app/install/zip_extract.h"
#include "app/system/file_layer.h"
#include "tests/support/test_files.h"
#include "tests/support/zip_builder.h"

namespace {

std::uint32_t HeaderField(std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, PayloadByteSet().data + offset, sizeof(value));
  return value;
}

TEST(Payload, IsTheArchiveBehindAnEightByteHeader) {
  std::string archive = ReadFileBytes(ProgramFolder() + "..\\payload\\fixture.zip");
  ASSERT_FALSE(archive.empty());
  EXPECT_EQ(HeaderField(0), 1u);
  EXPECT_EQ(HeaderField(4), archive.size());
  EXPECT_EQ(PayloadByteSet().size, archive.size() + 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(PayloadArchive().data), PayloadArchive().size), archive);
}

TEST(Payload, WritesExactlyTheArchiveBytes) {
  ScratchFolder scratch("payload");
  Text target = scratch / "quill.zip";
  ASSERT_TRUE(WriteFileBytes(target, std::string(20'000'000, 'x')));  // an older, longer file
  EXPECT_TRUE(WritePayloadArchive(target).valid());
  EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(ProgramFolder() + "..\\payload\\fixture.zip"));
}

TEST(Payload, ReportsAFileThatCannotBeWritten) {
  ScratchFolder scratch("payload");
  EXPECT_FALSE(WritePayloadArchive("").valid());
  EXPECT_FALSE(WritePayloadArchive(scratch / "missing\\quill.zip").valid());
  EXPECT_EQ(ListTree(scratch.path()), "");
}

// Records the file layer's calls while it lives: "attributes NAME HEX" and "create NAME
// DISPOSITION", NAME being the last step of the path. The calls still reach the system.
class FileCallRecorder {
 public:
  FileCallRecorder() : saved_(FileLayer()) {
    calls_ = &log_;
    FileLayer().set_attributes = &SetAttributes;
    FileLayer().create_file = &Create;
  }
  ~FileCallRecorder() {
    FileLayer() = saved_;
    calls_ = nullptr;
  }
  const std::vector<std::string>& calls() const { return log_; }

 private:
  static std::string LastStep(LPCWSTR path) {
    std::wstring wide = path;
    wide = wide.substr(wide.find_last_of(L'\\') + 1);
    return std::string(wide.begin(), wide.end());  // the tests use ASCII names
  }
  static BOOL WINAPI SetAttributes(LPCWSTR path, DWORD attributes) {
    calls_->push_back("attributes " + LastStep(path) + " " + std::to_string(attributes));
    return SetFileAttributesW(path, attributes);
  }
  static HANDLE WINAPI Create(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE model) {
    calls_->push_back("create " + LastStep(path) + " " + std::to_string(disposition));
    return CreateFileW(path, access, share, security, disposition, flags, model);
  }

  static inline std::vector<std::string>* calls_ = nullptr;
  FileCalls saved_;
  std::vector<std::string> log_;
};

const std::string kClearThenCreate[] = {"attributes quill.zip 128", "create quill.zip 2"};  // NORMAL, CREATE_ALWAYS

// Windows refuses CREATE_ALWAYS with normal attributes over a hidden or read-only file (Wine
// does not), so the write path must clear the attributes before it opens the file.
TEST(Payload, ClearsTheAttributesOfALeftoverArchiveBeforeOpeningIt) {
  ScratchFolder scratch("payload");
  Text target = scratch / "quill.zip";
  ASSERT_TRUE(WriteFileBytes(target, "left by a killed install"));
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  FileCallRecorder recorder;
  EXPECT_TRUE(WritePayloadArchive(target).valid());
  EXPECT_EQ(recorder.calls(), std::vector<std::string>(std::begin(kClearThenCreate), std::end(kClearThenCreate)));
  EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(ProgramFolder() + "..\\payload\\fixture.zip"));
}

TEST(Payload, ExtractionClearsTheAttributesOfEveryFileBeforeOpeningIt) {
  ScratchFolder scratch("payload");
  ASSERT_TRUE(WriteFileBytes(scratch / "in.zip", BuildZip({FileEntry("a.txt", "one"), FileEntry("b.txt", "two")})));
  HANDLE archive = CreateFileA((scratch / "in.zip").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr);
  FileCallRecorder recorder;
  EXPECT_EQ(ExtractOpenArchive(archive, scratch / "out", 1), 1);
  CloseHandle(archive);
  const std::vector<std::string> expected = {"attributes a.txt 128", "create a.txt 2", "attributes b.txt 128",
                                             "create b.txt 2"};
  EXPECT_EQ(recorder.calls(), expected);
}

// Between the write and the end of the extraction nobody may change, rename, swap or delete
// the archive: the writing handle stays open and shares reads only.
TEST(Payload, TheWritingHandleLetsOthersOnlyReadTheArchive) {
  ScratchFolder scratch("payload");
  Text target = scratch / "quill.zip";
  FileHandle held = WritePayloadArchive(target);
  ASSERT_TRUE(held.valid());

  HANDLE writer = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_FALSE(DeleteFileA(target.c_str()));
  EXPECT_FALSE(MoveFileA(target.c_str(), (scratch / "moved.zip").c_str()));
  ASSERT_TRUE(WriteFileBytes(scratch / "other.zip", "a swapped archive"));
  EXPECT_FALSE(MoveFileExA((scratch / "other.zip").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
  std::string archive = ReadFileBytes(ProgramFolder() + "..\\payload\\fixture.zip");
  EXPECT_EQ(ReadFileBytes(target), archive);  // reading is allowed

  // The extraction reads through that same handle.
  EXPECT_EQ(ExtractOpenArchive(held.get(), scratch / "out"), 1);
  EXPECT_TRUE(PathExists(scratch / "out\\quillsuite\\quill.exe"));
  held.Close();
  EXPECT_TRUE(DeleteFileA(target.c_str()));
}

}  // namespace

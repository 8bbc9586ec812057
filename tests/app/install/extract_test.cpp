// Extraction of archives into folders: what lands on disk, with which bytes, times and
// attributes, and that nothing is ever written outside the target folder.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/install/zip_extract.h"
#include "tests/support/test_files.h"
#include "tests/support/zip_builder.h"

namespace {

using Damage = std::function<void(std::string& archive, const std::vector<ZipEntry>& entries)>;

// One row of the table: the entries BuildZip packs, an optional Damage applied to the built bytes,
// the value ExtractArchive must return, and the ListTree listing of the whole scratch folder
// afterwards.
struct ExtractCase {
  const char* label;
  std::vector<ZipEntry> entries;
  Damage damage;
  // 1 when every entry was written and 0 when the archive was refused or failed part way; the -1
  // of missing input is tested by the fixture below.
  int result;
  const char* scratch_after;  // the whole scratch folder afterwards: archive, target, anything else
};

// Damages the last entry's data a few bytes in (past a deflate block's header bits).
void DamageLastEntry(std::string& archive, const std::vector<ZipEntry>& entries) {
  // EntryDataOffset gives where the entry's data begins, so the headers stay intact, extraction
  // reaches the data, and it must find the damage itself: by the CRC for a stored entry, by the
  // stream or the CRC for a deflated one.
  archive[EntryDataOffset(entries, entries.size() - 1) + 4] ^= 0x55;
}

// Halving drops the central directory at the end of the archive, along with whatever entries lay
// in the second half.
void CutInHalf(std::string& archive, const std::vector<ZipEntry>&) { archive.resize(archive.size() / 2); }

void Empty(std::string& archive, const std::vector<ZipEntry>&) { archive.clear(); }

// Replaces every byte, so no zip signature or directory is left to find.
void NotAZip(std::string& archive, const std::vector<ZipEntry>&) {
  archive = "This is a text file that merely ends in .zip, not an archive.";
}

// With deflate off, the data is kept as given, so a flipped byte lands in the file's own bytes and
// only the CRC can reveal it.
ZipEntry StoredFile(const std::string& name, const std::string& data) {
  ZipEntry entry = FileEntry(name, data);
  entry.deflate = false;
  return entry;
}

ZipEntry FileMarkedNormal(const std::string& name) {
  ZipEntry entry = FolderEntry(name);
  entry.attributes = 0x20;  // the trailing "/" alone makes it a folder
  return entry;
}

// One repeated byte deflates to almost nothing, which keeps the tables' archives small.
const std::string kText(3000, 'q');

std::string NumberedLines(int count) {
  std::string text;
  // i * 7919 % 1000 scatters the numbers (i = 1 gives 919, i = 2 gives 838), so the text is less
  // repetitive than one repeated byte and still the same on every run.
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  return text;
}

class ExtractCases : public ::testing::TestWithParam<ExtractCase> {};

// Each case gets its own scratch folder, and the listing covers the whole of it, so a file written
// beside the target shows up as clearly as a wrong tree inside it.
TEST_P(ExtractCases, WritesExactlyTheExpectedTree) {
  const ExtractCase& c = GetParam();
  ScratchFolder scratch("extract");
  std::string archive = BuildZip(c.entries);
  if (c.damage) c.damage(archive, c.entries);
  ASSERT_TRUE(WriteFileBytes(scratch / "archive.zip", archive));

  EXPECT_EQ(ExtractArchive(scratch / "archive.zip", scratch / "out"), c.result);
  EXPECT_EQ(ListTree(scratch.path()), c.scratch_after);
}

// Cases that return 0 expect one of two states: no out folder at all, because the names were
// refused before any write, or only what was finished before the failure. For example, a CRC
// mismatch keeps ok.txt and leaves no bad.txt, and a file whose folder has no entry leaves an
// empty out folder.
INSTANTIATE_TEST_SUITE_P(
    Archives, ExtractCases,
    ::testing::Values(
        ExtractCase{"nested_folders",
                    {FolderEntry("quillsuite/"), FileEntry("quillsuite/a.txt", kText), FolderEntry("quillsuite/sub/"),
                     StoredFile("quillsuite/sub/b.bin", "stored bytes")},
                    nullptr, 1,
                    "archive.zip\nout\\\nout\\quillsuite\\\nout\\quillsuite\\a.txt\n"
                    "out\\quillsuite\\sub\\\nout\\quillsuite\\sub\\b.bin\n"},
        ExtractCase{"gbk_names_with_0x5c_trail_bytes",
                    {FolderEntry("软件乗/"), FileEntry("软件乗/表乗.txt", kText)}, nullptr, 1,
                    "archive.zip\nout\\\nout\\软件乗\\\nout\\软件乗\\表乗.txt\n"},
        ExtractCase{"trailing_slash_is_a_folder_whatever_its_attribute",
                    {FileMarkedNormal("docs/")}, nullptr, 1, "archive.zip\nout\\\nout\\docs\\\n"},
        ExtractCase{"file_whose_folder_has_no_entry", {FileEntry("nofolder/a.txt", kText)}, nullptr, 0,
                    "archive.zip\nout\\\n"},
        ExtractCase{"parent_step", {FileEntry("../evil.txt", kText)}, nullptr, 0, "archive.zip\n"},
        ExtractCase{"nested_parent_step", {FolderEntry("a/"), FileEntry("a/../../evil.txt", kText)}, nullptr, 0,
                    "archive.zip\n"},
        ExtractCase{"parent_step_with_backslashes", {FileEntry("a\\..\\..\\evil.txt", kText)}, nullptr, 0,
                    "archive.zip\n"},
        ExtractCase{"parent_step_of_dots_and_blanks", {FileEntry(".. /evil.txt", kText)}, nullptr, 0,
                    "archive.zip\n"},
        ExtractCase{"absolute_slash", {FileEntry("/evil.txt", kText)}, nullptr, 0, "archive.zip\n"},
        ExtractCase{"absolute_backslash", {FileEntry("\\evil.txt", kText)}, nullptr, 0, "archive.zip\n"},
        ExtractCase{"drive_letter", {FileEntry("D:evil.txt", kText)}, nullptr, 0, "archive.zip\n"},
        ExtractCase{"stream_name", {FileEntry("a.txt:hidden", kText)}, nullptr, 0, "archive.zip\n"},
        ExtractCase{"device_name_with_extension",
                    {FolderEntry("quillsuite/"), FileEntry("quillsuite/a.txt", kText), FileEntry("quillsuite/nul.txt", kText)},
                    nullptr, 0, "archive.zip\n"},
        ExtractCase{"device_folder_with_trailing_dot", {FolderEntry("con./"), FileEntry("con./a.txt", kText)}, nullptr, 0,
                    "archive.zip\n"},
        ExtractCase{"name_that_is_not_gbk",
                    {FolderEntry("quillsuite/"), FileEntry("quillsuite/a.txt", kText), FileEntry("quillsuite/\x81\x30.txt", kText)},
                    nullptr, 0, "archive.zip\n"},
        ExtractCase{"same_name_twice",
                    {FolderEntry("q/"), FileEntry("q/a.txt", kText), FileEntry("q/a.txt", NumberedLines(50))},
                    nullptr, 0, "archive.zip\n"},
        ExtractCase{"names_differing_only_in_case",
                    {FolderEntry("q/"), FileEntry("q/Quill.exe", kText), FileEntry("Q/quill.EXE", kText)}, nullptr, 0,
                    "archive.zip\n"},
        ExtractCase{"gbk_letters_differing_only_in_case",
                    {FolderEntry("q/"), FileEntry("q/\xA6\xC1.txt", kText), FileEntry("q/\xA6\xA1.txt", kText)},
                    nullptr, 0, "archive.zip\n"},
        ExtractCase{"names_differing_in_trailing_dots_and_separators",
                    {FolderEntry("q/"), FileEntry("q/a.txt", kText), FileEntry("q//a.txt. ", kText)}, nullptr, 0,
                    "archive.zip\n"},
        ExtractCase{"folder_entry_twice", {FolderEntry("q/"), FolderEntry("q\\"), FileEntry("q/a.txt", kText)},
                    nullptr, 0, "archive.zip\n"},
        ExtractCase{"hostile_name_after_good_entries",
                    {FolderEntry("good/"), FileEntry("good/a.txt", kText), FileEntry("../evil.txt", kText)},
                    nullptr, 0, "archive.zip\n"},
        ExtractCase{"crc_mismatch_leaves_no_file",
                    {FolderEntry("q/"), StoredFile("q/ok.txt", "fine"), StoredFile("q/bad.txt", "data to be damaged")},
                    DamageLastEntry, 0, "archive.zip\nout\\\nout\\q\\\nout\\q\\ok.txt\n"},
        ExtractCase{"deflate_stream_damaged", {FileEntry("big.txt", NumberedLines(400))}, DamageLastEntry, 0,
                    "archive.zip\nout\\\n"},
        ExtractCase{"truncated", {FolderEntry("q/"), FileEntry("q/a.txt", kText), FileEntry("q/b.txt", kText)},
                    CutInHalf, 0, "archive.zip\n"},
        ExtractCase{"empty_file", {FileEntry("a.txt", kText)}, Empty, 0, "archive.zip\n"},
        ExtractCase{"not_a_zip", {FileEntry("a.txt", kText)}, NotAZip, 0, "archive.zip\n"}),
    [](const ::testing::TestParamInfo<ExtractCase>& info) { return std::string(info.param.label); });

// A folder and one file inside it. A test may change the entries before WriteArchive builds them
// and writes them to archive.zip.
class Extract : public ::testing::Test {
 protected:
  ScratchFolder scratch{"extract"};
  Text archive = scratch / "archive.zip";
  std::vector<ZipEntry> entries = {FolderEntry("quillsuite/"), FileEntry("quillsuite/a.txt", "new contents")};

  // An ASSERT inside a void helper only returns from the helper, so the test goes on, and its
  // later checks fail instead.
  void WriteArchive() { ASSERT_TRUE(WriteFileBytes(archive, BuildZip(entries))); }
};

// A missing archive, an empty archive path and an empty target each give -1, not the 0 of a broken
// archive, and none of them may create the out folder.
TEST_F(Extract, MissingInputIsMinusOne) {
  WriteArchive();
  EXPECT_EQ(ExtractArchive(scratch / "absent.zip", scratch / "out"), -1);
  EXPECT_EQ(ExtractArchive("", scratch / "out"), -1);
  EXPECT_EQ(ExtractArchive(archive, ""), -1);
  EXPECT_EQ(ListTree(scratch.path()), "archive.zip\n");
}

// The old copy is longer than the new contents, so an exact match shows the file was replaced or
// truncated, not written over in place; the read-only and hidden bits must be gone too.
TEST_F(Extract, ReplacesReadOnlyAndHiddenCopies) {
  WriteArchive();
  Text old_file = scratch / "out\\quillsuite\\a.txt";
  CreateDirectoryA((scratch / "out").c_str(), nullptr);
  CreateDirectoryA((scratch / "out\\quillsuite").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(old_file, "an older, longer copy of the product file"));
  SetFileAttributesA(old_file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

  EXPECT_EQ(ExtractArchive(archive, scratch / "out"), 1);
  EXPECT_EQ(ReadFileBytes(old_file), "new contents");
  EXPECT_EQ(Attributes(old_file) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
}

// A trailing backslash on the target must not double a separator or change any path in the tree.
TEST_F(Extract, TrailingBackslashOnTargetGivesTheSamePaths) {
  WriteArchive();
  EXPECT_EQ(ExtractArchive(archive, scratch / "plain"), 1);
  EXPECT_EQ(ExtractArchive(archive, scratch / "slashed\\"), 1);
  EXPECT_EQ(ListTree(scratch / "plain"), ListTree(scratch / "slashed"));
  EXPECT_EQ(ReadFileBytes(scratch / "slashed\\quillsuite\\a.txt"), "new contents");
}

// Three levels of missing folders below the scratch folder must all be created.
TEST_F(Extract, CreatesAMissingTargetWithItsParents) {
  WriteArchive();
  EXPECT_EQ(ExtractArchive(archive, scratch / "x\\y\\z"), 1);
  EXPECT_EQ(ReadFileBytes(scratch / "x\\y\\z\\quillsuite\\a.txt"), "new contents");
}

// If the attributes cannot be read, data stays zeroed and the time returned is zero.
FILETIME LastWriteTime(const Text& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

bool SameTime(FILETIME a, FILETIME b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The entry with an NTFS time field must get it as all three times. The other entry has only its
// DOS date and time, which are local time, so the expected value is converted first to a FILETIME
// and then from local time to UTC.
TEST_F(Extract, SetsTimesFromTheNtfsFieldOrElseTheDosTime) {
  FILETIME ntfs = UtcFileTime(2024, 5, 6, 7, 8, 9);
  // entries[1] is the fixture's a.txt; the DOS-only entry is pushed as entries[2].
  entries[1].ntfs_time = ntfs;
  entries.push_back(FileEntry("quillsuite/dos.txt", "dos time only"));
  WriteArchive();
  ASSERT_EQ(ExtractArchive(archive, scratch / "out"), 1);

  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExA((scratch / "out\\quillsuite\\a.txt").c_str(), GetFileExInfoStandard, &data);
  EXPECT_TRUE(SameTime(data.ftLastWriteTime, ntfs));
  EXPECT_TRUE(SameTime(data.ftCreationTime, ntfs));
  EXPECT_TRUE(SameTime(data.ftLastAccessTime, ntfs));

  FILETIME local = {}, expected = {};
  DosDateTimeToFileTime(entries[2].dos_date, entries[2].dos_time, &local);
  LocalFileTimeToFileTime(&local, &expected);
  EXPECT_TRUE(SameTime(LastWriteTime(scratch / "out\\quillsuite\\dos.txt"), expected));
}

// What Snapshot keeps for each path, compared field by field between the one-worker and two-worker
// runs.
struct FileRecord {
  std::string bytes;
  DWORD attributes;
  FILETIME created, accessed, modified;
};

// Every file below `folder` with its bytes, attributes and times, and every folder.
std::map<Text, FileRecord> Snapshot(const Text& folder) {
  std::map<Text, FileRecord> files;
  std::string tree = ListTree(folder);
  // Walks the newline-separated names from ListTree. A name ending in a backslash is a folder: its
  // bytes and times are left empty, so only its attributes are compared.
  for (std::size_t at = 0, end; (end = tree.find('\n', at)) != std::string::npos; at = end + 1) {
    Text name = tree.substr(at, end - at);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA((folder + "\\" + name).c_str(), GetFileExInfoStandard, &data);
    bool is_folder = name.back() == '\\';
    files[name] = FileRecord{is_folder ? "" : ReadFileBytes(folder + "\\" + name), data.dwFileAttributes,
                             is_folder ? FILETIME{} : data.ftCreationTime, is_folder ? FILETIME{} : data.ftLastAccessTime,
                             is_folder ? FILETIME{} : data.ftLastWriteTime};
  }
  return files;
}

// Opens the archive here and passes the handle with a worker count to ExtractOpenArchive, which
// ExtractArchive does not let a caller choose.
int ExtractWithWorkers(const Text& archive, const Text& target, int workers) {
  HANDLE file = CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  int result = ExtractOpenArchive(file, target, workers);
  CloseHandle(file);
  return result;
}

// The sample yields 18 paths, the 16 files and 2 folders that ExtractSample counts. Both runs must
// agree on every path's bytes, attributes and three times.
TEST(ExtractWorkers, TwoWorkersWriteTheSameFilesTimesAndAttributesAsOne) {
  ScratchFolder scratch("workers");
  Text sample = ProgramFolder() + "..\\payload\\sample.zip";
  ASSERT_EQ(ExtractWithWorkers(sample, scratch / "one", 1), 1);
  ASSERT_EQ(ExtractWithWorkers(sample, scratch / "two", 2), 1);
  std::map<Text, FileRecord> one = Snapshot(scratch / "one"), two = Snapshot(scratch / "two");
  ASSERT_EQ(one.size(), 18u);
  ASSERT_EQ(two.size(), one.size());
  for (const auto& [name, record] : one) {
    // two[name] inserts an empty record for a path the second run lacks, so the byte check fails
    // and names that path.
    const FileRecord& other = two[name];
    EXPECT_EQ(other.bytes, record.bytes) << name;
    EXPECT_EQ(other.attributes, record.attributes) << name;
    EXPECT_TRUE(SameTime(other.created, record.created)) << name;
    EXPECT_TRUE(SameTime(other.accessed, record.accessed)) << name;
    EXPECT_TRUE(SameTime(other.modified, record.modified)) << name;
  }
}

// A failing entry between large ones: the entries before it are finished, the failing one is
// removed, and no later entry is left partly written whichever worker had it.
TEST(ExtractWorkers, AFailureStopsBothAndLeavesNoPartialFile) {
  ScratchFolder scratch("workers");
  // 400000 numbered lines make each large entry several MB, so a later entry may already be in
  // progress when the bad one fails.
  std::string large = NumberedLines(400000);
  std::vector<ZipEntry> entries = {FileEntry("first.txt", large), StoredFile("bad.txt", "data to be damaged"),
                                   FileEntry("later1.txt", large), FileEntry("later2.txt", large)};
  std::string archive = BuildZip(entries);
  // Index 1 is bad.txt, which is stored, so the flipped byte sits in its data and only its CRC
  // check shows it.
  archive[EntryDataOffset(entries, 1) + 4] ^= 0x55;
  ASSERT_TRUE(WriteFileBytes(scratch / "archive.zip", archive));

  for (int workers : {1, 2}) {
    Text out = scratch / ("out" + std::to_string(workers));
    EXPECT_EQ(ExtractWithWorkers(scratch / "archive.zip", out, workers), 0);
    EXPECT_EQ(ReadFileBytes(out + "\\first.txt"), large) << workers;
    EXPECT_FALSE(PathExists(out + "\\bad.txt")) << workers;
    for (const char* later : {"\\later1.txt", "\\later2.txt"}) {
      bool exists = false;
      std::string bytes = ReadFileBytes(out + later, &exists);
      // Whether a later entry exists depends on timing; the rule is only that one which exists is
      // whole.
      if (exists) {
        EXPECT_EQ(bytes, large) << later << " is partly written";
      }
    }
  }
}

// Two workers and a single entry: the result must still be the complete file.
TEST(ExtractWorkers, OneLargeEntryIsExtractedWhole) {
  ScratchFolder scratch("workers");
  std::string large = NumberedLines(300000);
  ASSERT_TRUE(WriteFileBytes(scratch / "archive.zip", BuildZip({FileEntry("big.bin", large)})));
  EXPECT_EQ(ExtractWithWorkers(scratch / "archive.zip", scratch / "out", 2), 1);
  EXPECT_EQ(ReadFileBytes(scratch / "out\\big.bin"), large);
}

// Bytes that do not compress: deflated, they take as much room as stored.
std::string NoiseBytes(std::size_t count, std::uint32_t seed) {
  std::string bytes(count, '\0');
  for (char& byte : bytes) {
    // A linear congruential step. The top 8 bits are kept because the low bits of such a generator
    // repeat with short periods; the seed makes each call reproducible.
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// The archive is read a few MiB at a time: entries, local headers and compressed data that
// lie across the edges of those windows, and a directory far behind the first one, are read
// whole, stored or deflated, by one worker or two.
TEST(ExtractWorkers, EntriesAcrossTheReadWindowsAreExtractedWhole) {
  ScratchFolder scratch("windows");
  // Sizes are whole MiB plus an odd remainder (333, 77), so entry edges fall at uneven offsets
  // against the read windows. The noise keeps the deflated entry about as large as stored, so the
  // directory lies more than 11 MiB into the archive.
  std::vector<ZipEntry> entries = {StoredFile("stored.bin", NoiseBytes(5 * 1024 * 1024 + 333, 1)),
                                   FileEntry("small.txt", "between the large ones"),
                                   FileEntry("deflated.bin", NoiseBytes(6 * 1024 * 1024 + 77, 2)),
                                   FileEntry("lines.txt", NumberedLines(100000))};
  ASSERT_TRUE(WriteFileBytes(scratch / "archive.zip", BuildZip(entries)));
  for (int workers : {1, 2}) {
    Text out = scratch / ("out" + std::to_string(workers));
    ASSERT_EQ(ExtractWithWorkers(scratch / "archive.zip", out, workers), 1) << workers;
    for (const ZipEntry& entry : entries) {
      // Each ZipEntry keeps the name and data it was built with, so the expected bytes come
      // straight from the table.
      EXPECT_EQ(ReadFileBytes(out + "\\" + entry.name), entry.data) << entry.name << ", " << workers;
    }
  }
}

TEST(ExtractSample, UnpacksTheSampleProduct) {
  ScratchFolder scratch("sample");
  // quill.exe must match the product build byte for byte, and the tree must hold exactly 16 files
  // and 2 folders.
  ASSERT_EQ(ExtractArchive(ProgramFolder() + "..\\payload\\sample.zip", scratch.path()), 1);
  std::string tree = ListTree(scratch.path());
  EXPECT_NE(tree.find("quillsuite\\quill.exe\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("quillsuite\\Uninst.exe\n"), std::string::npos) << tree;
  EXPECT_EQ(ReadFileBytes(scratch / "quillsuite\\quill.exe"), ReadFileBytes(ProgramFolder() + "..\\product\\quill.exe"));
  int files = 0, folders = 0;
  // A listed name that ends in a backslash is a folder; every other name is a file.
  for (std::size_t at = 0, end; (end = tree.find('\n', at)) != std::string::npos; at = end + 1) {
    (tree[end - 1] == '\\' ? folders : files)++;
  }
  EXPECT_EQ(files, 16);
  EXPECT_EQ(folders, 2);
}

}  // namespace

// The embedded payload: its stored header, and the archive written out byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "app/payload.h"
#include "tests/support/test_files.h"

namespace {

// Reads the 32-bit field at a byte offset of the embedded payload; memcpy avoids an unaligned read
// and takes the bytes in host order.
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
  // A longer file at the target checks that the write truncates: any of the old 20 MB left past
  // the archive would make the comparison below fail.
  ASSERT_TRUE(WriteFileBytes(target, std::string(20'000'000, 'x')));  // an older, longer file
  EXPECT_TRUE(WritePayloadArchive(target).valid());
  EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(ProgramFolder() + "..\\payload\\fixture.zip"));
}

TEST(Payload, ReportsAFileThatCannotBeWritten) {
  ScratchFolder scratch("payload");
  EXPECT_FALSE(WritePayloadArchive("").valid());
  EXPECT_FALSE(WritePayloadArchive(scratch / "missing\\quill.zip").valid());
  // Neither call leaves a folder or a partial file behind.
  EXPECT_EQ(ListTree(scratch.path()), "");
}

}  // namespace

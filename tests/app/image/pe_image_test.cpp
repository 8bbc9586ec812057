// The check of the program's own file and the uninstaller's derivation on small PE files
// made here: unsigned, signed, carrying an uninstaller's table, cut short, or with a bad
// certificate entry, in both header forms (PE32 and PE32+).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "app/image/integrity.h"
#include "app/image/pe_layout.h"
#include "app/image/uninstaller_image.h"

namespace {

// The file's plan: headers to 0x200, ".text" 0x200..0x400, ".payload" 0x400..0x800,
// ".rdata" 0x800..0xA00, then the trailer.
constexpr std::size_t kPe = 0x80;
// The optional header follows the 4-byte signature and the 20-byte file header.
constexpr std::size_t kOptional = kPe + 24;
// CheckSum lies 64 bytes into the optional header in both PE32 and PE32+.
constexpr std::size_t kChecksumField = kOptional + 64;
constexpr std::size_t kCodeAt = 0x200;
constexpr std::size_t kPayloadAt = 0x400;
constexpr std::size_t kPayloadSize = 0x400;
constexpr std::size_t kDataAt = 0x800;
constexpr std::size_t kSectionsEnd = 0xA00;

// Writes the value little-endian, lowest byte first.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Reads four bytes in the machine's order, which inverts Put32 on a little-endian machine.
std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

struct MiniPe {
  bool plus;             // PE32+ (64-bit) headers, else PE32
  std::string bytes;
  // The data directories start 96 bytes (PE32) or 112 bytes (PE32+) into the optional header. The
  // certificate table is entry 4 at 8 bytes each: for PE32 that is 0x98 + 96 + 32 = 0x118.
  std::size_t CertificateEntry() const { return kOptional + (plus ? 112 : 96) + 4 * 8; }
  // The section table follows the 224- or 240-byte optional header. For PE32 that is 0x178, and
  // three 40-byte headers end at 0x1F0, inside the 0x200 of headers.
  std::size_t SectionTable() const { return kOptional + (plus ? 240 : 224); }
  ByteView View() const { return ByteView{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}; }
};

// The header fields are written at offsets 8 (virtual size), 12 (virtual address), 16 (raw size)
// and 20 (raw offset). The fill pattern depends on both the offset and the index, so moved or
// altered section bytes show up in comparisons.
void AddSection(MiniPe& pe, int index, const char* name, std::size_t at, std::size_t size) {
  std::size_t header = pe.SectionTable() + index * 40;
  std::memcpy(&pe.bytes[header], name, std::strlen(name));
  Put32(pe.bytes, header + 8, static_cast<std::uint32_t>(size));              // virtual size
  Put32(pe.bytes, header + 12, static_cast<std::uint32_t>(0x1000 * (index + 1)));  // virtual address
  Put32(pe.bytes, header + 16, static_cast<std::uint32_t>(size));
  Put32(pe.bytes, header + 20, static_cast<std::uint32_t>(at));
  for (std::size_t i = at; i < at + size; ++i) pe.bytes[i] = static_cast<char>(i * 7 + index);
}

// The CRC-32 the build stores, computed here from the plan's own offsets.
std::uint32_t PlannedSum(const MiniPe& pe, std::size_t end, std::size_t trailer) {
  // The sum skips three spans: the 4-byte CheckSum field, the 8-byte certificate entry, and the 4
  // bytes at trailer + 4 where the sum itself is kept. Bytes past `end`, which a later Sign
  // appends, are outside it.
  const std::uint8_t* data = pe.View().data;
  std::size_t entry = pe.CertificateEntry();
  uLong crc = crc32(0, data, kChecksumField);
  crc = crc32(crc, data + kChecksumField + 4, static_cast<uInt>(entry - kChecksumField - 4));
  crc = crc32(crc, data + entry + 8, static_cast<uInt>(trailer + 4 - entry - 8));
  return static_cast<std::uint32_t>(crc32(crc, data + trailer + 8, static_cast<uInt>(end - trailer - 8)));
}

// Appends `carried` and a trailer holding the file's sum, as cmake/stamp_crc.py does.
void Stamp(MiniPe& pe, const std::string& carried = std::string()) {
  pe.bytes += carried;
  // The trailer starts right after the carried bytes, and its first field is their size.
  std::size_t trailer = pe.bytes.size();
  // The sum is written as zero here and filled in below; the zero is outside the summed span
  // either way.
  pe.bytes += TrailerBytes(static_cast<std::uint32_t>(carried.size()), 0);
  Put32(pe.bytes, trailer + 4, PlannedSum(pe, pe.bytes.size(), trailer));
}

MiniPe MakePe(bool plus, const std::string& carried = std::string()) {
  // The file starts zero-filled up to the end of the last section, so every field not set below is
  // 0.
  MiniPe pe{plus, std::string(kSectionsEnd, '\0')};
  pe.bytes[0] = 'M';
  pe.bytes[1] = 'Z';
  // Offset 0x3C holds the offset of the PE signature.
  pe.bytes[0x3C] = static_cast<char>(kPe);
  std::memcpy(&pe.bytes[kPe], "PE\0\0", 4);
  // These are NumberOfSections (file header offset 2) and, below, SizeOfOptionalHeader (offset
  // 16).
  pe.bytes[kPe + 6] = 3;                                 // sections
  pe.bytes[kPe + 20] = static_cast<char>(plus ? 240 : 224);  // optional header size
  // The magic value 0x10B marks PE32 and 0x20B marks PE32+.
  Put32(pe.bytes, kOptional, plus ? 0x20B : 0x10B);
  // NumberOfRvaAndSizes is set to 16 so that the certificate entry, index 4, lies inside the
  // directory.
  Put32(pe.bytes, kOptional + (plus ? 108 : 92), 16);    // directory entries
  AddSection(pe, 0, ".text", kCodeAt, 0x200);
  AddSection(pe, 1, ".payload", kPayloadAt, kPayloadSize);
  AddSection(pe, 2, ".rdata", kDataAt, 0x200);
  Stamp(pe, carried);
  return pe;
}

// What a signing tool does: appends a certificate table, names it, rewrites the CheckSum.
void Sign(MiniPe& pe, std::size_t size = 24) {
  // The table is placed at the current end of the file, after the trailer. Both the entry and the
  // CheckSum are outside PlannedSum, so a signed file still checks intact.
  Put32(pe.bytes, pe.CertificateEntry(), static_cast<std::uint32_t>(pe.bytes.size()));
  Put32(pe.bytes, pe.CertificateEntry() + 4, static_cast<std::uint32_t>(size));
  for (std::size_t i = 0; i < size; ++i) pe.bytes += static_cast<char>(0xC0 + i);
  Put32(pe.bytes, kChecksumField, 0x00012345);
}

// The certificate entry holds the file's size before signing, and is read here as that size.
std::size_t SignedSize(const MiniPe& pe) { return Get32(pe.bytes, pe.CertificateEntry()); }

TEST(Integrity, CoversTheFileAsASignatureHashesIt) {
  using Change = std::function<void(MiniPe&)>;
  struct Case {
    const char* what;
    Change change;
    bool intact;
  };
  const Case cases[] = {
      {"unsigned", [](MiniPe&) {}, true},
      {"signed", [](MiniPe& pe) { Sign(pe); }, true},
      {"signed, then its table changed", [](MiniPe& pe) { Sign(pe); pe.bytes.back() ^= 1; }, true},
      {"signed again by another tool: a larger table, another CheckSum",
       [](MiniPe& pe) { Sign(pe, 4096); Put32(pe.bytes, kChecksumField, 7); }, true},
      {"a code byte", [](MiniPe& pe) { pe.bytes[kCodeAt + 5] ^= 1; }, false},
      {"signed, then a payload byte", [](MiniPe& pe) { Sign(pe); pe.bytes[kPayloadAt + 9] ^= 0x10; }, false},
      {"a payload byte, then signed", [](MiniPe& pe) { pe.bytes[kPayloadAt + 9] ^= 0x10; Sign(pe); }, false},
      {"signed, then a header byte", [](MiniPe& pe) { Sign(pe); pe.bytes[kPe + 8] ^= 1; }, false},
      {"signed, then the stored sum", [](MiniPe& pe) { Sign(pe); pe.bytes[SignedSize(pe) - 20] ^= 1; }, false},
      {"cut by 10 bytes", [](MiniPe& pe) { pe.bytes.resize(pe.bytes.size() - 10); }, false},
      {"signed, cut into its table", [](MiniPe& pe) { Sign(pe); pe.bytes.resize(pe.bytes.size() - 8); }, false},
      {"signed, then bytes added after its table", [](MiniPe& pe) { Sign(pe); pe.bytes += "appended"; }, false},
      {"an entry naming the payload and all after it",
       [](MiniPe& pe) {
         // This entry would leave the payload and everything after it outside the checked bytes,
         // so the check must refuse it.
         Put32(pe.bytes, pe.CertificateEntry(), kPayloadAt);
         Put32(pe.bytes, pe.CertificateEntry() + 4, static_cast<std::uint32_t>(pe.bytes.size() - kPayloadAt));
       },
       false},
      {"signed, the entry's size one short of the end",
       [](MiniPe& pe) { Sign(pe); Put32(pe.bytes, pe.CertificateEntry() + 4, 23); }, false},
      {"an entry with an offset and no size",
       [](MiniPe& pe) { Put32(pe.bytes, pe.CertificateEntry(), static_cast<std::uint32_t>(pe.bytes.size())); }, false},
      {"a carried size reaching into the sections",
       [](MiniPe& pe) { Put32(pe.bytes, pe.bytes.size() - 24, 0x208); }, false},
      {"the trailer's text", [](MiniPe& pe) { pe.bytes[pe.bytes.size() - 3] ^= 1; }, false},
      {"not a PE file", [](MiniPe& pe) { pe.bytes[kPe] = 'X'; }, false},
      {"a section past the end", [](MiniPe& pe) { pe.bytes.resize(kDataAt + 0x100); }, false},
  };
  // Every case runs on both header forms, since the certificate entry and section table lie at
  // different offsets in each.
  for (bool plus : {false, true}) {
    for (const Case& c : cases) {
      // A fresh file per case keeps each change from leaking into the next case.
      MiniPe pe = MakePe(plus);
      c.change(pe);
      EXPECT_EQ(CheckImage(pe.View()).intact, c.intact) << c.what << (plus ? ", PE32+" : ", PE32");
    }
  }
}

TEST(Integrity, ReadsAFileOnDiskInPieces) {
  wchar_t folder[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  std::wstring path = std::wstring(folder) + L"quillon-integrity-test.exe";
  MiniPe pe = MakePe(true);
  // The inserted bytes push the trailer past one read piece. The old trailer, now with a stale sum
  // over moved bytes, is cut off and the file restamped.
  pe.bytes.insert(kSectionsEnd, std::string(200000, 'x'));  // more than one piece before the trailer
  pe.bytes.erase(pe.bytes.size() - kTrailerSize);
  Stamp(pe);
  Sign(pe);
  {
    // The scope closes the handle before CheckFile opens the file.
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), pe.bytes.data(), static_cast<DWORD>(pe.bytes.size()), &written, nullptr));
  }
  EXPECT_TRUE(CheckFile(path).intact);
  DeleteFileW(path.c_str());
  // A missing file is reported as not intact, with a nonzero system error.
  IntegrityResult missing = CheckFile(L"D:\\no such folder\\a.exe");
  EXPECT_FALSE(missing.intact);
  EXPECT_NE(missing.error, 0u);
}

TEST(PeChecksum, SumsWordsWithEndAroundCarryAndTheLength) {
  // Words 0xFFFF + 0x0002 carry round to 0x0002; the field counts 0; the odd last byte is a
  // word of its own; then the length, 9.
  const std::string image("\xFF\xFF\x02\x00\xAA\xBB\xCC\xDD\x01", 9);
  // The second argument is the offset of the CheckSum field, whose four bytes count as zero.
  EXPECT_EQ(PeChecksum(image, 4), 3u + 9u);
}

TEST(UninstallerDerivation, DropsThePayloadAndWhatSigningAdds) {
  const std::string table(40, '\x5A');
  for (bool plus : {false, true}) {
    MiniPe unsigned_pe = MakePe(plus);
    // The unsigned installer's derivation is the reference that the signed one must match.
    std::optional<std::string> derived = ImageWithoutSection(unsigned_pe.View(), kPayloadSection);
    ASSERT_TRUE(derived);
    // The table is carried before the trailer, whose size field records its 40 bytes, and then the
    // whole file is signed.
    MiniPe carrying = MakePe(plus, table);
    Sign(carrying);
    ASSERT_TRUE(CheckImage(carrying.View()).intact);
    // What the packager signed is what the install derives from the signed installer.
    EXPECT_EQ(ImageWithoutSection(carrying.View(), kPayloadSection), derived);
    // The derived file holds the sections without the payload, plus one trailer; it has no carried
    // table and no certificate.
    EXPECT_EQ(derived->size(), kSectionsEnd - kPayloadSize + kTrailerSize);
    std::size_t data_header = unsigned_pe.SectionTable() + 2 * 40;
    // The raw offset of .rdata drops by the payload's size: 0x800 − 0x400 = 0x400.
    EXPECT_EQ(Get32(*derived, data_header + 20), kDataAt - kPayloadSize) << ".rdata moves up";
    EXPECT_EQ(derived->substr(kPayloadAt, 0x200), unsigned_pe.bytes.substr(kDataAt, 0x200));
    ByteView view{reinterpret_cast<const std::uint8_t*>(derived->data()), derived->size()};
    EXPECT_TRUE(CheckImage(view).intact);
    // Deriving again from a file that already lacks the payload section must return the same
    // bytes.
    EXPECT_EQ(ImageWithoutSection(view, kPayloadSection), derived) << "deriving again changes nothing";

    // CarriedTable returns the bytes stored before the trailer, and an empty string when none were
    // carried.
    EXPECT_EQ(CarriedTable(ReadFromMemory(carrying.View()), carrying.bytes.size()), table);
    EXPECT_EQ(CarriedTable(ReadFromMemory(unsigned_pe.View()), unsigned_pe.bytes.size()), std::string());
    std::string signed_copy = *derived;
    // Attaching appends the table at the end, points the certificate entry at it and rewrites the
    // CheckSum, as Sign does in this file.
    ASSERT_TRUE(AttachCertificateTable(signed_copy, table));
    EXPECT_EQ(signed_copy.substr(derived->size()), table);
    // The copy is wrapped in a MiniPe only to reuse its offset helpers for the chosen header form.
    MiniPe expected{plus, signed_copy};
    EXPECT_EQ(Get32(signed_copy, expected.CertificateEntry()), derived->size());
    EXPECT_EQ(Get32(signed_copy, expected.CertificateEntry() + 4), table.size());
    EXPECT_EQ(Get32(signed_copy, kChecksumField), PeChecksum(signed_copy, kChecksumField));
    EXPECT_TRUE(CheckImage(expected.View()).intact) << "the signed uninstaller checks itself";
  }
}

}  // namespace

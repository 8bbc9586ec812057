#pragma once
// The parts of a PE file that the check of the program's own file and the uninstaller's
// derivation read: the CheckSum field, the certificate entry of the data directory and the
// certificate table it names (an Authenticode signature), the section table, and the trailer
// that the build appends after the last section (cmake/stamp_crc.py). Files are read through
// a ReadAt in small pieces, so memory use does not grow with the file.
//
// A file, front to back:   headers | sections | [carried table] trailer | [certificate table]
// The trailer (24 bytes) holds the size of the table carried before it (the uninstaller's own
// signature, or 0), the file's CRC-32 and the text "QuillonSetupEnd\0". A signature appends
// the certificate table after it, sets the certificate entry and rewrites the CheckSum field;
// it changes nothing else.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "draw/text.h"

// Reads `size` bytes at `offset` into `out`; false when not all of them can be read.
using ReadAt = std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t size)>;

// Reads from bytes in memory, which must outlive the reader.
ReadAt ReadFromMemory(ByteView bytes);

// Reads from an open file at any offset (the file pointer is not used). A failure that is
// not the end of the file leaves its Windows error in `*error`.
ReadAt ReadFromFile(HANDLE file, DWORD* error);

struct PeSection {
  std::size_t header = 0;  // offset of its header in the file
  char name[8] = {};
  std::uint32_t raw_at = 0;
  std::uint32_t raw_size = 0;
};

struct PeLayout {
  std::uint64_t file_size = 0;
  std::size_t pe = 0;              // offset of "PE\0\0"
  std::size_t checksum_field = 0;  // 4 bytes
  std::optional<std::size_t> certificate_entry;  // 8 bytes; absent when the directory stops before it
  std::uint32_t certificate_at = 0;
  std::uint32_t certificate_size = 0;
  std::vector<PeSection> sections;
  std::uint64_t sections_end = 0;  // past the headers and every section's bytes
};

constexpr std::size_t kTrailerSize = 24;
constexpr std::size_t kTrailerCrcOffset = 4;             // in the trailer
constexpr std::uint32_t kMaxCarriedTable = 1u << 20;     // a signature with its chain is a few KiB

struct Trailer {
  std::uint64_t at = 0;       // offset in the file
  std::uint32_t carried = 0;  // bytes of the table carried just before it
  std::uint32_t crc = 0;
};

// The layout of a PE file of `file_size` bytes; nothing when it is not one, or its headers
// are cut short or name more sections than Windows loads.
std::optional<PeLayout> ReadPeLayout(const ReadAt& read, std::uint64_t file_size);

// Where the file's own bytes end: where its certificate table starts, or at its end when it
// has none. Nothing when the certificate entry names anything but a table of at least 8
// bytes, 8-aligned, after every section and running exactly to the end of the file: an entry
// that named part of the program would take those bytes out of the check.
std::optional<std::uint64_t> SignedEnd(const PeLayout& layout);

// The trailer that ends at `end`, when there is one there and its carried table lies after
// every section.
std::optional<Trailer> ReadTrailer(const ReadAt& read, const PeLayout& layout, std::uint64_t end);

// The 24 bytes of a trailer.
std::string TrailerBytes(std::uint32_t carried, std::uint32_t crc);

// The PE checksum of `image` as Windows' CheckSumMappedFile computes it: 16-bit words
// summed with end-around carry, the field at `field` counted as 0, plus the file's length.
std::uint32_t PeChecksum(const std::string& image, std::size_t field);

std::uint32_t ReadLe32(const std::string& bytes, std::size_t at);
void WriteLe32(std::string& bytes, std::size_t at, std::uint32_t value);

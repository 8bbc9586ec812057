#pragma once
// The uninstaller's file: the installer's own exe with its payload section emptied. The
// payload sits in a PE section of its own (".payload"); the copy keeps that section's header
// and its place in memory but gives it no bytes in the file, so the loader maps it as zeros,
// and the sections after it move up. The copy is the same program, a few hundred KiB instead
// of the whole product, and it knows itself by the payload it does not carry
// (PayloadCarried, app/image/payload.h).
//
// A signed installer carries the uninstaller's own certificate table before its trailer
// (app/image/pe_layout.h): the packager derives the same copy, signs it and puts the table
// there (scripts/package --sign). The derivation drops that table, the installer's own
// signature and its CheckSum, so what is derived does not depend on either; the install then
// appends the carried table to the copy, which verifies as signed.
#include <optional>
#include <string>

#include "app/image/pe_layout.h"
#include "draw/text.h"

constexpr char kPayloadSection[] = ".payload";

// The bytes of the PE file read through `read` (`size` bytes) with the section `name` emptied
// as above, without the carried table, the certificate table and the certificate entry, the
// CheckSum field 0, padded to 8 bytes and ended by a trailer with its CRC-32 stored again
// (app/image/integrity.h), so that the copy checks itself like the installer does. Only the
// bytes kept are read, in place. Nothing when the file is not a PE file, has no such section,
// its sections overlap, or its certificate entry or trailer is bad. A section already empty
// gives the same bytes.
std::optional<std::string> ImageWithoutSection(const ReadAt& read, std::uint64_t size, const char* name);
std::optional<std::string> ImageWithoutSection(ByteView exe, const char* name);

// The table carried before the trailer of the file read through `read`: empty when it
// carries none; nothing when it cannot be read.
std::optional<std::string> CarriedTable(const ReadAt& read, std::uint64_t size);

// Appends the certificate table `table` to `image` (as ImageWithoutSection gives it), names
// it in the certificate entry and sets the CheckSum field, as the signing tool did for the
// same bytes. False, with `image` unchanged, when the image has no certificate entry.
bool AttachCertificateTable(std::string& image, const std::string& table);

// The program's own file without its payload and with the table it carries attached;
// nothing when it cannot be read or cut.
std::optional<std::string> UninstallerImage();

#pragma once
// The uninstaller's file: the installer's own exe with its payload section emptied. The
// payload sits in a PE section of its own (".payload"); the copy keeps that section's header
// and its place in memory but gives it no bytes in the file, so the loader maps it as zeros,
// and the sections after it move up. The copy is the same program, a few hundred KiB instead
// of the whole product, and it knows itself by the payload it does not carry
// (PayloadCarried, app/image/payload.h).
#include <optional>
#include <string>

#include "draw/text.h"

constexpr char kPayloadSection[] = ".payload";

// The bytes of the PE file `exe` with the section `name` emptied as above and its CRC-32
// stored again (app/image/integrity.h), so that the copy checks itself like the installer does. A
// certificate table is left out: a signature does not hold for the copy. Nothing when `exe`
// is not a PE file, has no such section, or its sections overlap. A section already empty
// gives the same bytes.
std::optional<std::string> ImageWithoutSection(ByteView exe, const char* name);

// The program's own file without its payload; nothing when it cannot be read or cut.
std::optional<std::string> UninstallerImage();

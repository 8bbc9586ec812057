#!/usr/bin/env python3
"""Stores the installer's CRC-32 in its own file: stamp_crc.py EXE [--carry SIGNED_UNINSTALLER]

The build appends a 24-byte trailer after the last section, where the loader reads nothing:
the size of a table carried before it (4 bytes), the CRC-32 (4 bytes) and "QuillonSetupEnd\\0".
The sum covers the file the way an Authenticode signature hashes it: every byte except the PE
CheckSum field, the certificate entry of the data directory and the certificate table, and
except the four bytes where it is stored. So a signature added later changes nothing the sum
covers, and the signed installer still checks itself; a download cut short loses the trailer
or the table, and the check finds it. The file is padded to 8 bytes before the trailer, so a
signing tool adds no padding of its own.

--carry takes the certificate table of SIGNED_UNINSTALLER (the uninstaller derived from this
exe by cmake/uninstaller_image.py and signed) and carries it before the trailer; the install
appends it to the uninstaller it writes. The same exe always gets the same bytes, so the build
stays reproducible; stamping twice changes nothing. A signed exe is refused: stamp first, then
sign.
"""
import struct
import sys
import zlib

TRAILER_TEXT = b"QuillonSetupEnd\0"
TRAILER_SIZE = 24
MAX_CARRIED = 1 << 20
MAX_SECTIONS = 96


class NotUsable(Exception):
    pass


class Layout:
    """The offsets app/image/pe_layout.h reads, with the same checks."""

    def __init__(self, data):
        if data[:2] != b"MZ" or len(data) < 0x40:
            raise NotUsable("not a PE file")
        self.pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[self.pe:self.pe + 4] != b"PE\0\0":
            raise NotUsable("not a PE file")
        count, = struct.unpack_from("<H", data, self.pe + 6)
        optional_size, = struct.unpack_from("<H", data, self.pe + 20)
        optional = self.pe + 24
        if count > MAX_SECTIONS or optional_size < 68 or optional + optional_size > len(data):
            raise NotUsable("bad PE headers")
        self.checksum_field = optional + 64
        self.certificate_entry = None
        self.certificate = (0, 0)
        at = 112 if struct.unpack_from("<H", data, optional)[0] == 0x20B else 96
        if optional_size >= at + 5 * 8 and struct.unpack_from("<I", data, optional + at - 4)[0] > 4:
            self.certificate_entry = optional + at + 4 * 8
            self.certificate = struct.unpack_from("<II", data, self.certificate_entry)
        table = optional + optional_size
        if table + 40 * count > len(data):
            raise NotUsable("bad PE headers")
        self.sections = []
        self.sections_end = table + 40 * count
        for header in range(table, table + 40 * count, 40):
            raw_size, raw_at = struct.unpack_from("<II", data, header + 16)
            self.sections.append((data[header:header + 8].rstrip(b"\0"), header, raw_at, raw_size))
            if raw_size:
                self.sections_end = max(self.sections_end, raw_at + raw_size)
        if self.sections_end > len(data):
            raise NotUsable("cut into its sections")
        self.size = len(data)

    def signed_end(self):
        at, size = self.certificate
        if at == 0 and size == 0:
            return self.size
        if at == 0 or size < 8 or at % 8 or at < self.sections_end or at + size != self.size:
            raise NotUsable("bad certificate entry")
        return at

    def trailer(self, data, end):
        """(offset, carried size, stored CRC) of the trailer ending at `end`, or None."""
        at = end - TRAILER_SIZE
        if at < self.sections_end or data[at + 8:end] != TRAILER_TEXT:
            return None
        carried, crc = struct.unpack_from("<II", data, at)
        if carried % 8 or carried > MAX_CARRIED or at - self.sections_end < carried:
            return None
        return at, carried, crc


def file_sum(data, layout, end, trailer_at):
    holes = [(layout.checksum_field, 4), (trailer_at + 4, 4)]
    if layout.certificate_entry is not None:
        holes.append((layout.certificate_entry, 8))
    crc, at = 0, 0
    for hole, size in sorted(holes):
        crc = zlib.crc32(data[at:hole], crc)
        at = hole + size
    return zlib.crc32(data[at:end], crc) & 0xFFFFFFFF


def stamped(data, carried=b""):
    """`data` (unsigned) with its old trailer and carried table replaced by `carried` and a
    new trailer, padded to 8 and stamped."""
    layout = Layout(data)
    if layout.certificate != (0, 0):
        raise NotUsable("the exe is signed already: stamp it first, then sign")
    if len(carried) % 8 or len(carried) > MAX_CARRIED:
        raise NotUsable("a carried table of %d bytes" % len(carried))
    old = layout.trailer(data, len(data))
    body = bytearray(data[:old[0] - old[1]] if old else data)
    body += b"\0" * (-len(body) % 8)
    body += carried
    trailer_at = len(body)
    body += struct.pack("<II", len(carried), 0) + TRAILER_TEXT
    layout = Layout(body)
    struct.pack_into("<I", body, trailer_at + 4, file_sum(body, layout, len(body), trailer_at))
    return bytes(body)


def certificate_table(signed):
    """The certificate table at the end of a signed exe."""
    layout = Layout(signed)
    end = layout.signed_end()
    if end == len(signed):
        raise NotUsable("the uninstaller is not signed")
    return signed[end:]


def main():
    args = sys.argv[1:]
    if len(args) not in (1, 3) or (len(args) == 3 and args[1] != "--carry"):
        raise SystemExit("usage: stamp_crc.py EXE [--carry SIGNED_UNINSTALLER]")
    path = args[0]
    try:
        carried = certificate_table(open(args[2], "rb").read()) if len(args) == 3 else b""
        data = stamped(open(path, "rb").read(), carried)
    except NotUsable as refusal:
        raise SystemExit("stamp_crc: %s" % refusal)
    with open(path, "wb") as exe:
        exe.write(data)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Stores the installer's CRC-32 in its own file: stamp_crc.py EXE

The sum covers every byte of the exe except the four bytes of the PE optional header's
CheckSum field, where it is stored (the loader does not check that field for a program).
First a short trailer is appended after the last section, where the loader reads nothing:
a download cut short by a few bytes still starts, and the sum finds it. (A file cut into its
sections is refused by the system's loader before any of its code runs.)
The installer computes the same sum at start to find a damaged or truncated file. The same
exe always gets the same sum, so the build stays reproducible; stamping twice changes
nothing.
"""
import struct
import sys
import zlib

TRAILER = b"QuillonSetupEnd\0"


def checksum_field(data):
    if data[:2] != b"MZ" or len(data) < 0x40:
        raise SystemExit("stamp_crc: not a PE file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit("stamp_crc: not a PE file")
    return pe + 4 + 20 + 64


def crc_without_field(data, field):
    return zlib.crc32(data[field + 4:], zlib.crc32(data[:field])) & 0xFFFFFFFF


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: stamp_crc.py EXE")
    path = sys.argv[1]
    data = bytearray(open(path, "rb").read())
    if not data.endswith(TRAILER):
        data += TRAILER
    field = checksum_field(data)
    struct.pack_into("<I", data, field, crc_without_field(data, field))
    with open(path, "wb") as exe:
        exe.write(data)


if __name__ == "__main__":
    main()

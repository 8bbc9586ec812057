#!/usr/bin/env python3
"""Writes the uninstaller that an install of INSTALLER writes: uninstaller_image.py INSTALLER OUT

The same derivation as app/image/uninstaller_image.cpp, byte for byte: the installer with its
".payload" section given no bytes in the file (the sections after it move up), without the
carried table, the trailer, the certificate table and entry, the CheckSum field 0, padded to 8
and stamped again (cmake/stamp_crc.py). scripts/package --sign signs this file and carries its
certificate table inside the installer, so the uninstaller on the user's disk verifies.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stamp_crc import Layout, NotUsable, stamped  # noqa: E402

PAYLOAD_SECTION = b".payload"


def uninstaller(data):
    layout = Layout(data)
    end = layout.signed_end()
    trailer = layout.trailer(data, end)
    body_end = trailer[0] - trailer[1] if trailer else end
    found = [s for s in layout.sections if s[0] == PAYLOAD_SECTION]
    if not found:
        raise NotUsable("no %s section" % PAYLOAD_SECTION.decode())
    _, header, start, removed = found[0]
    if removed == 0:
        start = body_end
    for _, other, raw_at, raw_size in layout.sections:
        if other != header and raw_size and removed and raw_at < start + removed and raw_at + raw_size > start:
            raise NotUsable("sections overlap the payload")
    if start + removed > body_end:
        raise NotUsable("the payload runs past the file")
    out = bytearray(data[:start] + data[start + removed:body_end])
    if removed:
        for _, other, raw_at, raw_size in layout.sections:
            if other != header and raw_size and raw_at >= start + removed:
                struct.pack_into("<I", out, other + 20, raw_at - removed)
        symbols, = struct.unpack_from("<I", out, layout.pe + 12)
        if symbols >= start + removed:
            struct.pack_into("<I", out, layout.pe + 12, symbols - removed)
        struct.pack_into("<II", out, header + 16, 0, 0)
    struct.pack_into("<I", out, layout.checksum_field, 0)
    if layout.certificate_entry is not None:
        struct.pack_into("<II", out, layout.certificate_entry, 0, 0)
    return stamped(bytes(out))


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: uninstaller_image.py INSTALLER OUT")
    try:
        data = uninstaller(open(sys.argv[1], "rb").read())
    except NotUsable as refusal:
        raise SystemExit("uninstaller_image: %s" % refusal)
    with open(sys.argv[2], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()

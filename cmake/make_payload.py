#!/usr/bin/env python3
"""Writes a product archive for the installer, byte for byte the same on every run.

The archive is a plain ZIP: local headers without extra fields, deflate for files and
stored folder entries, and in the central directory one NTFS time field (tag 0x000A)
per entry. Every time stamp is fixed, and generated files come from a seeded generator.

Layouts:
  sample   the sample product: quill.exe, Uninst.exe, seven libraries, a data file, a
           sub-folder of five signature files and one more library (about 19 MB unpacked)
  fixture  the two programs only, for quick install tests
  corrupt  the fixture with a damaged byte in quill.exe's compressed data
  product  the sample product as a folder to package (--folder, for scripts/bench-peer): the
           sample's files, with a text file in place of Uninst.exe, which every installer
           writes for itself (16 files, about 18 MB)
"""
import argparse
import os
import random
import struct
import zlib

# 2026-01-01 12:00:00, as a DOS time and date and as a Windows FILETIME.
DOS_TIME = (12 << 11) | (0 << 5) | 0
DOS_DATE = ((2026 - 1980) << 9) | (1 << 5) | 1
FIXED_SECONDS = 1767268800
FILETIME = (FIXED_SECONDS + 11644473600) * 10_000_000

VERSION_MADE_BY = 63  # 6.3, MS-DOS host
ATTR_FOLDER = 0x10
ATTR_ARCHIVE = 0x20
ATTR_NORMAL = 0x80


def generated_bytes(seed, size):
    """Library-like data: runs of incompressible bytes between runs drawn from a few symbols."""
    rng = random.Random(seed)
    symbols = bytes(rng.sample(range(256), 8))
    narrow = bytes(symbols[b % len(symbols)] for b in range(256))
    out = bytearray()
    while len(out) < size:
        run = rng.randbytes(min(65536, size - len(out)))
        out += run if rng.random() < 0.06 else run.translate(narrow)
    return bytes(out)


def sample_entries(quill, uninst):
    folder = "quillsuite/"
    libs = ["QuillCore.dll", "QuillRender.dll", "QuillNet.dll", "QuillMedia.dll",
            "QuillText.dll", "QuillStore.dll", "QuillCrypt.dll"]
    entries = [(folder, None, ATTR_FOLDER), (folder + "quill.exe", quill, ATTR_ARCHIVE)]
    for i, name in enumerate(libs):
        entries.append((folder + name, generated_bytes(100 + i, 2_260_000 + 37_111 * i), ATTR_ARCHIVE))
    entries.append((folder + "quill.dat", generated_bytes(200, 4_096), ATTR_NORMAL))
    entries.append((folder + "Uninst.exe", uninst, ATTR_ARCHIVE))
    entries.append((folder + "signatures/", None, ATTR_FOLDER))
    for i in range(5):
        entries.append((f"{folder}signatures/sig{i + 1}.dat", generated_bytes(300 + i, 48_000 + 1_000 * i), ATTR_ARCHIVE))
    entries.append((folder + "QuillUpdate.dll", generated_bytes(400, 2_050_000), ATTR_ARCHIVE))
    return entries


def readme_text(seed, size):
    """Prose-like text from a seeded generator: the kind of file that deflate packs well."""
    rng = random.Random(seed)
    words = ["quillon", "install", "folder", "product", "version", "the", "a", "of", "and", "to", "file",
             "library", "update", "signature", "data", "setup", "uninstall", "program", "window", "page"]
    lines = []
    while sum(len(line) + 2 for line in lines) < size:
        lines.append(" ".join(rng.choice(words) for _ in range(rng.randint(6, 14))).capitalize() + ".")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")[:size]


def product_entries(quill):
    entries = [entry for entry in sample_entries(quill, b"") if not entry[0].endswith("/Uninst.exe")]
    return entries + [("quillsuite/readme.txt", readme_text(500, 65_536), ATTR_ARCHIVE)]


def write_folder(entries, folder):
    """The entries' files under `folder`, "quillsuite/" left out, every time the fixed one, so
    that the folder packs into the same archive every time it is written."""
    paths = []
    for name, data, _ in entries:
        path = os.path.join(folder, *name.split("/")[1:])
        paths.append(path)
        if data is None:
            os.makedirs(path, exist_ok=True)
        else:
            with open(path, "wb") as f:
                f.write(data)
    for path in reversed(paths):  # a folder's time after its files are written
        os.utime(path, (FIXED_SECONDS, FIXED_SECONDS))


def fixture_entries(quill, uninst):
    return [("quillsuite/", None, ATTR_FOLDER),
            ("quillsuite/quill.exe", quill, ATTR_ARCHIVE),
            ("quillsuite/Uninst.exe", uninst, ATTR_ARCHIVE)]


def ntfs_extra():
    times = struct.pack("<QQQ", FILETIME, FILETIME, FILETIME)
    body = struct.pack("<I", 0) + struct.pack("<HH", 1, len(times)) + times
    return struct.pack("<HH", 0x000A, len(body)) + body


def deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15, 8)
    return c.compress(data) + c.flush()


def name_key(name):
    """The name as Windows matches it: one separator, no empty or "." steps, trailing dots
    and blanks trimmed, one case."""
    steps = (step.rstrip(". ") for step in name.replace("\\", "/").split("/"))
    return "/".join(step.upper() for step in steps if step)


def refuse_duplicates(entries):
    """Two names that Windows takes for one file: the installer refuses such an archive."""
    seen = {}
    for name, _, _ in entries:
        key = name_key(name)
        if key in seen:
            raise SystemExit(f"error: entry names {seen[key]!r} and {name!r} name the same file on Windows")
        seen[key] = name


def zip_bytes(entries, damage=None):
    refuse_duplicates(entries)
    out = bytearray()
    central = bytearray()
    for name, data, attr in entries:
        raw_name = name.encode("ascii")
        folder = data is None
        data = b"" if folder else data
        packed = data if folder else deflate(data)
        if damage == name:
            packed = bytearray(packed)
            packed[len(packed) // 2] ^= 0x55
            packed = bytes(packed)
        method = 0 if folder else 8
        needed = 10 if folder else 20
        crc = zlib.crc32(data)
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, needed, 0, method, DOS_TIME, DOS_DATE,
                           crc, len(packed), len(data), len(raw_name), 0)
        out += raw_name + packed
        extra = ntfs_extra()
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, VERSION_MADE_BY, needed, 0, method,
                               DOS_TIME, DOS_DATE, crc, len(packed), len(data), len(raw_name),
                               len(extra), 0, 0, 0, attr, offset)
        central += raw_name + extra
    directory_offset = len(out)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries),
                       len(central), directory_offset, 0)
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    target = parser.add_mutually_exclusive_group(required=True)
    target.add_argument("--out", help="the archive to write")
    target.add_argument("--folder", help="the folder to write the product layout into")
    parser.add_argument("--layout", choices=["sample", "fixture", "corrupt", "product"], default="sample")
    parser.add_argument("--quill", required=True, help="the product's program")
    parser.add_argument("--uninst", help="the uninstaller (every layout but product)")
    args = parser.parse_args()
    if (args.layout == "product") != bool(args.folder):
        parser.error("the product layout is written with --folder, and only it")
    if args.layout != "product" and not args.uninst:
        parser.error("--uninst is needed for the %s layout" % args.layout)
    quill = open(args.quill, "rb").read()
    if args.layout == "product":
        write_folder(product_entries(quill), args.folder)
        return
    uninst = open(args.uninst, "rb").read()
    if args.layout == "sample":
        archive = zip_bytes(sample_entries(quill, uninst))
    else:
        damage = "quillsuite/quill.exe" if args.layout == "corrupt" else None
        archive = zip_bytes(fixture_entries(quill, uninst), damage)
    with open(args.out, "wb") as f:
        f.write(archive)


if __name__ == "__main__":
    main()

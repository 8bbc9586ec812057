#!/usr/bin/env python3
"""Checks a product folder and writes it as the installer's payload ZIP.

    package_folder.py PRODUCT_FOLDER OUT.zip

The folder's contents become "quillsuite/" in the archive. The archive is deterministic:
every folder entry first, then every file, each group sorted by its GBK name (so each
folder comes before what it holds), times taken from the files, the same bytes from the
same folder. Its format is the one the installer reads: local headers without extra
fields, deflated files, stored folders, GBK names, and in the central directory one NTFS
time field per entry.

Before anything is written, the folder is refused (exit 1, naming the file) when it holds
what the installer would refuse: a device name (CON, AUX, NUL, COM1 ...), a name that is
not GBK or that Windows cannot hold, a name too long, a link that points outside the
folder, something that is neither file nor folder, two names that differ only in case, a
file at its top that the install writes itself (Uninst.exe, uninst.dat), or no quill.exe
at its top. Names at the top are compared as Windows compares them: QUILL.EXE is quill.exe.
"""
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from concurrent.futures import ThreadPoolExecutor

TOP = "quillsuite/"
# The longest entry name ("quillsuite\..."), in UTF-16 units: with it, a folder of up to 58
# characters still gives every file a name shorter than MAX_PATH.
MAX_NAME = 200
DEVICE = re.compile(r"^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9]|CONIN\$|CONOUT\$)$", re.IGNORECASE)
FORBIDDEN = set('<>:"|?*\\') | {chr(c) for c in range(32)}
VERSION_MADE_BY = 63  # 6.3, MS-DOS host
ATTR_FOLDER = 0x10
ATTR_ARCHIVE = 0x20
FILETIME_EPOCH = 11644473600  # seconds from 1601 to 1970


# Files the install writes into quillsuite\ itself, after the product's files: a product's
# own file of such a name would be overwritten without a word.
WRITTEN_BY_INSTALL = {
    "uninst.exe": "the install writes its own uninstaller (Uninst.exe) there",
    "uninst.dat": "the install writes its uninstall record (uninst.dat) there",
}
PROGRAM = "quill.exe"


class Refused(Exception):
    pass


def step_problem(step):
    """Why one step of a name cannot be installed, or None."""
    if any(c in FORBIDDEN for c in step):
        return "holds a character Windows does not allow in a name"
    if step.endswith((".", " ")):
        return "ends with a dot or a blank, which Windows drops"
    if DEVICE.match(step.split(".")[0].rstrip(" .")):
        return "is a device name"
    try:
        step.encode("gbk")
    except UnicodeEncodeError:
        return "is not GBK"
    return None


def check_name(relative, shown):
    for step in relative.split("/"):
        problem = step_problem(step)
        if problem:
            raise Refused("%s: the name %s" % (shown, problem))
    if len((TOP + relative).encode("utf-16-le")) // 2 > MAX_NAME:
        raise Refused("%s: the name is too long (more than %d characters with %s)" % (shown, MAX_NAME, TOP))


def inside(path, root):
    return path == root or path.startswith(root + os.sep)


def walk(folder):
    """(folders, files): relative names with "/" and the real path of each file."""
    root = os.path.realpath(folder)
    folders, files = [], []
    seen_lower = {}
    pending = [("", folder)]
    visited = {root}
    while pending:
        relative, path = pending.pop()
        for name in sorted(os.listdir(path)):
            entry = os.path.join(path, name)
            rel = relative + name
            shown = os.path.join(folder, rel)
            check_name(rel, shown)
            lower = rel.lower()
            if lower in seen_lower:
                raise Refused("%s: the name differs from %s only in case" % (shown, seen_lower[lower]))
            seen_lower[lower] = shown
            real = os.path.realpath(entry)
            if os.path.islink(entry) and not inside(real, root):
                raise Refused("%s: a link that points outside the folder (to %s)" % (shown, real))
            mode = os.stat(entry).st_mode if os.path.exists(entry) else None
            if mode is None:
                raise Refused("%s: a link that points nowhere" % shown)
            if stat.S_ISDIR(mode):
                if real in visited or inside(root, real):
                    raise Refused("%s: a link that loops back into the folders above it" % shown)
                visited.add(real)
                folders.append((rel + "/", entry))
                pending.append((rel + "/", entry))
            elif stat.S_ISREG(mode):
                if os.stat(entry).st_size >= 0xFFFFFFFF:
                    raise Refused("%s: the file is 4 GB or larger" % shown)
                files.append((rel, entry))
            else:
                raise Refused("%s: neither a file nor a folder" % shown)
    return folders, files


def dos_time(seconds):
    t = time.gmtime(max(seconds, 315532800))  # not before 1980
    year = min(t.tm_year, 2107)
    return ((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2),
            ((year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday)


def ntfs_extra(seconds):
    filetime = int((seconds + FILETIME_EPOCH) * 10_000_000)
    times = struct.pack("<QQQ", filetime, filetime, filetime)
    body = struct.pack("<I", 0) + struct.pack("<HH", 1, len(times)) + times
    return struct.pack("<HH", 0x000A, len(body)) + body


def zlib_deflate(data, strategy):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15, 9, strategy)
    return packer.compress(data) + packer.flush()


def zopfli_deflate(data):
    """Zopfli's raw deflate stream of `data` (its default 15 iterations)."""
    zopfli = shutil.which("zopfli")
    if not zopfli:
        raise Refused("zopfli is missing (Debian's zopfli package; scripts/setup installs it)")
    with tempfile.NamedTemporaryFile(prefix="package-") as source:
        source.write(data)
        source.flush()
        return subprocess.run([zopfli, "--deflate", "-c", source.name], stdout=subprocess.PIPE, check=True).stdout


def smallest_deflate(data):
    """The shortest of three raw deflate streams of `data`, the first of them on a tie so that
    the same bytes always give the same stream. Zopfli searches far longer than zlib for the
    shortest matches and blocks, and wins on programs; zlib's level 9 is the yardstick; zlib's
    Huffman coding alone, with no matches, wins on data that repeats little but is drawn from
    few byte values (tables, packed resources), where a match costs more than the literals it
    replaces and both other coders still take some."""
    candidates = [zopfli_deflate(data), zlib_deflate(data, zlib.Z_DEFAULT_STRATEGY),
                  zlib_deflate(data, zlib.Z_HUFFMAN_ONLY)]
    return min(candidates, key=len)


def packed_files(entries):
    """The deflated bytes of every file entry (None for a folder), several files at a time:
    Zopfli takes seconds for each megabyte."""
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        return list(pool.map(lambda data: None if data is None else smallest_deflate(data),
                             [data for _, data, _ in entries]))


def zip_bytes(entries):
    """entries: (archive name, data or None for a folder, modification time in seconds)."""
    out, central = bytearray(), bytearray()
    for (name, data, seconds), packed in zip(entries, packed_files(entries)):
        raw_name = name.encode("gbk")
        folder = data is None
        data = b"" if folder else data
        if folder:
            packed = b""
        method, needed = (0, 10) if folder else (8, 20)
        crc = zlib.crc32(data)
        dtime, ddate = dos_time(seconds)
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, needed, 0, method, dtime, ddate, crc, len(packed), len(data),
                           len(raw_name), 0)
        out += raw_name + packed
        extra = ntfs_extra(seconds)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, VERSION_MADE_BY, needed, 0, method, dtime, ddate, crc,
                               len(packed), len(data), len(raw_name), len(extra), 0, 0, 0,
                               ATTR_FOLDER if folder else ATTR_ARCHIVE, offset)
        central += raw_name + extra
    if len(entries) > 0xFFFF or len(out) + len(central) >= 0xFFFFFFFF:
        raise Refused("the archive would be larger than a plain ZIP holds (4 GB, 65535 entries)")
    directory = len(out)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), directory, 0)
    return bytes(out)


def mtime(path):
    return int(os.stat(path).st_mtime)


def check_top(folder):
    """The top of the folder as Windows sees it, without regard to case: the program is
    there, and nothing the install overwrites."""
    names = os.listdir(folder)
    for name in sorted(names):
        why = WRITTEN_BY_INSTALL.get(name.lower())
        if why:
            raise Refused("%s: %s and would overwrite this file; rename or remove it" %
                          (os.path.join(folder, name), why))
    if not any(name.lower() == PROGRAM and os.path.isfile(os.path.join(folder, name)) for name in names):
        raise Refused("%s: the folder has no quill.exe, the program the installer starts" %
                      os.path.join(folder, PROGRAM))


def main():
    if len(sys.argv) != 3:
        print("usage: package_folder.py PRODUCT_FOLDER OUT.zip", file=sys.stderr)
        return 2
    folder, out = sys.argv[1], sys.argv[2]
    try:
        if not os.path.isdir(folder):
            raise Refused("%s: not a folder" % folder)
        check_top(folder)
        folders, files = walk(folder)
    except Refused as refusal:
        print("package: refused: %s" % refusal, file=sys.stderr)
        return 1
    gbk = lambda item: item[0].encode("gbk")
    entries = [(TOP, None, mtime(folder))]
    entries += [(TOP + rel, None, mtime(path)) for rel, path in sorted(folders, key=gbk)]
    entries += [(TOP + rel, open(path, "rb").read(), mtime(path)) for rel, path in sorted(files, key=gbk)]
    try:
        archive = zip_bytes(entries)
    except Refused as refusal:
        print("package: refused: %s" % refusal, file=sys.stderr)
        return 1
    with open(out, "wb") as f:
        f.write(archive)
    return 0


if __name__ == "__main__":
    sys.exit(main())

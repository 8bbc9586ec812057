#!/usr/bin/env python3
"""Writes the file lists of quillon.nsi for a product folder and prints its size in KiB.

    nsis_files.py PRODUCT_FOLDER OUT.nsh

OUT.nsh defines two macros, each taking the folder that stands for "quillsuite":
InstallProductFiles makes every folder and writes every file from PRODUCT_FOLDER, and
RemoveProductFiles deletes those files, then the folders, deepest first (a folder is removed
only when empty). The size printed is what the install writes, rounded up to whole KiB, as
the uninstall entry's EstimatedSize.
"""
import os
import sys


def nsis_string(text):
    """Text inside a double-quoted NSIS string: "$" starts a variable there and is doubled."""
    if '"' in text:
        raise SystemExit("nsis_files: a name with a double quote cannot be packaged: %r" % text)
    return text.replace("$", "$$")


def windows_name(relative):
    return relative.replace("/", "\\")


def product_tree(folder):
    """(folders, files) of the folder: relative names with "/", sorted."""
    folders, files = [], []
    for top, subfolders, names in os.walk(folder):
        relative = os.path.relpath(top, folder)
        prefix = "" if relative == "." else relative + "/"
        folders += [prefix + name for name in subfolders]
        files += [prefix + name for name in names]
    return sorted(folders), sorted(files)


def install_lines(folder, folders, files):
    lines = ['  CreateDirectory "${DEST}\\%s"' % nsis_string(windows_name(name)) for name in folders]
    current = None
    for name in files:
        parent = os.path.dirname(name)
        if parent != current:
            below = "\\" + nsis_string(windows_name(parent)) if parent else ""
            lines.append('  SetOutPath "${DEST}%s"' % below)
            current = parent
        lines.append('  File "%s"' % nsis_string(os.path.abspath(os.path.join(folder, name))))
    return lines


def remove_lines(folders, files):
    lines = ['  Delete "${DEST}\\%s"' % nsis_string(windows_name(name)) for name in files]
    deepest_first = sorted(folders, key=lambda name: (-name.count("/"), name))
    lines += ['  RMDir "${DEST}\\%s"' % nsis_string(windows_name(name)) for name in deepest_first]
    return lines


def main():
    if len(sys.argv) != 3:
        print("usage: nsis_files.py PRODUCT_FOLDER OUT.nsh", file=sys.stderr)
        return 2
    folder, out = sys.argv[1], sys.argv[2]
    folders, files = product_tree(folder)
    text = ["!macro InstallProductFiles DEST"] + install_lines(folder, folders, files) + ["!macroend", ""]
    text += ["!macro RemoveProductFiles DEST"] + remove_lines(folders, files) + ["!macroend", ""]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(text))
    size = sum(os.path.getsize(os.path.join(folder, name)) for name in files)
    print((size + 1023) // 1024)
    return 0


if __name__ == "__main__":
    sys.exit(main())

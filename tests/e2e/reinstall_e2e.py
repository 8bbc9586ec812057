#!/usr/bin/env python3
"""Reinstalling and the uninstall entry, end to end on the real QuillonSetup.exe under Wine:
an install over an earlier one keeps the user's file, leaves the product whole and writes a
journal that lists what both runs installed, so that one uninstall takes both off; the
entry's values as the registry shows them for a folder with a blank, and Wine's uninstaller
starting the quoted uninstaller of that folder, not a program planted beside it.

    reinstall_e2e.py --wine scripts/wine --exe QuillonSetup.exe --build BUILD --payload ZIP
                     --marker-exe ran_marker.exe [STEP...]

ran_marker.exe, when run, writes "<its own path>.ran" holding its command line. Shares the
helpers of installer_e2e.py; runs under scripts/with-display like it.
"""
import os
import shutil
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import installer_e2e as e2e  # noqa: E402
from installer_e2e import check, StepFailed  # noqa: E402

KEY_NAME = "Sorrel"
BLANK_FOLDER = "My Apps"        # below drive D:
USER_FILE = "my notes.txt"      # the user's own file in quillsuite\
MARKER_INI = r"C:\windows\system32\quillmark.ini"
UNINSTALL_QUESTION = "^卸载 Quillon$"  # the title of the uninstaller's question box

STEPS = []


def step(function):
    STEPS.append(function)
    return function


def read_journal(path):
    """The records of a finished journal as tuples of text fields (GBK decoded), checked as
    the installer checks it: the header, every line ended, the end line's count and CRC."""
    data = open(path, "rb").read()
    check(data.startswith(b"QUILLON-JOURNAL\t1\n"), "%s has no journal header" % path)
    check(data.endswith(b"\n"), "%s does not end with a whole line" % path)
    end = data.rfind(b"\nend\t", 0, len(data) - 1) + 1
    check(end > 0, "%s has no end line" % path)
    _, count, crc = data[end:-1].split(b"\t")
    lines = data[:end].split(b"\n")[1:-1]
    check(int(count) == len(lines), "the end line counts %s records, the journal holds %d" % (count, len(lines)))
    check(int(crc, 16) == zlib.crc32(data[:end]), "the end line's CRC does not match")
    return [tuple(field.decode("gbk") for field in line.split(b"\t")) for line in lines]


def run(ctx, arguments, timeout=120):
    """Runs a Windows program to its end; its exit code."""
    process = subprocess.Popen([ctx.args.wine, *arguments], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, 9)
        process.wait()
        raise StepFailed("%s did not end within %d s" % (" ".join(arguments), timeout))


def wait_gone(path, timeout=30):
    """True once `path` is gone: the uninstaller's copy removes Uninst.exe after it ended."""
    deadline = time.time() + timeout
    while time.time() < deadline and os.path.lexists(path):
        time.sleep(0.2)
    return not os.path.lexists(path)


def installed_size(folder):
    """The bytes of the files installed below `folder`, the journal apart."""
    return sum(len(data) for name, data in e2e.installed_tree(folder).items() if name != "quillsuite/uninst.dat")


def page_install(ctx):
    """An install on the page with the default folder D:\\, to its end and exit code 0."""
    stamp = os.path.join(ctx.machine.drive_d, "quillsuite", "quill.started")
    if os.path.exists(stamp):
        os.remove(stamp)  # the stamp of an earlier run would not show this one's start
    installer, _, _ = e2e.start_page(ctx)
    ctx.desktop.click(*e2e.INSTALL_BUTTON)
    check(installer.wait_exit(120) == 0, "the reinstall did not end with 0")
    started = ctx.machine.wait_for_stamp()
    ctx.machine.stop_product()
    check(started, "the reinstalled program did not start")


@step
def reinstall_keeps_user_files(ctx):
    """Install on the page, add a file of the user's in quillsuite\\, install again on the
    page: the user's file is kept, the product is whole, and the journal lists what both runs
    installed (the folder, the key and the marker only the first run made, each file once,
    with its installed size and CRC), not the user's file; one Uninst.exe /S then leaves only
    the user's file and its folder."""
    e2e.install_and_check(ctx)
    product = os.path.join(ctx.machine.drive_d, "quillsuite")
    journal = os.path.join(product, "uninst.dat")
    first = read_journal(journal)
    user_file = os.path.join(product, USER_FILE)
    with open(user_file, "wb") as out:
        out.write("the user's own notes 笔记".encode("gbk"))

    page_install(ctx)
    check(open(user_file, "rb").read() == "the user's own notes 笔记".encode("gbk"), "the user's file changed")
    installed = ctx.machine.installed_files()
    installed.pop("quillsuite/" + USER_FILE)
    e2e.check_payload_installed(installed, ctx.args.payload)
    check(not [name for name in os.listdir(product) if ".quillon-old" in name], "replaced files were left aside")

    second = read_journal(journal)
    keys = [(record[0], record[-1].lower()) for record in second]
    check(len(keys) == len(set(keys)), "a path is listed twice: %s" % second)
    files = {record[3]: (int(record[1]), int(record[2], 16)) for record in second if record[0] == "file"}
    expected = {"D:\\" + name.replace("/", "\\"): (len(data), zlib.crc32(data)) for name, data in installed.items()
                if not name.endswith("quill.started") and name != "quillsuite/uninst.dat"}
    check(files == expected, "the journal lists the files %s, not the installed %s" % (files, expected))
    # Made by the first run only: the second found them there, yet its journal keeps them.
    for record in (("folder", "D:\\quillsuite\\"), ("key", "HKLM", e2e.UNINSTALL_KEY[5:]), ("marker", MARKER_INI)):
        check(record in second, "the journal after the reinstall lacks %s: %s" % (record, second))
    check(sorted(second) == sorted(first), "the two runs' union differs from the first journal: %s / %s" %
          (first, second))

    # One uninstall takes off what either run installed: only the user's file and its folder
    # stay. (The product's start stamp is the sample product's own file, not the install's.)
    os.remove(os.path.join(product, "quill.started"))
    check(run(ctx, [r"D:\quillsuite\Uninst.exe", "/S"]) == 0, "Uninst.exe /S after the reinstall did not end with 0")
    check(wait_gone(os.path.join(product, "Uninst.exe")), "Uninst.exe is still there after its end")
    left = e2e.installed_tree(ctx.machine.drive_d)
    check(set(left) == {"quillsuite/" + USER_FILE}, "the uninstall left %s" % sorted(left))
    check(os.listdir(product) == [USER_FILE], "quillsuite holds %s" % os.listdir(product))
    check(not ctx.machine.uninstall_values(), "the uninstall key is left")
    check(not os.path.exists(ctx.machine.marker), "the marker INI is left")


@step
def entry_values_with_blank(ctx):
    """/S /D=D:\\My Apps: every value of the entry as `reg query` shows it, UninstallString in
    quotes; Wine's uninstaller for the entry runs quillsuite\\Uninst.exe, not a D:\\My.exe
    planted beside the folder (which the unquoted string of earlier versions did run); after a
    reinstall it runs our uninstaller, whose "是" removes the install and D:\\My Apps."""
    drive = ctx.machine.drive_d
    folder = os.path.join(drive, BLANK_FOLDER)
    planted = os.path.join(drive, "My.exe")

    def remove_planted():
        shutil.rmtree(folder, ignore_errors=True)
        for name in ("My.exe", "My.exe.ran"):
            if os.path.exists(os.path.join(drive, name)):
                os.remove(os.path.join(drive, name))
    remove_planted()
    ctx.cleanup.append(remove_planted)
    check(run(ctx, [ctx.args.exe, "/S", "/D=D:\\" + BLANK_FOLDER]) == 0, "the silent install did not end with 0")

    product = "D:\\%s\\quillsuite" % BLANK_FOLDER
    kib = (installed_size(folder) + 1023) // 1024
    wanted = {
        "DisplayIcon": ("REG_SZ", product + "\\quill.exe"),
        "DisplayName": ("REG_SZ", "Quillon"),
        "DisplayVersion": ("REG_SZ", "V3.0.1"),
        "UninstallString": ("REG_SZ", '"%s\\Uninst.exe"' % product),
        "Publisher": ("REG_SZ", "Hollowfen"),
        "InstallLocation": ("REG_SZ", product),
        "QuietUninstallString": ("REG_SZ", '"%s\\Uninst.exe" /S' % product),
        "EstimatedSize": ("REG_DWORD", "0x%x" % kib),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }
    values = ctx.machine.uninstall_values()
    check(values == wanted, "the entry holds %s, not %s" % (values, wanted))

    # The uninstaller is replaced by the marker program, so that a run of it shows; the same
    # program planted as D:\My.exe shows whether the cut command line ran that one instead.
    uninstaller = os.path.join(folder, "quillsuite", "Uninst.exe")
    shutil.copy(ctx.args.marker_exe, uninstaller)
    shutil.copy(ctx.args.marker_exe, planted)
    check(run(ctx, ["uninstaller", "--remove", KEY_NAME]) == 0, "Wine's uninstaller failed")
    check(not os.path.exists(planted + ".ran"), "the planted D:\\My.exe ran")
    ran = uninstaller + ".ran"
    check(os.path.exists(ran), "quillsuite\\Uninst.exe did not run")
    line = open(ran, "rb").read().decode("utf-16-le")
    check(line.startswith('"%s\\Uninst.exe"' % product), "the uninstaller ran as %r" % line)

    # The contrast: the unquoted string that earlier versions wrote runs the planted program.
    os.remove(ran)
    ctx.machine.wine("reg", "add", e2e.UNINSTALL_KEY, "/v", "UninstallString", "/t", "REG_SZ",
                     "/d", product + "\\Uninst.exe", "/f")
    run(ctx, ["uninstaller", "--remove", KEY_NAME])
    check(os.path.exists(planted + ".ran"), "the unquoted string did not run the planted D:\\My.exe: the check "
          "above proves nothing")

    # Our own uninstaller, as Wine's uninstaller starts it for the entry: a reinstall puts it and
    # the quoted string back; it asks, and "是" takes the install off, D:\My Apps included (the
    # first install made it); the planted program stays unrun.
    os.remove(planted + ".ran")
    check(run(ctx, [ctx.args.exe, "/S", "/D=D:\\" + BLANK_FOLDER]) == 0, "the reinstall did not end with 0")
    check(ctx.machine.uninstall_values() == wanted, "the reinstall's entry differs: %s" % ctx.machine.uninstall_values())
    before = set(ctx.desktop.windows())
    process = subprocess.Popen([ctx.args.wine, "uninstaller", "--remove", KEY_NAME], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    ctx.cleanup.append(lambda: process.poll() is None and (os.killpg(process.pid, 9), process.wait()))
    box = ctx.desktop.wait_window(UNINSTALL_QUESTION, timeout=30, exclude=before)
    ctx.desktop.settled_screen()  # its show effect has played: it has its final place
    x, y, w, h = ctx.desktop.geometry(box)
    ctx.desktop.click(w - 133, h - 19, origin=(x, y))  # the first of two buttons: "是"
    # The result box ("Quillon 已卸载。", same title) holds the uninstaller until "确定".
    result = ctx.desktop.wait_window(UNINSTALL_QUESTION, timeout=60, exclude=before | {box})
    ctx.desktop.settled_screen()
    x, y, w, h = ctx.desktop.geometry(result)
    ctx.desktop.click(w - 51, h - 19, origin=(x, y))  # its one button
    try:
        process.wait(60)
    except subprocess.TimeoutExpired:
        raise StepFailed("Wine's uninstaller did not end after \"是\"")
    check(wait_gone(folder), "D:\\%s is left: %s" % (BLANK_FOLDER, sorted(e2e.installed_tree(folder))))
    check(not os.path.exists(planted + ".ran"), "the planted D:\\My.exe ran")
    check(not ctx.machine.uninstall_values(), "the uninstall key is left")
    check(not os.path.exists(ctx.machine.marker), "the marker INI is left")


def main():
    return e2e.main(STEPS, extra=("--marker-exe",))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The uninstaller end to end: the real QuillonSetup.exe installs silently, then the
Uninst.exe it wrote (the installer's own program without its payload) takes the install off
again, judged by exit codes, the files left on drive D:, the uninstall key, the marker INI,
its log and its skinned question box.

    uninstall_e2e.py --wine scripts/wine --exe QuillonSetup.exe --build BUILD --payload ZIP [STEP...]

Runs under scripts/with-display. Shares the helpers of installer_e2e.py.
"""
import os
import shutil
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installer_e2e import main as installer_main  # noqa: E402
from installer_e2e import StepFailed, check, installed_tree, is_uninstaller  # noqa: E402
from deploy_e2e import read_log, tree  # noqa: E402

UNINSTALLER = r"D:\quillsuite\Uninst.exe"
QUESTION_TITLE = "^卸载 Quillon$"
SESSION_MANAGER = r"HKLM\System\CurrentControlSet\Control\Session Manager"
GONE_DEADLINE = 30    # seconds the helper copy may take to remove Uninst.exe once the uninstaller ended
ROUND_TRIP_FOLDER = "往返 测试"   # below drive D:, made by the install


def run(ctx, program, arguments, timeout=120):
    """Runs a program (a Windows path is fine) to its end: its exit code; stderr in ctx.stderr."""
    process = subprocess.Popen([ctx.args.wine, program, *arguments], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, 9)
        process.wait()
        raise StepFailed("%s did not end within %d s" % (program, timeout))
    ctx.stderr = err.decode("utf-8", "replace")
    return process.returncode


def install(ctx):
    """A silent install into D:\\; returns the path of quillsuite on drive D:."""
    check(run(ctx, ctx.args.exe, ["/S"]) == 0, "the silent install failed: %s" % ctx.stderr)
    suite = os.path.join(ctx.machine.drive_d, "quillsuite")
    uninstaller = os.path.join(suite, "Uninst.exe")
    check(os.path.isfile(uninstaller), "the install wrote no Uninst.exe")
    data = open(uninstaller, "rb").read()
    check(is_uninstaller(data), "Uninst.exe is not the installer without its payload")
    print("Uninst.exe: %d bytes; installer: %d bytes" % (len(data), os.path.getsize(ctx.args.exe)), flush=True)
    return suite


def wait_gone(path):
    deadline = time.time() + GONE_DEADLINE
    while time.time() < deadline and os.path.lexists(path):
        time.sleep(0.2)
    return not os.path.lexists(path)


def entry_present(ctx):
    return bool(ctx.machine.uninstall_values()) and os.path.exists(ctx.machine.marker)


def temp_helpers(ctx):
    """Helper copies left in the user's temporary folders of the prefix."""
    found = []
    users = os.path.join(ctx.machine.prefix, "drive_c", "users")
    for parent, _, files in os.walk(users):
        found += [os.path.join(parent, n) for n in files if n.startswith("QuillonUninst-")]
    return found


def helpers_go_at_restart(ctx):
    """The helper copy that removed Uninst.exe cannot delete its own running file: it is
    registered for deletion at the next restart, and a restart of the prefix removes it."""
    helpers = temp_helpers(ctx)
    if not helpers:
        return
    pending = ctx.machine.wine("reg", "query", SESSION_MANAGER, "/v", "PendingFileRenameOperations")
    listed = pending.stdout.decode("utf-8", "replace")
    for helper in helpers:
        check(os.path.basename(helper) in listed, "%s is left and not deleted at restart: %r" % (helper, listed))
    subprocess.run([ctx.args.wine, "wineboot", "-r"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)
    check(not temp_helpers(ctx), "the restart left helper copies: %s" % temp_helpers(ctx))


STEPS = []


def step(function):
    STEPS.append(function)
    return function


@step
def silent_uninstall(ctx):
    """Uninst.exe /S removes the install and itself; the user's file and its folder stay."""
    suite = install(ctx)
    with open(os.path.join(suite, "mine.txt"), "w") as mine:
        mine.write("the user's own notes")
    check(entry_present(ctx), "the install left no uninstall key or marker")
    code = run(ctx, UNINSTALLER, ["/S"])
    check(code == 0, "Uninst.exe /S ended with %d: %s" % (code, ctx.stderr))
    check(wait_gone(os.path.join(suite, "Uninst.exe")), "Uninst.exe is still there %d s after its end" % GONE_DEADLINE)
    left = installed_tree(ctx.machine.drive_d)
    check(set(left) == {"quillsuite/mine.txt"}, "left behind: %s" % sorted(left))
    check(sorted(os.listdir(os.path.join(ctx.machine.drive_d, "quillsuite"))) == ["mine.txt"],
          "quillsuite holds more: %s" % os.listdir(os.path.join(ctx.machine.drive_d, "quillsuite")))
    check(not os.path.lexists(os.path.join(ctx.machine.drive_d, "quill.zip")), "the archive is left")
    check(not ctx.machine.uninstall_values(), "the uninstall key is left")
    check(not os.path.exists(ctx.machine.marker), "the marker INI is left")
    helpers_go_at_restart(ctx)


def machine_state(ctx):
    """What an install changes and an uninstall must put back: drive D:'s files and folders,
    the uninstall key's values and the marker INI."""
    marker = open(ctx.machine.marker, "rb").read() if os.path.exists(ctx.machine.marker) else None
    return tree(ctx.machine.drive_d), ctx.machine.uninstall_values(), marker


@step
def silent_round_trip(ctx):
    """/S /D= /LOG= into a new folder with a blank and Chinese characters, then that folder's
    Uninst.exe /S: in between the install is there and its log ends in success; afterwards
    drive D:, the uninstall key and the marker INI are as they were before the install."""
    log = os.path.join(ctx.args.build, "e2e-round-trip.log")
    ctx.cleanup.append(lambda: os.path.exists(log) and os.remove(log))
    folder = os.path.join(ctx.machine.drive_d, ROUND_TRIP_FOLDER)
    ctx.cleanup.append(lambda: shutil.rmtree(folder, ignore_errors=True))
    before = machine_state(ctx)
    # /D= comes last: the folder is the rest of the command line.
    code = run(ctx, ctx.args.exe, ["/S", "/LOG=Z:" + log.replace("/", "\\"), "/D=D:\\" + ROUND_TRIP_FOLDER])
    check(code == 0, "the silent install ended with %d: %s" % (code, ctx.stderr))
    suite = os.path.join(folder, "quillsuite")
    check(is_uninstaller(open(os.path.join(suite, "Uninst.exe"), "rb").read()), "no Uninst.exe was written")
    lines = read_log(log)
    check(lines and lines[-1].endswith(" end: success"), "the install's log ends with %r" % lines[-1:])
    check(entry_present(ctx), "the install left no uninstall key or marker")
    code = run(ctx, "D:\\%s\\quillsuite\\Uninst.exe" % ROUND_TRIP_FOLDER, ["/S"])
    check(code == 0, "Uninst.exe /S ended with %d: %s" % (code, ctx.stderr))
    check(wait_gone(os.path.join(suite, "Uninst.exe")), "Uninst.exe is still there %d s after its end" % GONE_DEADLINE)
    after = machine_state(ctx)
    check(after[0] == before[0], "drive D: differs: %s" % sorted(set(after[0]) ^ set(before[0])))
    check(after[1:] == before[1:], "the uninstall key or the marker INI differs: %r" % (after[1:],))
    helpers_go_at_restart(ctx)


@step
def answering_no_removes_nothing(ctx):
    """Without /S the skinned box asks; its "否" ends with 2 and nothing is removed."""
    suite = install(ctx)
    before = installed_tree(ctx.machine.drive_d)
    windows_before = set(ctx.desktop.windows())
    process = subprocess.Popen([ctx.args.wine, UNINSTALLER], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    ctx.cleanup.append(lambda: process.poll() is None and (os.killpg(process.pid, 9), process.wait()))
    box = ctx.desktop.wait_window(QUESTION_TITLE, timeout=30, exclude=windows_before)
    ctx.desktop.settled_screen()
    x, y, w, h = ctx.desktop.geometry(box)
    ctx.desktop.click(w - 51, h - 19, origin=(x, y))  # the second of two buttons: "否"
    try:
        code = process.wait(30)
    except subprocess.TimeoutExpired:
        raise StepFailed("Uninst.exe did not end after \"否\"")
    check(code == 2, "\"否\" ended with %d" % code)
    check(installed_tree(ctx.machine.drive_d) == before, "files changed after \"否\"")
    check(os.path.isfile(os.path.join(suite, "Uninst.exe")), "Uninst.exe went after \"否\"")
    check(entry_present(ctx), "the key or the marker went after \"否\"")


@step
def changed_file_kept(ctx):
    """A file changed after the install stays and is named in stderr and the log."""
    suite = install(ctx)
    changed = os.path.join(suite, "quill.exe")
    with open(changed, "ab") as program:
        program.write(b"patched by the user")
    data = open(changed, "rb").read()
    log = os.path.join(ctx.machine.drive_d, "uninstall.log")
    ctx.cleanup.append(lambda: os.path.exists(log) and os.remove(log))
    code = run(ctx, UNINSTALLER, ["/S", r"/LOG=D:\uninstall.log"])
    check(code == 0, "Uninst.exe /S ended with %d: %s" % (code, ctx.stderr))
    check(wait_gone(os.path.join(suite, "Uninst.exe")), "Uninst.exe is still there")
    check(set(installed_tree(ctx.machine.drive_d)) == {"quillsuite/quill.exe"},
          "left behind: %s" % sorted(installed_tree(ctx.machine.drive_d)))
    check(open(changed, "rb").read() == data, "the changed file was altered")
    text = open(log, encoding="utf-8").read()
    check(r"D:\quillsuite\quill.exe" in text and "修改" in ctx.stderr and r"D:\quillsuite\quill.exe" in ctx.stderr,
          "the changed file is not named: log %r, stderr %r" % (text, ctx.stderr))
    check(not ctx.machine.uninstall_values(), "the uninstall key is left")


@step
def refusals_remove_nothing(ctx):
    """A product still running, and a damaged journal, are refused with 1; nothing goes."""
    suite = install(ctx)
    before = installed_tree(ctx.machine.drive_d)
    product = subprocess.Popen([ctx.args.wine, r"D:\quillsuite\quill.exe"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    ctx.cleanup.append(lambda: product.poll() is None and (os.killpg(product.pid, 9), product.wait()))
    check(ctx.machine.wait_for_stamp(), "the product did not start")
    before = installed_tree(ctx.machine.drive_d)
    code = run(ctx, UNINSTALLER, ["/S"])
    check(code == 1, "with the product running Uninst.exe /S ended with %d" % code)
    check("请先关闭 Quillon" in ctx.stderr and "quill.exe" in ctx.stderr, "the product is not named: %r" % ctx.stderr)
    check(installed_tree(ctx.machine.drive_d) == before and entry_present(ctx), "something was removed")
    ctx.machine.stop_product()
    product.wait(30)
    journal = os.path.join(suite, "uninst.dat")
    data = bytearray(open(journal, "rb").read())
    data[len(data) // 2] ^= 0x01
    open(journal, "wb").write(data)
    before = installed_tree(ctx.machine.drive_d)
    code = run(ctx, UNINSTALLER, ["/S"])
    check(code == 1, "with a damaged journal Uninst.exe /S ended with %d" % code)
    check("损坏" in ctx.stderr, "the refusal does not say the journal is damaged: %r" % ctx.stderr)
    check(installed_tree(ctx.machine.drive_d) == before and entry_present(ctx), "something was removed")


@step
def edited_journal_refused(ctx):
    """uninst.dat with a record appended for another file on D:, its count and CRC made again
    as anyone could, no longer has the SHA-256 kept in the uninstall entry: Uninst.exe /S
    refuses it with 1 and removes nothing, the other file least of all."""
    suite = install(ctx)
    victim = os.path.join(ctx.machine.drive_d, "victim.txt")
    content = b"another program's file"
    with open(victim, "wb") as out:
        out.write(content)
    ctx.cleanup.append(lambda: os.path.exists(victim) and os.remove(victim))
    journal = os.path.join(suite, "uninst.dat")
    data = open(journal, "rb").read()
    body = data[:data.rindex(b"end\t")]
    body += b"file\t%d\t%08x\tD:\\victim.txt\n" % (len(content), zlib.crc32(content))
    records = body.count(b"\n") - 1  # the header line is no record
    open(journal, "wb").write(body + b"end\t%d\t%08x\n" % (records, zlib.crc32(body)))
    before = installed_tree(ctx.machine.drive_d)
    code = run(ctx, UNINSTALLER, ["/S"])
    check(code == 1, "with an edited journal Uninst.exe /S ended with %d" % code)
    check("损坏" in ctx.stderr, "the refusal does not say the journal is damaged: %r" % ctx.stderr)
    check(open(victim, "rb").read() == content, "the other file was removed")
    check(installed_tree(ctx.machine.drive_d) == before and entry_present(ctx), "something was removed")


@step
def two_installs_in_two_folders(ctx):
    """One entry, one install: a second install into another folder takes the entry over (its
    log says so). Uninstalling the first leaves the second with its entry; uninstalling the
    second, with the first still there, points the entry at the first, which then uninstalls
    with its own Uninst.exe and takes the entry off."""
    drive = ctx.machine.drive_d
    log = os.path.join(drive, "second.log")
    for order in (("A", "B"), ("B", "A")):
        first, second = order
        for folder in ("A", "B"):
            check(run(ctx, ctx.args.exe, ["/S", r"/LOG=D:\second.log", "/D=D:\\" + folder]) == 0,
                  "the install into D:\\%s failed: %s" % (folder, ctx.stderr))
        text = open(log, encoding="utf-8").read()
        os.remove(log)
        check(r"D:\A\quillsuite; it now names this install" in text,
              "the second install's log does not say it took the entry over: %r" % text)
        values = ctx.machine.uninstall_values()
        check(values.get("UninstallString") == ("REG_SZ", r'"D:\B\quillsuite\Uninst.exe"'),
              "the entry does not name the second install: %s" % values)
        gone = os.path.join(drive, first, "quillsuite", "Uninst.exe")
        code = run(ctx, "D:\\%s\\quillsuite\\Uninst.exe" % first, ["/S"])
        check(code == 0, "uninstalling D:\\%s ended with %d: %s" % (first, code, ctx.stderr))
        check(wait_gone(gone), "D:\\%s's Uninst.exe is still there" % first)
        other = os.path.join(drive, second, "quillsuite")
        check(os.path.isfile(os.path.join(other, "quill.exe")) and os.path.isfile(os.path.join(other, "Uninst.exe")),
              "uninstalling D:\\%s took files of D:\\%s" % (first, second))
        values = ctx.machine.uninstall_values()
        check(values.get("UninstallString") == ("REG_SZ", '"D:\\%s\\quillsuite\\Uninst.exe"' % second),
              "after uninstalling D:\\%s the entry is %s" % (first, values))
        check(os.path.exists(ctx.machine.marker), "the marker went with D:\\%s" % first)
        code = run(ctx, "D:\\%s\\quillsuite\\Uninst.exe" % second, ["/S"])
        check(code == 0, "uninstalling D:\\%s ended with %d: %s" % (second, code, ctx.stderr))
        check(wait_gone(os.path.join(other, "Uninst.exe")), "D:\\%s's Uninst.exe is still there" % second)
        check(not ctx.machine.uninstall_values(), "the entry is left after both uninstalls")
        check(not os.path.exists(ctx.machine.marker), "the marker is left after both uninstalls")


def main():
    return installer_main(STEPS)


if __name__ == "__main__":
    sys.exit(main())

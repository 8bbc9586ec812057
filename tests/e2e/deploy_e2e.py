#!/usr/bin/env python3
"""Deployment end to end: the real QuillonSetup.exe under Wine with its command line (/S,
/D=, /LOG=, /?), its check of its own file, one installer at a time, and an installer made
by scripts/package, judged by exit codes, files, registry values, the log and the display.

    deploy_e2e.py --wine scripts/wine --exe QuillonSetup.exe --build BUILD --payload ZIP
                  --source SOURCE_DIR --arch ARCH [STEP...]

Runs under scripts/with-display. Shares the helpers of installer_e2e.py.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installer_e2e import main as installer_main  # noqa: E402
from installer_e2e import (INSTALL_BUTTON, WINDOW_TITLE, Installer, Screen, StepFailed, UNINSTALL_KEY,  # noqa: E402
                           check, check_payload_installed, installed_tree, is_uninstaller, payload_files,
                           wait_window_of)

SILENT_FOLDER = "quillon 安装 测试/第二 层"   # below drive D:, blanks and Chinese characters
PROMPT_TITLE = "^提示$"


def windows_now():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ".*"], capture_output=True,
                         text=True).stdout
    return set(int(w) for w in out.split())


class WindowWatch:
    """Polls the display while a run goes on: every visible window that was not there at the
    start is remembered."""

    def __init__(self):
        self.before = windows_now()
        self.seen = set()
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._poll, daemon=True)
        self.thread.start()

    def _poll(self):
        while not self.stop.is_set():
            self.seen |= windows_now() - self.before
            time.sleep(0.02)

    def finish(self):
        self.stop.set()
        self.thread.join()
        return self.seen


def run(ctx, arguments, exe=None, timeout=120, watch=False, env=None):
    """Runs the installer with `arguments` to its end: (exit code, new windows seen)."""
    watcher = WindowWatch() if watch else None
    process = subprocess.Popen([ctx.args.wine, exe or ctx.args.exe, *arguments], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True, env=env)
    try:
        _, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, 9)
        process.wait()
        raise StepFailed("the installer did not end within %d s (%s)" % (timeout, " ".join(arguments)))
    seen = watcher.finish() if watcher else set()
    ctx.stderr = err.decode("utf-8", "replace")
    return process.returncode, seen


def start(ctx, arguments, exe=None):
    """Starts the installer, traced for the step like the page's runs, killed at the step's end."""
    installer = Installer(ctx.args, trace=ctx.trace, arguments=arguments, exe=exe)
    ctx.cleanup.append(installer.kill)
    return installer.process


def wait_exit(process, timeout, what=""):
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise StepFailed("the installer did not end within %d s %s" % (timeout, what))


def tree(path):
    """Every file and folder below `path` with the file's bytes: the state to compare."""
    found = {}
    for folder, dirs, files in os.walk(path):
        for name in dirs:
            found[os.path.relpath(os.path.join(folder, name), path) + "/"] = None
        for name in files:
            full = os.path.join(folder, name)
            found[os.path.relpath(full, path)] = open(full, "rb").read()
    return found


def registry_values(ctx):
    out = ctx.machine.wine("reg", "query", UNINSTALL_KEY).stdout
    try:
        text = out.decode("utf-8")
    except UnicodeDecodeError:
        text = out.decode("gbk", "replace")
    values = {}
    for line in text.splitlines():
        match = re.match(r"\s+(\S+)\s+(REG_\w+)\s+(.*)$", line.rstrip("\r"))
        if match:
            values[match.group(1)] = (match.group(2), match.group(3))
    return values


def nothing_written(ctx, before, what):
    check(tree(ctx.machine.drive_d) == before, "%s: drive D: changed" % what)
    check(not os.path.exists(ctx.machine.marker), "%s: the marker file was written" % what)
    check(not registry_values(ctx), "%s: the uninstall key was written" % what)


def check_installed(ctx, folder_unix, folder_windows, payload):
    check_payload_installed(installed_tree(folder_unix), payload)
    check(not os.path.lexists(os.path.join(folder_unix, "quill.zip")), "the archive is left")
    join = folder_windows if folder_windows.endswith("\\") else folder_windows + "\\"
    values = registry_values(ctx)
    wanted = {"DisplayIcon": join + r"quillsuite\quill.exe", "UninstallString": '"%squillsuite\\Uninst.exe"' % join,
              "DisplayName": "Quillon", "Publisher": "Hollowfen", "DisplayVersion": "V3.0.1"}
    for name, value in wanted.items():
        check(values.get(name) == ("REG_SZ", value), "%s is %r, not %r" % (name, values.get(name), value))
    marker = open(ctx.machine.marker, "rb").read()
    check(b"[sftc]" in marker and "tc=真".encode("gbk") in marker, "the marker file holds %r" % marker)


def product_started(folder_unix):
    time.sleep(2.0)  # the product, had it been started, leaves its stamp within this time
    return os.path.exists(os.path.join(folder_unix, "quillsuite", "quill.started"))


def windows_path(relative):
    return "D:\\" + relative.replace("/", "\\")


def read_log(path):
    if not os.path.exists(path):
        return []
    lines = open(path, "rb").read().decode("utf-8").split("\r\n")
    return [line for line in lines if line]


STAMP = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ")

STEPS = []


def step(function):
    STEPS.append(function)
    return function


@step
def silent_install(ctx):
    """/S /D= into a folder with blanks and Chinese characters: exit 0, the payload byte for
    byte, the uninstall values naming that folder, the marker, no archive, no window of ours
    at any moment, the product not started."""
    folder_unix = os.path.join(ctx.machine.drive_d, SILENT_FOLDER)
    ctx.cleanup.append(lambda: shutil.rmtree(os.path.join(ctx.machine.drive_d, SILENT_FOLDER.split("/")[0]),
                                             ignore_errors=True))
    code, seen = run(ctx, ["/S", "/D=" + windows_path(SILENT_FOLDER)], watch=True)
    check(code == 0, "exit code %d, not 0 (stderr: %s)" % (code, ctx.stderr))
    check(not seen, "windows appeared during the silent install: %s" % sorted(seen))
    check_installed(ctx, folder_unix, windows_path(SILENT_FOLDER), ctx.args.payload)
    check(not product_started(folder_unix), "the installed program was started")


@step
def bad_command_lines(ctx):
    """An unknown switch, /D= empty, /D= relative, /D= with a step ending in a dot (which
    Windows would drop): exit 2 and nothing written, with /S; without /S the skinned box names
    the argument, and its button ends with 2."""
    log = os.path.join(ctx.machine.drive_d, "bad.log")
    before = tree(ctx.machine.drive_d)
    cases = [["/S", "/LOG=D:\\bad.log", "/X"], ["/S", "/LOG=D:\\bad.log", "/D="],
             ["/S", "/LOG=D:\\bad.log", "/D=games\\quillon"], ["/S", "/LOG=D:\\bad.log", "/D=D:\\Dot."]]
    for arguments in cases:
        code, seen = run(ctx, arguments, watch=True)
        what = " ".join(arguments)
        check(code == 2, "%s: exit code %d, not 2" % (what, code))
        check(not seen, "%s: a window appeared" % what)
        check(not os.path.exists(log), "%s: the log was written" % what)
        check(arguments[-1] in ctx.stderr, "%s: stderr does not name the argument: %r" % (what, ctx.stderr))
        nothing_written(ctx, before, what)
    process = start(ctx, ["/X"])
    wait_window_of(ctx, process, PROMPT_TITLE, 60)
    screen = ctx.desktop.settled_screen()
    box = ctx.desktop.wait_window(PROMPT_TITLE, timeout=5)
    x, y, w, h = ctx.desktop.geometry(box)
    check(len(set(screen.region((0, 0, w, h), origin=(x, y)))) >= 20, "the box is not drawn")
    check(not ctx.desktop.windows(re.escape(WINDOW_TITLE)), "the page was shown for a bad command line")
    ctx.desktop.click(w - 51, h - 19, origin=(x, y))
    check(wait_exit(process, 20) == 2, "the box's button did not end the installer with 2")
    nothing_written(ctx, before, "/X with the page")


@step
def no_display(ctx):
    """An installer that can get no window (its display cannot be opened) says so and ends
    with 1, not with the 0 of a finished install, and writes nothing."""
    before = tree(ctx.machine.drive_d)
    env = dict(os.environ, DISPLAY=":9999")  # no such display; without DISPLAY the wrapper would make one
    code, _ = run(ctx, [], env=env, timeout=120)
    check(code == 1, "without a display the installer ended with %d, not 1" % code)
    check("无法显示安装程序窗口" in ctx.stderr, "stderr does not say the window could not be shown: %r" % ctx.stderr)
    nothing_written(ctx, before, "without a display")


@step
def page_folder(ctx):
    """/D= without /S sets the page's folder: "安装" installs there and starts the product."""
    folder_unix = os.path.join(ctx.machine.drive_d, "页面 目录")
    ctx.cleanup.append(lambda: shutil.rmtree(folder_unix, ignore_errors=True))
    process = start(ctx, ["/D=D:\\页面 目录"])
    wait_window_of(ctx, process, re.escape(WINDOW_TITLE), 60)
    ctx.desktop.settled_screen()
    ctx.desktop.click(*INSTALL_BUTTON)
    check(wait_exit(process, 120) == 0, "the install from the page did not end with 0")
    stamp = os.path.join(folder_unix, "quillsuite", "quill.started")
    deadline = time.time() + 20
    while time.time() < deadline and not os.path.exists(stamp):
        time.sleep(0.2)
    ctx.machine.stop_product()
    check(os.path.exists(stamp), "the installed program was not started")
    os.remove(stamp)
    check_installed(ctx, folder_unix, "D:\\页面 目录", ctx.args.payload)


@step
def usage(ctx):
    """/? shows the usage in the skinned box, whose button ends with 0; /S /? shows nothing and
    ends with 0."""
    code, seen = run(ctx, ["/S", "/?"], watch=True)
    check(code == 0 and not seen, "/S /? ended with %d, windows %s" % (code, sorted(seen)))
    process = start(ctx, ["/?"])
    wait_window_of(ctx, process, "^命令行用法$", 60)
    screen = ctx.desktop.settled_screen()
    box = ctx.desktop.wait_window("^命令行用法$", timeout=5)
    x, y, w, h = ctx.desktop.geometry(box)
    check(h > 150 and len(set(screen.region((0, 0, w, h), origin=(x, y)))) >= 20, "the usage box is not drawn")
    ctx.desktop.click(w - 51, h - 19, origin=(x, y))
    check(wait_exit(process, 20) == 0, "the usage box's button did not end the installer with 0")


def pe_sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    sections = {}
    for i in range(count):
        at = table + 40 * i
        name = data[at:at + 8].rstrip(b"\0").decode()
        virtual_size, _, raw_size, raw_at = struct.unpack_from("<IIII", data, at + 8)
        sections[name] = (raw_at, raw_size, virtual_size)
    return sections


def damaged_copies(ctx):
    """(what, path) for the installer with one byte of the payload flipped, one byte of the
    code section flipped, and the file truncated."""
    data = open(ctx.args.exe, "rb").read()
    archive = open(ctx.args.payload, "rb").read()
    at_payload = data.find(archive[:4096])
    check(at_payload > 0, "the payload is not found in the exe")
    raw_at, raw_size, virtual_size = pe_sections(data)[".text"]
    # A byte of the code section that no instruction run before the check reads: the
    # section's tail beyond its code. A flipped instruction that runs would crash the
    # program before it could check anything.
    at_code = raw_at + virtual_size + (raw_size - virtual_size) // 2 if raw_size > virtual_size else \
        raw_at + raw_size // 2
    copies = []
    for what, cut in (("payload byte", at_payload + len(archive) // 2), ("code byte", at_code), ("truncated", None)):
        damaged = bytearray(data)
        if cut is None:
            damaged = damaged[:len(damaged) - 8]  # into the trailer: deeper, the system refuses the file
        else:
            damaged[cut] ^= 0x10
        path = os.path.join(ctx.args.build, "e2e-damaged-%s.exe" % what.replace(" ", "-"))
        open(path, "wb").write(bytes(damaged))
        ctx.cleanup.append(lambda p=path: os.path.exists(p) and os.remove(p))
        copies.append((what, path))
    return copies


@step
def damaged_installer(ctx):
    """A flipped payload byte, a flipped code byte, a truncated file: with /S exit 3 and a log
    line; with the page the box "安装包已损坏，请重新下载" and exit 3; nothing else written."""
    log = os.path.join(ctx.args.build, "e2e-damage.log")
    ctx.cleanup.append(lambda: os.path.exists(log) and os.remove(log))
    before = tree(ctx.machine.drive_d)
    for what, path in damaged_copies(ctx):
        if os.path.exists(log):
            os.remove(log)
        code, seen = run(ctx, ["/S", "/LOG=Z:" + log.replace("/", "\\")], exe=path, watch=True)
        check(code == 3, "%s, /S: exit code %d, not 3" % (what, code))
        check(not seen, "%s, /S: a window appeared" % what)
        lines = read_log(log)
        check(any("integrity: damaged" in line for line in lines), "%s: no damage line in the log: %s" % (what, lines))
        nothing_written(ctx, before, what + ", /S")
        process = start(ctx, [], exe=path)
        wait_window_of(ctx, process, PROMPT_TITLE, 60)
        ctx.desktop.settled_screen()
        # Found again once settled: skinning a window gives it a new X window.
        box = ctx.desktop.wait_window(PROMPT_TITLE, timeout=5)
        x, y, w, h = ctx.desktop.geometry(box)
        ctx.desktop.click(w - 51, h - 19, origin=(x, y))
        check(wait_exit(process, 20, what) == 3, "%s, page: the box did not end the installer with 3" % what)
        nothing_written(ctx, before, what + ", page")


@step
def install_log(ctx):
    """The log of a silent install holds each step with a local time stamp; the log of a failed
    one ends with the failure, its Windows error code and the system's text for it."""
    log = os.path.join(ctx.args.build, "e2e-install.log")
    ctx.cleanup.append(lambda: os.path.exists(log) and os.remove(log))
    if os.path.exists(log):
        os.remove(log)
    log_arg = "/LOG=Z:" + log.replace("/", "\\")
    code, _ = run(ctx, ["/S", log_arg])
    check(code == 0, "exit code %d, not 0" % code)
    lines = read_log(log)
    check(lines and all(STAMP.match(line) for line in lines), "a line without a time stamp: %s" % lines)
    texts = [line[24:] for line in lines]
    entries = [name for name in payload_files(ctx.args.payload)]
    wanted = ["start: arguments [/S %s]" % log_arg, "integrity: intact", "folder: D:\\"]
    # The archive goes into the product's folder under a name of this run's own.
    archive = re.compile(r"archive written: D:\\quillsuite\\~QuillonSetup-\d+\.zip\.partial \(%d bytes\)$"
                         % os.path.getsize(ctx.args.payload))
    check(any(archive.match(t) for t in texts), "the log lacks the archive written: %s" % texts)
    wanted += ["extracted: D:\\" + name.replace("/", "\\") for name in entries]
    wanted += ["registry value: HKEY_LOCAL_MACHINE\\%s\\%s = " % (UNINSTALL_KEY[5:], value)
               for value in ("DisplayIcon", "DisplayName", "DisplayVersion", "UninstallString", "Publisher")]
    for text in wanted:
        check(any(t.startswith(text) for t in texts), "the log lacks %r: %s" % (text, texts))
    check(texts[-1] == "end: success", "the log ends with %r" % texts[-1])
    # A failed install: drive D: points nowhere, so the folder cannot be created.
    ctx.machine.clean()
    os.remove(log)
    ctx.machine.break_drive_d()
    ctx.cleanup.append(ctx.machine.restore_drive_d)
    code, _ = run(ctx, ["/S", log_arg, "/D=D:\\quillon"])
    ctx.machine.restore_drive_d()
    check(code == 1, "the failed install ended with %d, not 1" % code)
    last = read_log(log)[-1][24:]
    match = re.match(r"end: failure, error (\d+) \((.+)\): ", last)
    check(match and int(match.group(1)) != 0 and match.group(2) != "(no system text)",
          "the failure line has no error code and text: %r" % last)


@step
def second_instance(ctx):
    """While one installer shows its page, a second ends with 4, with the page and with /S
    (which logs it); the first keeps running."""
    first = start(ctx, [])
    wait_window_of(ctx, first, re.escape(WINDOW_TITLE), 60)
    log = os.path.join(ctx.args.build, "e2e-second.log")
    ctx.cleanup.append(lambda: os.path.exists(log) and os.remove(log))
    before = tree(ctx.machine.drive_d)
    code, _ = run(ctx, [])
    check(code == 4, "the second installer ended with %d, not 4" % code)
    code, seen = run(ctx, ["/S", "/LOG=Z:" + log.replace("/", "\\")], watch=True)
    check(code == 4, "the second silent installer ended with %d, not 4" % code)
    check(any("another installer" in line for line in read_log(log)), "no log line for the second installer")
    check(first.poll() is None, "the first installer ended")
    check(len(ctx.desktop.windows(re.escape(WINDOW_TITLE))) == 1, "not exactly one page is shown")
    nothing_written(ctx, before, "the second installer")


def make_product(root, quill, uninst, extra=()):
    """A product folder; its own uninstaller lies below the top, where the install's does not
    overwrite it (the packager refuses one at the top)."""
    os.makedirs(os.path.join(root, "数据", "子目录 二"))
    os.makedirs(os.path.join(root, "空目录"))
    shutil.copy(quill, os.path.join(root, "quill.exe"))
    shutil.copy(uninst, os.path.join(root, "数据", "Uninst.exe"))
    open(os.path.join(root, "数据", "子目录 二", "说明 文件.txt"), "wb").write("中文内容\n".encode("utf-8") * 100)
    open(os.path.join(root, "数据", "空文件.dat"), "wb").close()
    for name in extra:
        open(os.path.join(root, name), "wb").write(b"x")


@step
def packager(ctx):
    """scripts/package: a folder with nested Chinese names, an empty folder and an empty file
    becomes an installer whose silent install gives the folder byte for byte; the same folder
    gives the same archive; a folder holding aux.txt is refused, naming it, with no exe."""
    work = os.path.join(ctx.args.build, "e2e-package")
    shutil.rmtree(work, ignore_errors=True)
    ctx.cleanup.append(lambda: shutil.rmtree(work, ignore_errors=True))
    product = os.path.join(work, "product")
    quill = os.path.join(ctx.args.build, "product", "quill.exe")
    uninst = os.path.join(ctx.args.build, "product", "Uninst.exe")
    make_product(product, quill, uninst)
    env = dict(os.environ, QUILLON_ARCH=ctx.args.arch, QUILLON_PACKAGE_BUILD=os.path.join(ctx.args.build,
                                                                                          "package-build"))
    script = os.path.join(ctx.args.source, "scripts", "package")
    out = os.path.join(work, "产品 安装.exe")
    result = subprocess.run([script, product, out], capture_output=True, text=True, env=env, timeout=1500)
    check(result.returncode == 0, "package failed: %s" % result.stderr[-2000:])
    check(result.stdout.strip() == "%s: %d bytes" % (out, os.path.getsize(out)), "package printed %r" %
          result.stdout)
    archive = os.path.join(ctx.args.build, "package-build", "product.zip")
    first = open(archive, "rb").read()
    subprocess.run(["python3", os.path.join(ctx.args.source, "cmake", "package_folder.py"), product,
                    archive + ".again"], check=True)
    check(open(archive + ".again", "rb").read() == first, "the same folder gave a different archive")
    os.remove(archive + ".again")
    target = os.path.join(ctx.machine.drive_d, "packaged")
    ctx.cleanup.append(lambda: shutil.rmtree(target, ignore_errors=True))
    code, _ = run(ctx, ["/S", "/D=D:\\packaged"], exe=out)
    check(code == 0, "the packaged installer ended with %d" % code)
    installed = tree(os.path.join(target, "quillsuite"))
    check(installed.pop("uninst.dat", None) is not None, "the install left no journal for the uninstaller")
    check(is_uninstaller(installed.pop("Uninst.exe", b"")), "Uninst.exe is not the installer without its payload")
    expected = tree(product)
    check(installed == expected, "the installed tree differs from the folder")
    # Refused: a device name. Nothing is written.
    refused = os.path.join(work, "refused")
    make_product(refused, quill, uninst, extra=["aux.txt"])
    out2 = os.path.join(work, "refused.exe")
    result = subprocess.run([script, refused, out2], capture_output=True, text=True, env=env, timeout=600)
    check(result.returncode != 0, "a folder with aux.txt was packaged")
    check("aux.txt" in result.stderr, "the refusal does not name aux.txt: %r" % result.stderr)
    check(not os.path.exists(out2), "an exe was written for a refused folder")


def main():
    return installer_main(STEPS, extra=("--source", "--arch"))


if __name__ == "__main__":
    sys.exit(main())

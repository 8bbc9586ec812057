#!/usr/bin/env python3
"""The installer end to end, as a user would: the real QuillonSetup.exe under Wine on the
test display, driven with real mouse clicks and keys (xdotool), judged by screenshots
(ImageMagick's import), by the files and registry values it leaves and by its exit code.

    installer_e2e.py --wine scripts/wine --exe QuillonSetup.exe --build BUILD --payload ZIP [STEP...]

Runs under scripts/with-display (DISPLAY and WINEPREFIX set). Every step starts a fresh
installer on a clean drive D:, uninstall key and marker file. Without STEP arguments every
step runs; a step's name as argument runs only the steps named.
"""
import argparse
import os
import signal
import re
import shutil
import struct
import subprocess
import sys
import time
import zipfile

# The page: the window at 50,50 of 353x287, and its elements in window coordinates.
WINDOW = (50, 50, 353, 287)
WINDOW_TITLE = "Quillon·安装程序"
TERMS_TITLE = "《免责声明与条款》"
AGREE_BOX = (22, 168)          # the box of "同意Quillon的"
TERMS_LINK = (199, 168)        # "《免责声明与条款》"
INSTALL_BUTTON = (103, 249)    # "安装", in the bottom panel at 0,191
EXIT_BUTTON = (256, 249)       # "退出"
CHANGE_BUTTON = (275, 209)     # "更改目录"
FOLDER_FIELD = (71, 200, 160, 18)
INSTALL_BUTTON_RECT = (63, 233, 80, 32)
PROGRESS_LINE = (4, 182, 345, 6)   # inside the bar, clear of the 3-pixel frame
CAPTION_BAND = (0, 0, 353, 25)
LOGO = (130, 31, 68, 78)
FAR_AWAY = (1000, 740)         # where the pointer rests while screenshots are taken

UNINSTALL_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Sorrel"
SCREEN_W, SCREEN_H = 1024, 768
TOLERANCE = 24        # a channel may differ this much and still count as the same
HOVER_TIMEOUT = 10    # seconds a hover face may take to show on a loaded machine
TRACE_CHANNELS = os.environ.get("QUILLON_E2E_TRACE", "+event,+cursor,+timestamp")  # kept for a failing step
MAX_CHANGED = 0.005   # share of pixels that may differ in "the same" picture


class StepFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise StepFailed(message)


class Screen:
    """One screenshot of the whole display, as raw RGB."""

    def __init__(self):
        self.data = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], check=True,
                                   capture_output=True).stdout
        check(len(self.data) == SCREEN_W * SCREEN_H * 3, "screenshot has the wrong size")

    def pixel(self, x, y):
        at = (y * SCREEN_W + x) * 3
        return tuple(self.data[at:at + 3])

    def region(self, rect, origin=WINDOW):
        """The pixels of a rectangle given in window coordinates."""
        x0, y0, w, h = rect
        return [self.pixel(origin[0] + x0 + x, origin[1] + y0 + y) for y in range(h) for x in range(w)]


def first_failing(screen, rects, predicate):
    """The first pixel (window coordinates and colour) in `rects` that fails `predicate`."""
    for x0, y0, w, h in rects:
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                p = screen.pixel(WINDOW[0] + x, WINDOW[1] + y)
                if not predicate(p):
                    return (x, y, p)
    return None


def changed_share(a, b):
    differing = sum(1 for p, q in zip(a, b) if max(abs(u - v) for u, v in zip(p, q)) > TOLERANCE)
    return differing / max(1, len(a))


def same(a, b):
    return changed_share(a, b) <= MAX_CHANGED


def is_azure(p):
    return p[2] >= 200 and 100 <= p[1] <= 160 and p[0] <= 50


def is_white(p):
    return min(p) >= 225


class Desktop:
    def __init__(self, args):
        self.args = args
        self.pointer = None  # where this step last put the pointer

    def xdotool(self, *words, check_status=True):
        result = subprocess.run(["xdotool", *map(str, words)], capture_output=True, text=True)
        if check_status and result.returncode != 0:
            raise StepFailed("xdotool %s failed: %s" % (" ".join(map(str, words)), result.stderr.strip()))
        return result.stdout

    def windows(self, name=".*"):
        out = self.xdotool("search", "--onlyvisible", "--name", name, check_status=False)
        return [int(w) for w in out.split()]

    def wait_window(self, name, timeout=15, exclude=()):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = [w for w in self.windows(name) if w not in exclude]
            if found:
                return found[0]
            time.sleep(0.1)
        raise StepFailed("no window named %r appeared" % name)

    def wait_no_window(self, window, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if window not in self.windows():
                return
            time.sleep(0.1)
        raise StepFailed("window %d did not close" % window)

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def point_at(self, x, y, origin=WINDOW, hover=True, timeout=HOVER_TIMEOUT):
        """Moves the pointer onto a point. With hover, waits until the element there shows
        its hover face, that is until the window has handled the move: a fixed pause is not
        enough on a loaded machine."""
        sx, sy = origin[0] + x, origin[1] + y
        # A hover face may differ only slightly (a lighter gradient): any changed pixel counts.
        around = (max(0, sx - 12), max(0, sy - 6), 24, 12)
        moved = self.pointer != (sx, sy)  # a pointer already there moves nothing
        before = Screen().region(around, origin=(0, 0)) if hover and moved else None
        self.xdotool("mousemove", sx, sy)
        self.pointer = (sx, sy)
        if not moved:
            return
        if not hover:
            time.sleep(0.15)
            return
        deadline = time.time() + timeout
        while time.time() < deadline:
            if Screen().region(around, origin=(0, 0)) != before:
                return
            time.sleep(0.05)
        raise StepFailed("no hover face at %d,%d after %d s: the window did not handle the move" % (sx, sy, timeout))

    def click(self, x, y, origin=WINDOW, hover=True):
        self.point_at(x, y, origin, hover)
        self.xdotool("click", "1")
        time.sleep(0.3)

    def key(self, keys, over):
        """Presses keys with the pointer over a point (Wine sends keys to the window under it)."""
        self.xdotool("mousemove", *over)
        self.pointer = tuple(over)
        time.sleep(0.15)
        self.xdotool("key", keys)
        time.sleep(0.3)

    def rest_pointer(self):
        self.xdotool("mousemove", *FAR_AWAY)
        self.pointer = FAR_AWAY
        time.sleep(0.3)

    def settled_screen(self, timeout=8):
        """A screenshot once the screen has stopped changing (effects and animations done)."""
        self.rest_pointer()
        return self.settled_screen_here(timeout)

    def settled_screen_here(self, timeout=8):
        """settled_screen without moving the pointer away first."""
        previous = Screen()
        deadline = time.time() + timeout
        while time.time() < deadline:
            time.sleep(0.3)
            current = Screen()
            if current.data == previous.data:
                return current
            previous = current
        return previous


class Installer:
    """One run of QuillonSetup.exe (or `exe`) with `arguments`."""

    def __init__(self, args, locale=None, trace=None, arguments=(), exe=None):
        env = dict(os.environ)
        if locale:
            env["QUILLON_WINE_LOCALE"] = locale
        # Wine's input and cursor events with times, for the step's trace (kept when it fails).
        if trace:
            env["WINEDEBUG"] = TRACE_CHANNELS
        log = open(trace, "ab") if trace else subprocess.DEVNULL
        # A session of its own, so that a kill reaches the Wine process behind the wrapper
        # script too, and no window of this run is left for the next step to find.
        try:
            self.process = subprocess.Popen([args.wine, exe or args.exe, *arguments], env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
        finally:
            if trace:
                log.close()

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise StepFailed("the installer did not end within %d s" % timeout)

    def kill(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()


class Machine:
    """Drive D:, the uninstall key and the marker file, as the install leaves them."""

    def __init__(self, args):
        self.args = args
        self.drive_d = os.path.join(args.build, "drive_d")
        self.prefix = os.environ.get("WINEPREFIX", os.path.join(args.build, "wineprefix"))
        self.marker = os.path.join(self.prefix, "drive_c", "windows", "system32", "quillmark.ini")
        self.drive_link = os.path.join(self.prefix, "dosdevices", "d:")

    def wine(self, *command):
        return subprocess.run([self.args.wine, *command], capture_output=True, stdin=subprocess.DEVNULL)

    def stop_product(self):
        """Ends the installed program the install started (it shows a window until closed)."""
        self.wine("taskkill", "/f", "/im", "quill.exe")

    def wait_for_stamp(self, timeout=20):
        stamp = os.path.join(self.drive_d, "quillsuite", "quill.started")
        deadline = time.time() + timeout
        while time.time() < deadline and not os.path.exists(stamp):
            time.sleep(0.2)
        return os.path.exists(stamp)

    def clean(self):
        self.stop_product()
        for name in ("quillsuite", "quill.zip"):
            path = os.path.join(self.drive_d, name)
            if os.path.isdir(path):
                shutil.rmtree(path)
            elif os.path.lexists(path):
                os.remove(path)
        if os.path.exists(self.marker):
            os.remove(self.marker)
        self.wine("reg", "delete", UNINSTALL_KEY, "/f")

    def uninstall_values(self):
        out = self.wine("reg", "query", UNINSTALL_KEY).stdout.decode("utf-8", "replace")
        values = {}
        for line in out.splitlines():
            match = re.match(r"\s+(\S+)\s+(REG_\w+)\s+(.*)$", line.rstrip("\r"))
            if match:
                values[match.group(1)] = (match.group(2), match.group(3))
        return values

    def installed_files(self):
        return installed_tree(self.drive_d)

    def break_drive_d(self):
        """Points D: at a folder that does not exist: the target cannot be created."""
        os.remove(self.drive_link)
        os.symlink(os.path.join(self.args.build, "no-such-drive"), self.drive_link)

    def restore_drive_d(self):
        if os.path.lexists(self.drive_link):
            os.remove(self.drive_link)
        os.symlink(self.drive_d, self.drive_link)


def installed_tree(folder):
    """The files under folder's quillsuite folder, by their names relative to folder."""
    found = {}
    for parent, _, files in os.walk(os.path.join(folder, "quillsuite")):
        for name in files:
            path = os.path.join(parent, name)
            found[os.path.relpath(path, folder).replace(os.sep, "/")] = open(path, "rb").read()
    return found


UNINSTALLER_NAME = "quillsuite/Uninst.exe"


def is_uninstaller(data):
    """True when `data` is the installer's own program with its payload section emptied: the
    Uninst.exe that an install writes in place of the payload's file of that name."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        return False
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    table = pe + 24 + struct.unpack_from("<H", data, pe + 20)[0]
    for at in range(table, table + 40 * count, 40):
        if data[at:at + 8] == b".payload":
            return struct.unpack_from("<I", data, at + 16)[0] == 0
    return False


def check_payload_installed(installed, payload):
    """The installed files are the payload's, byte for byte, apart from the product's start
    stamp, the install's journal for the uninstaller and the uninstaller itself (checked to
    be the installer without its payload); returns them without those three."""
    check(is_uninstaller(installed.get(UNINSTALLER_NAME, b"")), "Uninst.exe is not the installer without its payload")
    installed = {name: data for name, data in installed.items()
                 if not name.endswith("quill.started") and name not in ("quillsuite/uninst.dat", UNINSTALLER_NAME)}
    expected = payload_files(payload)
    expected.pop(UNINSTALLER_NAME, None)
    check(set(installed) == set(expected), "installed files differ: %s" % sorted(set(installed) ^ set(expected)))
    for name, data in expected.items():
        check(installed[name] == data, "%s differs from the payload" % name)
    return installed


def payload_files(zip_path):
    """The archive's files by their names as installed (GBK names, forward slashes)."""
    files = {}
    with zipfile.ZipFile(zip_path) as archive:
        for info in archive.infolist():
            raw = info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
            name = raw.decode("gbk").replace("\\", "/")
            if not name.endswith("/"):
                files[name] = archive.read(info)
    return files


# --- the steps -------------------------------------------------------------------------

STEPS = []


def step(function):
    STEPS.append(function)
    return function


def start_page(ctx, locale=None):
    installer = Installer(ctx.args, locale, ctx.trace)
    ctx.cleanup.append(installer.kill)
    window = wait_page_window(ctx, installer)
    screen = ctx.desktop.settled_screen()
    return installer, window, screen


def wait_page_window(ctx, installer):
    return wait_window_of(ctx, installer.process, re.escape(WINDOW_TITLE), 30)


def wait_window_of(ctx, process, name, timeout):
    """A window of a started installer; when none appears, the failure also says whether the
    installer was still running or had ended, and with which code."""
    try:
        return ctx.desktop.wait_window(name, timeout=timeout)
    except StepFailed as failure:
        code = process.poll()
        state = "the installer was still running" if code is None else "the installer had ended with %d" % code
        raise StepFailed("%s; %s" % (failure, state))


def check_fresh_page(ctx, window, screen):
    check(ctx.desktop.geometry(window) == WINDOW, "the window is at %s, not at 50,50 353x287" %
          (ctx.desktop.geometry(window),))
    off = first_failing(screen, [(4, 26, 345, 4), (4, 150, 10, 30), (280, 40, 65, 70)], is_azure)
    check(off is None, "the background above y 191 is not azure: %s" % (off,))
    off = first_failing(screen, [(4, 192, 60, 6), (160, 275, 50, 8)], is_white)
    check(off is None, "the bottom panel from y 191 is not white: %s" % (off,))
    caption = screen.region(CAPTION_BAND)
    check(sum(1 for p in caption if is_white(p)) >= 40, "no caption text in the caption band")
    logo = screen.region(LOGO)
    check(len(set(logo)) >= 20, "the logo region is uniform")
    bar_line = screen.region(PROGRESS_LINE)
    check(all(is_azure(p) for p in bar_line), "something is drawn where the progress bar would be")


@step
def start(ctx):
    """One window at 50,50 of 353x287: azure above y 191, white panel below, caption text,
    a logo, no progress bar."""
    _, window, screen = start_page(ctx)
    check(len(ctx.desktop.windows(re.escape(WINDOW_TITLE))) == 1, "more than one installer window")
    check_fresh_page(ctx, window, screen)


@step
def terms_box(ctx):
    """Clearing the box disables "安装" (a click on it writes nothing); ticking it again
    enables it."""
    installer, _, fresh = start_page(ctx)
    ctx.desktop.click(*AGREE_BOX)
    ctx.desktop.click(*INSTALL_BUTTON, hover=False)  # disabled: no hover face
    time.sleep(1.0)
    screen = ctx.desktop.settled_screen()
    check(not os.path.exists(ctx.machine.marker), "a click on the disabled install button wrote the marker file")
    check(installer.running(), "the installer ended")
    check(all(is_azure(p) for p in screen.region(PROGRESS_LINE)), "the progress bar appeared")
    check(not same(screen.region(INSTALL_BUTTON_RECT), fresh.region(INSTALL_BUTTON_RECT)),
          "the install button does not look disabled")
    ctx.desktop.click(*AGREE_BOX)
    screen = ctx.desktop.settled_screen()
    check(same(screen.region(INSTALL_BUTTON_RECT), fresh.region(INSTALL_BUTTON_RECT)),
          "the install button does not look enabled again")
    check(same(screen.region((0, 0, 353, 287)), fresh.region((0, 0, 353, 287))), "the page differs from the fresh one")


@step
def terms_link(ctx):
    """The link opens the terms box while the page is disabled; "确定" closes it and the page
    is unchanged."""
    installer, window, fresh = start_page(ctx)
    ctx.desktop.click(*TERMS_LINK)
    box = ctx.desktop.wait_window(re.escape(TERMS_TITLE), exclude=(window,))
    ctx.desktop.settled_screen()
    # The page is disabled: "退出" asks nothing while the box is open (and shows no hover face).
    ctx.desktop.click(*EXIT_BUTTON, hover=False)
    time.sleep(0.8)
    check(not ctx.desktop.windows("^提示$"), "the page took a click while the terms box was open")
    x, y, w, h = ctx.desktop.geometry(box)
    check(w >= 321 and h >= 150, "the terms box is %dx%d" % (w, h))
    check(y >= 0 and y + h <= SCREEN_H and x >= 0 and x + w <= SCREEN_W, "the terms box leaves the screen")
    ctx.desktop.click(w - 51, h - 19, origin=(x, y))  # its one button, "确定"
    ctx.desktop.wait_no_window(box)
    screen = ctx.desktop.settled_screen()
    check(installer.running(), "the installer ended")
    check(same(screen.region((0, 0, 353, 287)), fresh.region((0, 0, 353, 287))), "the page changed")


@step
def change_folder(ctx):
    """"更改目录", cancelled, shows the skinned "请选择安装目录！" box; the folder keeps "D:\\"."""
    installer, window, fresh = start_page(ctx)
    before = set(ctx.desktop.windows())
    ctx.desktop.click(*CHANGE_BUTTON)
    deadline = time.time() + 15
    dialog = None
    while time.time() < deadline and dialog is None:
        new = [w for w in ctx.desktop.windows() if w not in before]
        dialog = new[0] if new else None
        time.sleep(0.2)
    check(dialog is not None, "no folder dialog appeared")
    time.sleep(1.0)
    x, y, w, h = ctx.desktop.geometry(dialog)
    # Escape cancels the dialog once it has the keyboard; it may take a moment to get it.
    for _ in range(5):
        ctx.desktop.key("Escape", over=(x + w // 2, y + h // 2))
        time.sleep(0.5)
        if dialog not in ctx.desktop.windows():
            break
    ctx.desktop.wait_no_window(dialog)
    box = None
    deadline = time.time() + 10
    while time.time() < deadline and box is None:
        new = [w for w in ctx.desktop.windows() if w not in before and w != dialog]
        box = new[0] if new else None
        time.sleep(0.2)
    check(box is not None, "no message box after the cancelled dialog")
    screen = ctx.desktop.settled_screen()
    bx, by, bw, bh = ctx.desktop.geometry(box)
    inside = screen.region((0, 0, bw, bh), origin=(bx, by))
    check(len(set(inside)) >= 20, "the message box is not drawn")
    ctx.desktop.click(bw - 51, bh - 19, origin=(bx, by))
    ctx.desktop.wait_no_window(box)
    screen = ctx.desktop.settled_screen()
    check(same(screen.region(FOLDER_FIELD), fresh.region(FOLDER_FIELD)), "the folder field changed")
    check(installer.running(), "the installer ended")


@step
def exit_question(ctx):
    """"退出" answered No leaves the installer running; answered Yes it ends with 0 and
    installs nothing."""
    installer, window, _ = start_page(ctx)
    for answer, keep_running in (("n", True), ("y", False)):
        ctx.desktop.click(*EXIT_BUTTON)
        question = ctx.desktop.wait_window("^提示$", exclude=(window,))
        x, y, w, h = ctx.desktop.geometry(question)
        # The box is mapped before its dialog has taken the keyboard focus; a key sent at
        # once can still reach the page.
        time.sleep(1.0)
        ctx.desktop.key(answer, over=(x + w // 2, y + h // 2))
        if keep_running:
            ctx.desktop.wait_no_window(question)
            time.sleep(0.5)
            check(installer.running(), "No ended the installer")
    check(installer.wait_exit(10) == 0, "Yes did not end the installer with 0")
    check(not os.path.exists(ctx.machine.marker), "the marker file was written")
    check(not os.path.exists(os.path.join(ctx.machine.drive_d, "quillsuite")), "something was installed")


def install_and_check(ctx, locale=None, while_installing=None):
    installer, _, _ = start_page(ctx, locale)
    ctx.desktop.click(*INSTALL_BUTTON)
    # The bar appears once the click has been handled: look until it does, or a deadline.
    bar_seen = False
    deadline = time.time() + 10
    while not bar_seen and time.time() < deadline and installer.running():
        bar_seen = not all(is_azure(p) for p in Screen().region(PROGRESS_LINE))
    check(bar_seen, "no progress bar runs")
    if while_installing:
        while_installing()
    check(installer.wait_exit(120) == 0, "the installer did not end with 0")
    started = ctx.machine.wait_for_stamp()
    ctx.machine.stop_product()
    check(started, "the installed program did not start (no stamp)")
    installed = check_payload_installed(ctx.machine.installed_files(), ctx.args.payload)
    check(not os.path.lexists(os.path.join(ctx.machine.drive_d, "quill.zip")), "D:\\quill.zip is left")
    values = ctx.machine.uninstall_values()
    wanted = {
        "DisplayIcon": r"D:\quillsuite\quill.exe",
        "DisplayName": "Quillon",
        "DisplayVersion": "V3.0.1",
        "UninstallString": r'"D:\quillsuite\Uninst.exe"',  # quoted: a command line
        "Publisher": "Hollowfen",
    }
    for name, value in wanted.items():
        check(values.get(name) == ("REG_SZ", value), "%s is %r" % (name, values.get(name)))
    marker = open(ctx.machine.marker, "rb").read()
    check(b"[sftc]" in marker and "tc=真".encode("gbk") in marker, "the marker file holds %r" % marker)
    return installed, values, marker


@step
def install(ctx):
    """"安装" runs the progress bar; the payload, the uninstall values, the marker and the
    product's stamp are there and the installer ends with 0."""
    install_and_check(ctx)


@step
def close_while_installing(ctx):
    """Alt+F4 while the progress bar runs asks "确定要取消安装吗？"; answered "否", the install
    finishes whole and ends with 0."""
    def close_and_answer_no():
        before = set(ctx.desktop.windows())
        ctx.desktop.key("alt+F4", over=(WINDOW[0] + 300, WINDOW[1] + 120))
        question = ctx.desktop.wait_window("^提示$", timeout=15, exclude=before)
        ctx.desktop.settled_screen()  # its show effect has played: it has its final place
        x, y, w, h = ctx.desktop.geometry(question)
        ctx.desktop.click(w - 51, h - 19, origin=(x, y))  # "否"
    install_and_check(ctx, while_installing=close_and_answer_no)


@step
def install_failure(ctx):
    """With a product folder that cannot be made the error box appears; no completion, no
    start; a close after it ends with exit code 1."""
    # A file of the user's where the product's folder goes: D: is there (a missing D: is a
    # machine of its own, where the page starts in the program folder instead), but the
    # install may not use it. (A quill.zip in the way no longer stops an install: the archive
    # has a name of its own and never touches a file of that name.)
    blocker = os.path.join(ctx.machine.drive_d, "quillsuite")
    with open(blocker, "wb") as out:
        out.write(b"a file of the user's")
    installer, window, _ = start_page(ctx)
    before = set(ctx.desktop.windows())
    ctx.desktop.click(*INSTALL_BUTTON)
    box = ctx.desktop.wait_window("^安装失败$", timeout=30, exclude=before)
    ctx.desktop.settled_screen()  # the box's show effect has played: it has its final place
    x, y, w, h = ctx.desktop.geometry(box)
    ctx.desktop.click(w - 51, h - 19, origin=(x, y))
    # The page is idle again after a failure; a close then ends the installer with 1.
    ctx.desktop.wait_no_window(box)
    ctx.desktop.key("alt+F4", over=(WINDOW[0] + 300, WINDOW[1] + 120))
    check(installer.wait_exit(20) == 1, "the failed install did not end with 1")
    check(open(blocker, "rb").read() == b"a file of the user's", "the file in the way was changed")
    check(not os.path.exists(ctx.machine.marker), "something was installed: the marker is there")


@step
def close_idle(ctx):
    """Alt+F4 on the idle page, after a control has had the focus, ends with 0 within 2 s."""
    installer, _, _ = start_page(ctx)
    ctx.desktop.click(*AGREE_BOX)
    ctx.desktop.click(*AGREE_BOX)
    ctx.desktop.key("alt+F4", over=(WINDOW[0] + 300, WINDOW[1] + 120))
    check(installer.wait_exit(2) == 0, "Alt+F4 did not end the installer with 0")


@step
def other_code_page(ctx):
    """Under an ANSI code page of 1252 the page has the same pixels as under 936, and an
    install writes the same files."""
    first, _, chinese = start_page(ctx)
    first.kill()
    ctx.desktop.rest_pointer()
    time.sleep(1.0)
    second, window, western = start_page(ctx, "en_US.UTF-8")
    check_fresh_page(ctx, window, western)
    share = changed_share(western.region((0, 0, 353, 287)), chinese.region((0, 0, 353, 287)))
    check(share <= MAX_CHANGED, "%.1f%% of the page differs under code page 1252" % (share * 100))
    second.kill()
    time.sleep(1.0)
    installed, values, marker = install_and_check(ctx, "en_US.UTF-8")
    ctx.machine.clean()
    check((installed, values, marker) == install_and_check(ctx), "the two installs differ")


class Context:
    def __init__(self, args, trace=None):
        self.args = args
        self.desktop = Desktop(args)
        self.machine = Machine(args)
        self.cleanup = []
        self.trace = trace  # the installer's Wine trace for this step


def run_steps(chosen, args):
    """Runs the steps; a failing step leaves its screenshot and its Wine trace in the build
    folder (e2e-STEP.png, e2e-STEP.wine.log). Returns the number of failures."""
    # A step that was killed part-way may have left drive D: pointing nowhere.
    Machine(args).restore_drive_d()
    failures = 0
    for function in chosen:
        trace = os.path.join(args.build, "e2e-%s.wine.log" % function.__name__)
        if os.path.exists(trace):
            os.remove(trace)
        ctx = Context(args, trace)
        ctx.machine.clean()
        began = time.time()
        passed = False
        try:
            function(ctx)
            passed = True
            print("PASS %s (%.1f s)" % (function.__name__, time.time() - began), flush=True)
        except StepFailed as failure:
            failures += 1
            shot = os.path.join(args.build, "e2e-%s.png" % function.__name__)
            subprocess.run(["import", "-window", "root", shot], capture_output=True)
            print("FAIL %s: %s (screen: %s, Wine trace: %s)" % (function.__name__, failure, shot, trace), flush=True)
        finally:
            for undo in reversed(ctx.cleanup):
                undo()
            ctx.machine.clean()
            if passed and os.path.exists(trace):
                os.remove(trace)
            time.sleep(0.5)
    print("%d of %d steps passed" % (len(chosen) - failures, len(chosen)))
    return failures


def parse_arguments(extra=()):
    """The common arguments, the `extra` options a module adds (each required), and the steps."""
    parser = argparse.ArgumentParser()
    for option in ("--wine", "--exe", "--build", "--payload") + tuple(extra):
        parser.add_argument(option, required=True)
    parser.add_argument("steps", nargs="*")
    return parser.parse_args()


def main(steps=None, extra=()):
    """Runs the steps named on the command line (all of `steps`, this module's by default)."""
    args = parse_arguments(extra)
    chosen = [s for s in (STEPS if steps is None else steps) if not args.steps or s.__name__ in args.steps]
    return 1 if run_steps(chosen, args) else 0


if __name__ == "__main__":
    sys.exit(main())

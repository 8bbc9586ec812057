#!/usr/bin/env python3
"""The install's own end-to-end steps: the page stays responsive while the worker installs,
a close during the install asks whether to cancel and "是" undoes everything, and a failed
install returns to the idle page so that the user can try again.

    install_e2e.py --wine scripts/wine --exe QuillonSetup.exe --slow-exe slow_setup.exe
                   --build BUILD --payload ZIP [STEP...]

slow_setup.exe is the shipped page and payload on a slowed file layer (every install write
waits first), so that a step acts while an install surely runs. Shares the helpers of
installer_e2e.py; runs under scripts/with-display like it.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import installer_e2e as e2e  # noqa: E402
from installer_e2e import check, Screen, StepFailed  # noqa: E402

SLOW_WRITE_MS = "30"
BACKGROUND = (320, 80)        # azure background, clear of every element: a drag moves the window
QUESTION = "确定要取消安装吗？"


def start_slow(ctx):
    """slow_setup.exe on the page, as start_page does for the real exe."""
    args = argparse.Namespace(**vars(ctx.args))
    args.exe = ctx.args.slow_exe
    os.environ["QUILLON_SLOW_WRITE_MS"] = SLOW_WRITE_MS
    installer = e2e.Installer(args, trace=ctx.trace)
    ctx.cleanup.append(installer.kill)
    window = e2e.wait_page_window(ctx, installer)
    ctx.desktop.settled_screen()
    return installer, window


def bar_fill(screen, origin):
    """How far the progress bar is filled: the columns of its middle row, from the left,
    whose colour is that of its first column (the fill), up to the first that is not."""
    x0, y0, w, _ = e2e.PROGRESS_LINE
    y = origin[1] + y0 + 3
    first = screen.pixel(origin[0] + x0, y)
    filled = 0
    for x in range(w):
        p = screen.pixel(origin[0] + x0 + x, y)
        if max(abs(a - b) for a, b in zip(p, first)) > 40:
            break
        filled += 1
    return filled


def bar_visible(screen, origin):
    return not all(e2e.is_azure(p) for p in screen.region(e2e.PROGRESS_LINE, origin))


def press_install(ctx):
    ctx.desktop.click(*e2e.INSTALL_BUTTON)
    for _ in range(20):
        time.sleep(0.1)
        if bar_visible(Screen(), e2e.WINDOW):
            return
    raise StepFailed("no progress bar runs")


def drag(ctx, start, offset):
    """Drags with the left button from `start` (screen) by `offset`, in small steps."""
    ctx.desktop.xdotool("mousemove", *start)
    time.sleep(0.2)
    ctx.desktop.xdotool("mousedown", "1")
    for i in range(1, 11):
        ctx.desktop.xdotool("mousemove", start[0] + offset[0] * i // 10, start[1] + offset[1] * i // 10)
        time.sleep(0.05)
    ctx.desktop.xdotool("mouseup", "1")
    time.sleep(0.3)


def skinned_box_button(ctx, box, which):
    """Clicks "是" (which=1) or "否" (which=2) of a skinned two-button box."""
    ctx.desktop.settled_screen()  # its show effect has played: it has its final place
    x, y, w, h = ctx.desktop.geometry(box)
    ctx.desktop.click(w - 133 if which == 1 else w - 51, h - 19, origin=(x, y))


def machine_untouched(ctx):
    check(not os.path.exists(os.path.join(ctx.machine.drive_d, "quillsuite")), "D:\\quillsuite is left")
    check(not os.path.lexists(os.path.join(ctx.machine.drive_d, "quill.zip")), "D:\\quill.zip is left")
    check(not os.path.exists(ctx.machine.marker), "the marker file is left")
    check(not ctx.machine.uninstall_values(), "the uninstall key is left")


# --- the steps -------------------------------------------------------------------------

STEPS = []


def step(function):
    STEPS.append(function)
    return function


@step
def install_stays_responsive(ctx):
    """While the worker installs on a slow disk, the window follows a drag, is drawn at its
    new place, and the bar's value rises; then the install ends with 0."""
    installer, window = start_slow(ctx)
    press_install(ctx)
    start = (e2e.WINDOW[0] + BACKGROUND[0], e2e.WINDOW[1] + BACKGROUND[1])
    drag(ctx, start, (120, 60))
    moved = ctx.desktop.geometry(window)
    # The drag starts with the first move after the press, so that step may be lost.
    dx, dy = moved[0] - e2e.WINDOW[0], moved[1] - e2e.WINDOW[1]
    check(100 <= dx <= 120 and 50 <= dy <= 60, "the window did not follow the drag: %s" % (moved,))
    check(installer.running(), "the install ended before the checks")
    ctx.desktop.rest_pointer()
    origin = moved[:2]
    first = Screen()
    page = first.region((4, 26, 345, 4), origin)
    check(all(e2e.is_azure(p) for p in page), "the page is not drawn at its new place")
    check(bar_visible(first, origin), "no progress bar at the new place")
    fills = [bar_fill(first, origin)]
    for _ in range(6):
        time.sleep(1.0)
        fills.append(bar_fill(Screen(), origin))
        if fills[-1] > fills[0]:
            break
    print("bar fill while the worker runs: %s of %d columns" % (fills, e2e.PROGRESS_LINE[2]), flush=True)
    check(fills[-1] > fills[0], "the bar did not rise while the worker ran: %s" % fills)
    check(fills[-1] < e2e.PROGRESS_LINE[2], "the bar is full while the worker runs: %s" % fills)
    check(installer.wait_exit(300) == 0, "the install did not end with 0")
    ctx.machine.wait_for_stamp()
    ctx.machine.stop_product()
    check(os.path.exists(os.path.join(ctx.machine.drive_d, "quillsuite", "quill.exe")), "nothing was installed")


@step
def cancel_yes_undoes(ctx):
    """Alt+F4 while it installs asks "确定要取消安装吗？" in the skinned box; "是" undoes the
    install and ends with 1, leaving drive D:, the marker and the registry as they were."""
    installer, window = start_slow(ctx)
    press_install(ctx)
    time.sleep(1.0)  # files are being written
    before = set(ctx.desktop.windows())
    ctx.desktop.key("alt+F4", over=(e2e.WINDOW[0] + 300, e2e.WINDOW[1] + 120))
    box = ctx.desktop.wait_window("^提示$", timeout=15, exclude=before)
    skinned_box_button(ctx, box, 1)
    check(installer.wait_exit(120) == 1, "the cancelled install did not end with 1")
    machine_untouched(ctx)


@step
def retry_after_failure(ctx):
    """A folder where the program must go fails the install: the failure box names it and
    says the changes were undone, the page is idle again ("退出" back), and once the folder
    is gone a second "安装" installs and ends with 0."""
    blocker = os.path.join(ctx.machine.drive_d, "quillsuite", "quill.exe")
    os.makedirs(blocker)
    installer, window, fresh = e2e.start_page(ctx)
    before = set(ctx.desktop.windows())
    ctx.desktop.click(*e2e.INSTALL_BUTTON)
    box = ctx.desktop.wait_window("^安装失败$", timeout=60, exclude=before)
    ctx.desktop.settled_screen()
    x, y, w, h = ctx.desktop.geometry(box)
    ctx.desktop.click(w - 51, h - 19, origin=(x, y))
    ctx.desktop.wait_no_window(box)
    screen = ctx.desktop.settled_screen()
    check(installer.running(), "the installer ended after the failure")
    exit_rect = (216, 233, 80, 32)
    check(e2e.same(screen.region(exit_rect), fresh.region(exit_rect)), "\"退出\" is not back")
    check(e2e.same(screen.region(e2e.INSTALL_BUTTON_RECT), fresh.region(e2e.INSTALL_BUTTON_RECT)),
          "\"安装\" is not enabled again")
    check(all(e2e.is_azure(p) for p in screen.region(e2e.PROGRESS_LINE)), "the progress bar is still shown")
    check(sorted(os.listdir(os.path.join(ctx.machine.drive_d, "quillsuite"))) == ["quill.exe"],
          "the failed install left files: %s" % os.listdir(os.path.join(ctx.machine.drive_d, "quillsuite")))
    check(not os.path.exists(ctx.machine.marker), "the failed install left the marker")
    shutil.rmtree(os.path.join(ctx.machine.drive_d, "quillsuite"))
    ctx.desktop.click(*e2e.INSTALL_BUTTON)
    check(installer.wait_exit(120) == 0, "the second install did not end with 0")
    started = ctx.machine.wait_for_stamp()
    ctx.machine.stop_product()
    check(started, "the installed program did not start")


@step
def small_disk_refused(ctx):
    """With D: on a 25 MB disk (a tmpfs, where the machine lets this step mount one) the
    install, which needs the 8.8 MB archive beside the 18.5 MB it unpacks, is refused before
    any write: the failure box appears and D: and the marker stay as they were."""
    mount_point = os.path.join(ctx.args.build, "small-drive")
    os.makedirs(mount_point, exist_ok=True)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=25m", "tmpfs", mount_point],
                             capture_output=True).returncode == 0
    if not mounted:
        print("SKIP small_disk_refused: no tmpfs can be mounted on this machine", flush=True)
        return
    ctx.cleanup.append(lambda: subprocess.run(["umount", mount_point], capture_output=True))
    os.remove(ctx.machine.drive_link)
    os.symlink(mount_point, ctx.machine.drive_link)
    ctx.cleanup.append(ctx.machine.restore_drive_d)
    installer, window, _ = e2e.start_page(ctx)
    before = set(ctx.desktop.windows())
    ctx.desktop.click(*e2e.INSTALL_BUTTON)
    box = ctx.desktop.wait_window("^安装失败$", timeout=60, exclude=before)
    check(os.listdir(mount_point) == [], "the refused install wrote on D:: %s" % os.listdir(mount_point))
    check(not os.path.exists(ctx.machine.marker), "the refused install wrote the marker")
    ctx.desktop.settled_screen()
    x, y, w, h = ctx.desktop.geometry(box)
    ctx.desktop.click(w - 51, h - 19, origin=(x, y))
    ctx.desktop.wait_no_window(box)
    ctx.desktop.key("alt+F4", over=(e2e.WINDOW[0] + 300, e2e.WINDOW[1] + 120))
    check(installer.wait_exit(20) == 1, "a close after the refusal did not end with 1")


def main():
    return e2e.main(STEPS, extra=("--slow-exe",))


if __name__ == "__main__":
    sys.exit(main())

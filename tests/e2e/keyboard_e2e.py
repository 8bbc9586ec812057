#!/usr/bin/env python3
"""The installer from the keyboard alone, end to end: no click at all. The real
QuillonSetup.exe under Wine on the test display, keys sent with xdotool (with the pointer
resting over an empty part of the page, since Wine gives keys to the window under it),
judged by screenshots, the files the install leaves and the exit code.

    keyboard_e2e.py --wine scripts/wine --exe QuillonSetup.exe --build BUILD --payload ZIP [STEP...]

Shares its helpers and its step runner with installer_e2e.py.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import installer_e2e as e2e  # noqa: E402
from installer_e2e import StepFailed, check  # noqa: E402

KEY_STEPS = []

# An empty azure spot of the page, right of the logo: no element reacts to the pointer there.
QUIET_SPOT = (e2e.WINDOW[0] + 300, e2e.WINDOW[1] + 80)
EXIT_BUTTON_RECT = (216, 233, 80, 32)


def key_step(function):
    KEY_STEPS.append(function)
    return function


def keys(ctx, *names):
    for name in names:
        ctx.desktop.key(name, over=QUIET_SPOT)


def ring_column(screen, rect):
    """The mean brightness of the column 2 pixels inside a button's left edge, over its
    middle rows: where the focus cue's ring runs."""
    x, y, w, h = rect
    pixels = screen.region((x + 2, y + 8, 1, h - 16))
    return sum(sum(p) for p in pixels) / (3 * len(pixels))


def bar_runs():
    return not all(e2e.is_azure(p) for p in e2e.Screen().region(e2e.PROGRESS_LINE))


@key_step
def keyboard_install(ctx):
    """Enter on a fresh page installs: the focus starts on "安装". The install ends with 0
    and leaves the payload's files."""
    installer, _, _ = e2e.start_page(ctx)
    keys(ctx, "Return")
    check(installer.wait_exit(120) == 0, "the installer did not end with 0")
    started = ctx.machine.wait_for_stamp()
    ctx.machine.stop_product()
    check(started, "the installed program did not start (no stamp)")
    e2e.check_payload_installed(ctx.machine.installed_files(), ctx.args.payload)


@key_step
def escape_asks(ctx):
    """Esc asks the exit question, as "退出" does; No keeps the installer running."""
    installer, window, _ = e2e.start_page(ctx)
    keys(ctx, "Escape")
    question = ctx.desktop.wait_window("^提示$", exclude=(window,))
    x, y, w, h = ctx.desktop.geometry(question)
    time.sleep(1.0)  # the box takes the keyboard a moment after it is mapped
    ctx.desktop.key("n", over=(x + w // 2, y + h // 2))
    ctx.desktop.wait_no_window(question)
    time.sleep(0.5)
    check(installer.running(), "No ended the installer")
    check(not os.path.exists(ctx.machine.marker), "the marker file was written")


@key_step
def space_clears_box(ctx):
    """Shift+Tab twice reaches the terms box, Space clears it and disables "安装"; Enter
    then installs nothing."""
    installer, _, fresh = e2e.start_page(ctx)
    keys(ctx, "shift+Tab", "shift+Tab", "space")
    cleared = ctx.desktop.settled_screen()
    check(not e2e.same(fresh.region(e2e.INSTALL_BUTTON_RECT), cleared.region(e2e.INSTALL_BUTTON_RECT)),
          "安装 did not change when the box was cleared")
    keys(ctx, "Return")
    time.sleep(1.5)
    check(not bar_runs(), "a progress bar runs after Enter with the box cleared")
    check(installer.running(), "the installer ended")
    check(not os.path.exists(ctx.machine.marker), "the marker file was written")
    check(not os.path.exists(os.path.join(ctx.machine.drive_d, "quillsuite")), "something was installed")


@key_step
def focus_cue(ctx):
    """A fresh page shows no focus cue, though "安装" has the focus; after Tab a ring shows
    inside "退出", which now has it."""
    _, _, fresh = e2e.start_page(ctx)
    install_fresh = ring_column(fresh, e2e.INSTALL_BUTTON_RECT)
    exit_fresh = ring_column(fresh, EXIT_BUTTON_RECT)
    check(abs(install_fresh - exit_fresh) < 12,
          "the focused 安装 looks different from 退出 on a fresh page (%.0f, %.0f)" % (install_fresh, exit_fresh))
    keys(ctx, "Tab")
    after = ctx.desktop.settled_screen()
    exit_after = ring_column(after, EXIT_BUTTON_RECT)
    check(exit_after < exit_fresh - 60, "no focus ring in 退出 after Tab (%.0f, before %.0f)" % (exit_after, exit_fresh))
    check(abs(ring_column(after, e2e.INSTALL_BUTTON_RECT) - install_fresh) < 12, "安装 kept a ring")


if __name__ == "__main__":
    # installer_e2e's runner, over these steps.
    e2e.STEPS[:] = KEY_STEPS
    sys.exit(e2e.main())

#!/usr/bin/env python3
"""The pointer on the installer's page, as a new user moves it: clicks after the pointer
left the window and came straight back, a click on the terms link again after the terms box
was closed with Alt+F4 without moving the mouse, and a double click in the folder field.
(A pointer resting where the window appears cannot be staged here: Wine moves the pointer to
the middle of the screen when a program starts. The window-host tests press without a move.)

    pointer_e2e.py --wine scripts/wine --exe QuillonSetup.exe --build BUILD --payload ZIP [STEP...]

Shares installer_e2e.py's helpers, its screenshots and its Wine trace of a failing step.
"""
import re
import sys
import time

import installer_e2e as e2e
from installer_e2e import (AGREE_BOX, FAR_AWAY, FOLDER_FIELD, INSTALL_BUTTON, INSTALL_BUTTON_RECT, TERMS_LINK,
                           TERMS_TITLE, WINDOW, WINDOW_TITLE, Screen, check, same, start_page)

STEPS = []
SEPARATE_CLICKS = 0.7  # seconds between clicks that must not make a double click


def step(function):
    STEPS.append(function)
    return function


def install_button_look(ctx):
    return ctx.desktop.settled_screen().region(INSTALL_BUTTON_RECT)


def leave_and_come_back(ctx, point):
    """The pointer leaves the window from `point` and comes straight back onto it."""
    ctx.desktop.point_at(*point)
    ctx.desktop.xdotool("mousemove", *FAR_AWAY)
    ctx.desktop.xdotool("mousemove", WINDOW[0] + point[0], WINDOW[1] + point[1])
    ctx.desktop.pointer = (WINDOW[0] + point[0], WINDOW[1] + point[1])


@step
def leave_and_come_back_to_the_box(ctx):
    """After the pointer left the window from the terms box and came straight back, the box
    shows its hover face again and three clicks tick, clear and tick it: "安装" follows."""
    _, _, fresh = start_page(ctx)
    enabled = fresh.region(INSTALL_BUTTON_RECT)
    for clicks, ticked in ((1, False), (3, True), (2, True)):
        leave_and_come_back(ctx, AGREE_BOX)
        ctx.desktop.point_at(*AGREE_BOX, hover=False)
        for _ in range(clicks):
            ctx.desktop.xdotool("click", "1")
            time.sleep(SEPARATE_CLICKS)
        look = install_button_look(ctx)
        check(same(look, enabled) == ticked,
              "after leaving and coming back, %d click(s) left \"安装\" %s" %
              (clicks, "disabled" if ticked else "enabled"))


@step
def leave_and_come_back_hover(ctx):
    """The pointer leaves the window from "安装" and comes straight back: the button shows its
    hover face again without another move."""
    start_page(ctx)
    normal = Screen().region(INSTALL_BUTTON_RECT)
    leave_and_come_back(ctx, INSTALL_BUTTON)
    deadline = time.time() + e2e.HOVER_TIMEOUT
    while time.time() < deadline and Screen().region(INSTALL_BUTTON_RECT) == normal:
        time.sleep(0.05)
    check(Screen().region(INSTALL_BUTTON_RECT) != normal, "\"安装\" shows no hover face after coming back")


@step
def terms_link_after_alt_f4(ctx):
    """Click the terms link, close the box with Alt+F4 without moving the mouse, then click
    the link again: the box opens again, three times in a row."""
    _, window, _ = start_page(ctx)
    ctx.desktop.point_at(*TERMS_LINK)
    for attempt in range(3):
        ctx.desktop.xdotool("click", "1")
        box = ctx.desktop.wait_window(re.escape(TERMS_TITLE), exclude=(window,))
        ctx.desktop.settled_screen_here()
        # The keyboard goes to the box as on Windows, while the pointer stays on the link
        # (without a window manager the keys would otherwise follow the pointer).
        ctx.desktop.xdotool("windowfocus", "--sync", box)
        ctx.desktop.xdotool("key", "alt+F4")
        ctx.desktop.wait_no_window(box)
        time.sleep(0.3)
        check(ctx.desktop.windows(re.escape(WINDOW_TITLE)), "the installer window is gone (attempt %d)" % (attempt + 1))


@step
def double_click_selects_the_folder(ctx):
    """A double click in the folder field selects its text: the field shows the selection."""
    _, _, fresh = start_page(ctx)
    x, y, w, h = FOLDER_FIELD
    ctx.desktop.point_at(x + 12, y + h // 2, hover=False)
    ctx.desktop.xdotool("click", "--repeat", "2", "--delay", "80", "1")
    screen = ctx.desktop.settled_screen()
    check(not same(screen.region(FOLDER_FIELD), fresh.region(FOLDER_FIELD)), "the double click selected nothing")


def main():
    args = e2e.parse_arguments()
    chosen = [s for s in STEPS if not args.steps or s.__name__ in args.steps]
    return 1 if e2e.run_steps(chosen, args) else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The installer at display scales above 100%: the page laid out at 120, 144 and 192 DPI
(window size, the bottom panel's top edge, a click on "安装" that installs, a caption that
grows), and the terms box at 144 DPI (inside the work area, its button clickable).

    dpi_e2e.py --wine scripts/wine --exe QuillonSetup.exe --build BUILD --payload ZIP [STEP...]

Wine takes the DPI from HKCU\\Control Panel\\Desktop\\LogPixels when its server starts. The
steps change it in a prefix of their own (BUILD/wineprefix-dpi, made by scripts/wine like
the usual one, with drive D: in the same place), so the other tests never see another DPI.
Shares installer_e2e.py's helpers, its screenshots and its Wine trace of a failing step.
"""
import os
import re
import subprocess
import sys

import installer_e2e as e2e
from installer_e2e import (INSTALL_BUTTON, TERMS_LINK, TERMS_TITLE, WINDOW, WINDOW_TITLE, SCREEN_H,
                           SCREEN_W, Screen, check, is_azure, is_white)

STEPS = []
BASE_DPI = 96
PANEL_TOP = 191            # the bottom panel's top edge, in page units
CAPTION = (25, 2, 175, 22)  # the caption text's band beside the icon, in page units
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"


def step(function):
    STEPS.append(function)
    return function


def scaled(value, dpi):
    """A page length in units as the window shows it at `dpi` (rounded like the toolkit)."""
    return int(value * dpi / BASE_DPI + 0.5)


class DpiPrefix:
    """The steps' own Wine prefix, and the DPI its server reports."""

    def __init__(self, args):
        self.args = args
        self.path = os.path.join(args.build, "wineprefix-dpi")
        self.env = dict(os.environ, WINEPREFIX=self.path)

    def run(self, *command, timeout=120):
        # No pipes: a Wine service started by this command would hold them open for good.
        subprocess.run(list(command), env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout, check=False)

    def use(self, dpi):
        """Sets LogPixels and restarts the prefix's server, which reads it when it starts."""
        self.run(self.args.wine, "reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                 "/f", timeout=300)  # the first call makes the prefix
        self.stop()
        self.run("wineserver", "-p")
        self.run(self.args.wine, "cmd", "/c", "exit", "0")  # services start here, not in a step
        os.environ["WINEPREFIX"] = self.path  # the installer and the Machine helpers use it

    def stop(self):
        self.run("wineserver", "-k")
        self.run("wineserver", "-w")


def page_window(dpi):
    return (scaled(WINDOW[0], dpi), scaled(WINDOW[1], dpi), scaled(WINDOW[2], dpi), scaled(WINDOW[3], dpi))


def at(point, dpi):
    """A point of the page (units) on the screen at `dpi`."""
    window = page_window(dpi)
    return (window[0] + scaled(point[0], dpi), window[1] + scaled(point[1], dpi))


def caption_glyph_height(screen, dpi):
    """How many rows of the caption band hold white text pixels (the caption is white on azure)."""
    window = page_window(dpi)
    x0, y0, w, h = (scaled(v, dpi) for v in CAPTION)
    rows = [y for y in range(y0, y0 + h)
            if any(is_white(screen.pixel(window[0] + x, window[1] + y)) for x in range(x0, x0 + w))]
    return (max(rows) - min(rows) + 1) if rows else 0


def start_at(ctx):
    installer, window, screen = e2e.start_page(ctx)
    return installer, window, screen


def check_page_geometry(ctx, dpi, window, screen):
    wanted = page_window(dpi)
    got = ctx.desktop.geometry(window)
    check(all(abs(a - b) <= 1 for a, b in zip(got, wanted)),
          "at %d DPI the window is %s, not %s (within a pixel)" % (dpi, got, wanted))
    x0, x1 = wanted[0] + scaled(8, dpi), wanted[0] + scaled(60, dpi)
    boundary = wanted[1] + scaled(PANEL_TOP, dpi)
    above = [screen.pixel(x, boundary - 3) for x in range(x0, x1)]
    below = [screen.pixel(x, boundary + 2) for x in range(x0, x1)]
    check(all(is_azure(p) for p in above), "at %d DPI the page is not azure just above y %d" % (dpi, boundary))
    check(all(is_white(p) for p in below), "at %d DPI the panel is not white just below y %d" % (dpi, boundary))


def click_install_and_check(ctx, installer, dpi):
    x, y = at(INSTALL_BUTTON, dpi)
    ctx.desktop.click(x, y, origin=(0, 0))
    check(installer.wait_exit(120) == 0, "at %d DPI the install did not end with 0" % dpi)
    started = ctx.machine.wait_for_stamp()
    ctx.machine.stop_product()
    check(started, "at %d DPI the installed program did not start" % dpi)
    e2e.check_payload_installed(ctx.machine.installed_files(), ctx.args.payload)


@step
def page_geometry(ctx):
    """At 120, 144 and 192 DPI the window has the scaled size (within a pixel), the bottom
    panel starts at the scaled y, a click at the scaled centre of "安装" installs, and the
    caption's glyphs are taller than at 96 DPI and grow with the scale."""
    prefix = DpiPrefix(ctx.args)
    ctx.cleanup.append(prefix.stop)
    heights = {}
    for dpi in (BASE_DPI, 120, 144, 192):
        prefix.use(dpi)
        ctx.machine = e2e.Machine(ctx.args)  # drive D:, the key and the marker of this prefix
        ctx.machine.clean()
        installer, window, screen = start_at(ctx)
        check_page_geometry(ctx, dpi, window, screen)
        heights[dpi] = caption_glyph_height(screen, dpi)
        if dpi == 144:
            save_page_picture(ctx, dpi)
        if dpi != BASE_DPI:
            click_install_and_check(ctx, installer, dpi)
        installer.kill()
    order = sorted(heights)
    check(heights[BASE_DPI] > 0, "no caption text at 96 DPI")
    check(all(heights[a] < heights[b] for a, b in zip(order, order[1:])),
          "the caption's glyph height does not grow with the scale: %s" % heights)
    check(heights[192] >= 1.7 * heights[BASE_DPI], "the caption at 192 DPI is only %s" % heights)


@step
def terms_box_at_144(ctx):
    """At 144 DPI the terms box opens inside the work area (the screen) and its button,
    "确定", closes it."""
    prefix = DpiPrefix(ctx.args)
    ctx.cleanup.append(prefix.stop)
    prefix.use(144)
    ctx.machine = e2e.Machine(ctx.args)
    installer, window, _ = start_at(ctx)
    ctx.desktop.click(*at(TERMS_LINK, 144), origin=(0, 0))
    box = ctx.desktop.wait_window(re.escape(TERMS_TITLE), exclude=(window,))
    ctx.desktop.settled_screen()
    x, y, w, h = ctx.desktop.geometry(box)
    check(x >= 0 and y >= 0 and x + w <= SCREEN_W and y + h <= SCREEN_H,
          "the terms box at %d,%d %dx%d leaves the screen" % (x, y, w, h))
    check(w >= scaled(321, 144), "the terms box is only %d wide" % w)
    # Its one button sits 51 x 19 units from the bottom-right corner. A box as large as the
    # screen may already have it under the resting pointer: no hover face to wait for, the
    # box closing is what counts.
    ctx.desktop.click(x + w - scaled(51, 144), y + h - scaled(19, 144), origin=(0, 0), hover=False)
    ctx.desktop.wait_no_window(box)
    check(installer.running(), "the installer ended")


def save_page_picture(ctx, dpi):
    """Keeps the page's screenshot in the build folder (the README's picture comes from it)."""
    x, y, w, h = page_window(dpi)
    shot = os.path.join(ctx.args.build, "e2e-page-%d.png" % dpi)
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", shot],
                   capture_output=True)


if __name__ == "__main__":
    sys.exit(e2e.main(STEPS))

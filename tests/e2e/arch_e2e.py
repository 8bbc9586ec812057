#!/usr/bin/env python3
"""The shipped i686 installer against the x86_64 build of the same sources, on one display:
the i686 stage runs the 32-bit program under qemu (scripts/with-i686), and the 64-bit one
runs natively beside it in its own Wine prefix.

    arch_e2e.py --wine scripts/wine --exe QuillonSetup.exe --build BUILD --payload ZIP
                --other-build X86_64_BUILD [STEP...]

Runs under scripts/with-display. Shares the helpers of installer_e2e.py. Without an x86_64
build (QuillonSetup.exe in X86_64_BUILD/bin) it has nothing to compare with and ends with 77,
which CTest reports as skipped.
"""
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import installer_e2e as e2e  # noqa: E402

SKIPPED = 77
PAGE = (0, 0, 353, 287)
SLOGAN = (8, 120, 335, 32)   # the glowing "免费   轻巧   安全   可靠" label
CORNER_LEVELS = 8            # how far a button's anti-aliased corner pixel may differ
MAX_CORNER_PIXELS = 16       # how many such pixels there may be (two at each of the button corners)
SLOGAN_TEXT_SHARE = 0.1      # how far the count of the slogan's glyph pixels may differ
STEPS = []


def step(function):
    STEPS.append(function)
    return function


def other_exe(args):
    return os.path.join(args.other_build, "bin", "QuillonSetup.exe")


def save_ppm(screen, path):
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (e2e.SCREEN_W, e2e.SCREEN_H) + screen.data)


class OtherArchPage:
    """The x86_64 installer's page, started through scripts/wine with that build's arch,
    build folder and Wine prefix (a 64-bit program runs natively inside the namespace too)."""

    def __init__(self, ctx):
        build = ctx.args.other_build
        self.env = dict(os.environ, QUILLON_ARCH="x86_64", QUILLON_BUILD_DIR=build,
                        WINEPREFIX=os.path.join(build, "wineprefix"))
        self.process = subprocess.Popen([ctx.args.wine, other_exe(ctx.args)], env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

    def close(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        # That prefix's server is not the stage's persistent one: stop it with the page.
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)


def page_of(ctx, start):
    """Starts a page, waits for it to settle, and returns its screenshot; the page is closed."""
    before = set(ctx.desktop.windows())
    closer = start()
    try:
        deadline = time.time() + 60
        window = None
        while window is None and time.time() < deadline:
            found = [w for w in ctx.desktop.windows(re.escape(e2e.WINDOW_TITLE)) if w not in before]
            window = found[0] if found else None
            time.sleep(0.2)
        e2e.check(window is not None, "no page window appeared")
        screen = ctx.desktop.settled_screen()
        e2e.check_fresh_page(ctx, ctx.desktop.wait_window(re.escape(e2e.WINDOW_TITLE)), screen)
        return screen
    finally:
        closer()
        ctx.desktop.rest_pointer()
        time.sleep(1.0)


def pixels(screen, rect):
    """The pixels of a rectangle in window coordinates, with their coordinates."""
    x0, y0, w, h = rect
    return {(x, y): screen.pixel(e2e.WINDOW[0] + x, e2e.WINDOW[1] + y)
            for y in range(y0, y0 + h) for x in range(x0, x0 + w)}


def inside(point, rect):
    return rect[0] <= point[0] < rect[0] + rect[2] and rect[1] <= point[1] < rect[1] + rect[3]


def text_pixels(page):
    """The slogan's white glyph pixels, and their bounding box."""
    found = [point for point, p in page.items() if inside(point, SLOGAN) and min(p) >= 225]
    if not found:
        return 0, None
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return len(found), (min(xs), min(ys), max(xs), max(ys))


@step
def same_page_as_x86_64(ctx):
    """The fresh page of the i686 build and of the x86_64 build are the same: the window's
    place and size, every picture, control and text at the same pixels. The program draws the
    same integer geometry on both; what differs is Wine's gdiplus.dll, a 32-bit build (x87
    floating point) in one process and a 64-bit one (SSE2) in the other, which round
    anti-aliasing coverage, glyph positions and bicubic weights differently. So two things may
    differ, and only so far: the anti-aliased corner pixels of the rounded buttons, by a few
    levels; and the glowing slogan, centred on a half pixel, which the 32-bit gdiplus rounds
    one pixel to the left (seen: glyphs at x 42-309 against 43-310, as many glyph pixels), so
    its halo and glyph edges move with it. Its glyphs must keep their size, row and number of
    pixels, and move by one pixel at most."""
    def start_i686():
        installer = e2e.Installer(ctx.args, trace=ctx.trace)
        return installer.kill

    def start_x86_64():
        return OtherArchPage(ctx).close

    i686_screen = page_of(ctx, start_i686)
    x86_64_screen = page_of(ctx, start_x86_64)
    i686, x86_64 = pixels(i686_screen, PAGE), pixels(x86_64_screen, PAGE)
    outside = [point for point in i686 if not inside(point, SLOGAN) and i686[point] != x86_64[point]]
    far = [point for point in outside if max(abs(u - v) for u, v in zip(i686[point], x86_64[point])) > CORNER_LEVELS]
    (count, box), (other_count, other_box) = text_pixels(i686), text_pixels(x86_64)
    moved = box is not None and other_box is not None and abs(box[0] - other_box[0]) <= 1 and \
        box[1] == other_box[1] and box[2] - box[0] == other_box[2] - other_box[0] and box[3] == other_box[3]
    same = not far and len(outside) <= MAX_CORNER_PIXELS and moved and \
        abs(count - other_count) <= other_count * SLOGAN_TEXT_SHARE
    if not same:
        for name, screen in (("i686", i686_screen), ("x86_64", x86_64_screen)):
            save_ppm(screen, os.path.join(ctx.args.build, "e2e-same_page_as_x86_64.%s.ppm" % name))
    e2e.check(not far, "%d pixels outside the slogan differ by more than %d levels, the first at %s "
              "(both pages: e2e-same_page_as_x86_64.*.ppm)" % (len(far), CORNER_LEVELS, far[:1]))
    e2e.check(len(outside) <= MAX_CORNER_PIXELS, "%d pixels outside the slogan differ: %s" % (len(outside), outside[:8]))
    e2e.check(moved, "the slogan's glyphs cover %s on i686 and %s on x86_64" % (box, other_box))
    e2e.check(abs(count - other_count) <= other_count * SLOGAN_TEXT_SHARE,
              "the slogan has %d glyph pixels on i686 and %d on x86_64" % (count, other_count))


def main():
    e2e.STEPS[:] = STEPS
    # The x86_64 build is looked for before anything starts.
    argv = sys.argv[1:]
    other = argv[argv.index("--other-build") + 1] if "--other-build" in argv else None
    if other and not os.path.isfile(os.path.join(other, "bin", "QuillonSetup.exe")):
        print("skipped: no x86_64 build in %s (QUILLON_ARCH=x86_64 scripts/build makes it)" % other)
        return SKIPPED
    return e2e.main(extra=("--other-build",))


if __name__ == "__main__":
    sys.exit(main())

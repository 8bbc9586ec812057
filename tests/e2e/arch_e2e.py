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


def differing_pixels(a, b, rect):
    return [(x, y) for y in range(rect[1], rect[1] + rect[3]) for x in range(rect[0], rect[0] + rect[2])
            if a.pixel(e2e.WINDOW[0] + x, e2e.WINDOW[1] + y) != b.pixel(e2e.WINDOW[0] + x, e2e.WINDOW[1] + y)]


@step
def same_page_as_x86_64(ctx):
    """The fresh page of the i686 build and of the x86_64 build are the same, pixel for pixel:
    the window's place and size, the toolkit's drawing through the GDI+ flat calls, the
    pictures, the text and its layout do not depend on the pointer size."""
    def start_i686():
        installer = e2e.Installer(ctx.args, trace=ctx.trace)
        return installer.kill

    def start_x86_64():
        return OtherArchPage(ctx).close

    i686 = page_of(ctx, start_i686)
    x86_64 = page_of(ctx, start_x86_64)
    differing = differing_pixels(i686, x86_64, PAGE)
    if differing:
        for name, screen in (("i686", i686), ("x86_64", x86_64)):
            save_ppm(screen, os.path.join(ctx.args.build, "e2e-same_page_as_x86_64.%s.ppm" % name))
    e2e.check(not differing, "%d pixels of the page differ from the x86_64 page, the first at %s "
              "(both pages: e2e-same_page_as_x86_64.*.ppm)" % (len(differing), differing[:1]))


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

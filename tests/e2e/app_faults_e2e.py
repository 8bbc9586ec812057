#!/usr/bin/env python3
"""The installer end to end on machines that differ from the usual one: the real
QuillonSetup.exe under Wine on the test display, driven and judged as in installer_e2e.py,
whose helpers this module shares.

    app_faults_e2e.py --wine scripts/wine --exe QuillonSetup.exe --build BUILD --payload ZIP [STEP...]
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import installer_e2e as e2e  # noqa: E402

STEPS = []


def step(function):
    STEPS.append(function)
    return function


def program_files(machine):
    return os.path.join(machine.prefix, "drive_c", "Program Files")


@step
def no_drive_d(ctx):
    """Without a drive D: the field starts in the system's program folder, and "安装" installs
    the product there and ends with 0 (not "无法创建安装目录" after a full progress bar)."""
    machine = ctx.machine
    target = os.path.join(program_files(machine), "quillsuite")

    def remove_installed():
        shutil.rmtree(target, ignore_errors=True)
        archive = os.path.join(program_files(machine), "quill.zip")
        if os.path.lexists(archive):
            os.remove(archive)

    remove_installed()
    os.remove(machine.drive_link)
    ctx.cleanup.append(machine.restore_drive_d)
    ctx.cleanup.append(remove_installed)
    installer, _, _ = e2e.start_page(ctx)
    ctx.desktop.click(*e2e.INSTALL_BUTTON)
    code = installer.wait_exit(120)
    machine.stop_product()
    e2e.check(code == 0, "the install without drive D: ended with %s, not 0" % code)
    expected = {name: data for name, data in e2e.payload_files(ctx.args.payload).items()}
    for name, data in expected.items():
        path = os.path.join(program_files(machine), *name.split("/"))
        e2e.check(os.path.exists(path), "%s is not in the program folder" % name)
        installed = open(path, "rb").read()
        if name == e2e.UNINSTALLER_NAME:
            e2e.check(e2e.is_uninstaller(installed), "Uninst.exe is not the installer without its payload")
            continue
        e2e.check(installed == data, "%s differs from the payload" % name)
    values = machine.uninstall_values()
    wanted = ("REG_SZ", r"C:\Program Files\quillsuite\quill.exe")
    e2e.check(values.get("DisplayIcon") == wanted, "DisplayIcon is %r" % (values.get("DisplayIcon"),))


def main():
    e2e.STEPS[:] = STEPS
    return e2e.main()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Signing end to end: scripts/package --sign with a self-signed code-signing certificate made
here by openssl (no key is kept), judged by osslsigncode verify, by the signed installer and the
Uninst.exe it writes under Wine, by signed installers with a changed byte, and by refusals.

    sign_e2e.py --wine scripts/wine --exe QuillonSetup.exe --build BUILD --payload ZIP
                --source SOURCE_DIR --arch ARCH [STEP...]

Runs under scripts/with-display. Shares the helpers of installer_e2e.py and deploy_e2e.py.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installer_e2e import main as installer_main  # noqa: E402
from installer_e2e import check, is_uninstaller  # noqa: E402
from deploy_e2e import make_product, nothing_written, pe_sections, registry_values, run, tree  # noqa: E402

PASSWORD = "quillon test 签名"
STEPS = []


def step(function):
    STEPS.append(function)
    return function


def workspace(ctx):
    work = os.path.join(ctx.args.build, "e2e-sign")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    ctx.cleanup.append(lambda: shutil.rmtree(work, ignore_errors=True))
    return work


def make_certificate(work):
    """A self-signed code-signing certificate: (PKCS#12 file, its password file, the PEM
    certificate that verification trusts)."""
    key, pem, pfx, password = (os.path.join(work, n) for n in ("key.pem", "cert.pem", "cert.pfx", "password.txt"))
    with open(password, "w", encoding="utf-8") as out:
        out.write(PASSWORD + "\n")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", pem,
                    "-days", "2", "-subj", "/CN=Quillon Test Publisher", "-addext", "extendedKeyUsage=codeSigning",
                    "-addext", "keyUsage=digitalSignature", "-addext", "basicConstraints=critical,CA:FALSE"],
                   check=True, capture_output=True)
    subprocess.run(["openssl", "pkcs12", "-export", "-out", pfx, "-inkey", key, "-in", pem,
                    "-passout", "file:" + password], check=True, capture_output=True)
    os.remove(key)
    return pfx, password, pem


def package(ctx, arguments, env_extra=None):
    env = dict(os.environ)
    env.pop("QUILLON_SIGN_PASSWORD", None)
    env.update(QUILLON_ARCH=ctx.args.arch, QUILLON_PACKAGE_BUILD=os.path.join(ctx.args.build, "package-build"))
    env.update(env_extra or {})
    script = os.path.join(ctx.args.source, "scripts", "package")
    return subprocess.run([script, *arguments], capture_output=True, text=True, env=env, timeout=1500)


def signed_package(ctx, work):
    """A product folder packaged and signed: (installer, trusted PEM, product folder)."""
    pfx, password, pem = make_certificate(work)
    product = os.path.join(work, "product")
    make_product(product, os.path.join(ctx.args.build, "product", "quill.exe"),
                 os.path.join(ctx.args.build, "product", "Uninst.exe"))
    out = os.path.join(work, "签名 安装.exe")
    result = package(ctx, ["--sign", pfx, "--password-file", password, product, out])
    check(result.returncode == 0, "package --sign failed: %s" % result.stderr[-2000:])
    check(not [n for n in os.listdir(work) if n.startswith(".package")], "package left its work files")
    return out, pem, product


def verify(path, pem):
    """osslsigncode verify accepts `path` against the test certificate, checksum included."""
    result = subprocess.run(["osslsigncode", "verify", "-CAfile", pem, "-in", path], capture_output=True, text=True)
    report = result.stdout + result.stderr
    check(result.returncode == 0 and "Signature verification: ok" in report,
          "%s does not verify: %s" % (os.path.basename(path), report[-1500:]))
    check("invalid PE checksum" not in report, "%s: %s" % (os.path.basename(path), report[:300]))


@step
def signed_install_and_uninstall(ctx):
    """The signed installer verifies and installs with /S /D=; the Uninst.exe it writes is the
    installer without its payload, verifies as signed, and its /S removes the install."""
    work = workspace(ctx)
    out, pem, product = signed_package(ctx, work)
    verify(out, pem)
    target = os.path.join(ctx.machine.drive_d, "signed")
    ctx.cleanup.append(lambda: shutil.rmtree(target, ignore_errors=True))
    code, _ = run(ctx, ["/S", "/D=D:\\signed"], exe=out)
    check(code == 0, "the signed installer ended with %d: %s" % (code, ctx.stderr))
    installed = tree(os.path.join(target, "quillsuite"))
    uninstaller = os.path.join(target, "quillsuite", "Uninst.exe")
    check(is_uninstaller(installed.pop("Uninst.exe", b"")), "Uninst.exe is not the installer without its payload")
    verify(uninstaller, pem)
    installed.pop("uninst.dat", None)
    expected = tree(product)
    expected.pop("Uninst.exe", None)
    check(installed == expected, "the installed tree differs from the folder")
    code, _ = run(ctx, ["/S"], exe="D:\\signed\\quillsuite\\Uninst.exe")
    check(code == 0, "the signed Uninst.exe /S ended with %d: %s" % (code, ctx.stderr))
    for _ in range(150):
        if not os.path.lexists(target) or not os.listdir(target):
            break
        subprocess.run(["sleep", "0.2"])
    check(not os.path.lexists(target) or not os.listdir(target), "left behind: %s" % sorted(tree(target)))
    check(not registry_values(ctx), "the uninstall key is left")
    check(not os.path.exists(ctx.machine.marker), "the marker INI is left")


def changed_copy(data, at, path):
    damaged = bytearray(data)
    damaged[at] ^= 0x10
    with open(path, "wb") as out:
        out.write(damaged)
    return path


@step
def signed_damaged(ctx):
    """A signed installer with one payload byte or one code byte changed, after signing or
    before it (the signature then holds), exits 3 with /S and writes nothing."""
    work = workspace(ctx)
    out, pem, _ = signed_package(ctx, work)
    data = open(out, "rb").read()
    sections = pe_sections(data)
    payload_at, payload_size, _ = sections[".payload"]
    raw_at, raw_size, virtual_size = sections[".text"]
    # A code byte that no instruction run before the check reads (see deploy_e2e.py).
    code_at = raw_at + virtual_size + (raw_size - virtual_size) // 2 if raw_size > virtual_size else \
        raw_at + raw_size // 2
    copies = [("payload byte", changed_copy(data, payload_at + payload_size // 2, os.path.join(work, "payload.exe"))),
              ("code byte", changed_copy(data, code_at, os.path.join(work, "code.exe")))]
    # Changed before signing: the signature is whole, the sum is not.
    built = open(ctx.args.exe, "rb").read()
    built_payload_at, built_payload_size, _ = pe_sections(built)[".payload"]
    unsigned = changed_copy(built, built_payload_at + built_payload_size // 3, os.path.join(work, "unsigned-changed.exe"))
    resigned = os.path.join(work, "resigned.exe")
    subprocess.run(["osslsigncode", "sign", "-pkcs12", os.path.join(work, "cert.pfx"), "-readpass",
                    os.path.join(work, "password.txt"), "-h", "sha256", "-in", unsigned, "-out", resigned],
                   check=True, capture_output=True)
    verify(resigned, pem)
    copies.append(("byte changed before signing", resigned))
    before = tree(ctx.machine.drive_d)
    for what, path in copies:
        code, seen = run(ctx, ["/S", "/D=D:\\signed"], exe=path, watch=True)
        check(code == 3, "%s: exit code %d, not 3" % (what, code))
        check(not seen, "%s: a window appeared" % what)
        nothing_written(ctx, before, what)


@step
def refusals(ctx):
    """A wrong password, a missing certificate and no password at all are refused with a
    message, before anything is built, and no output file is written."""
    work = workspace(ctx)
    pfx, _, _ = make_certificate(work)
    product = os.path.join(work, "product")
    make_product(product, os.path.join(ctx.args.build, "product", "quill.exe"),
                 os.path.join(ctx.args.build, "product", "Uninst.exe"))
    wrong = os.path.join(work, "wrong.txt")
    with open(wrong, "w") as out:
        out.write("not the password\n")
    cases = [
        ("wrong password file", ["--sign", pfx, "--password-file", wrong], None, "wrong password"),
        ("wrong password in the environment", ["--sign", pfx], {"QUILLON_SIGN_PASSWORD": "nope"}, "wrong password"),
        ("missing certificate", ["--sign", os.path.join(work, "none.pfx"), "--password-file", wrong], None,
         "certificate not found"),
        ("no password", ["--sign", pfx], None, "no password"),
    ]
    for what, options, env, message in cases:
        out = os.path.join(work, "refused.exe")
        result = package(ctx, options + [product, out], env)
        check(result.returncode != 0, "%s: package succeeded" % what)
        check(message in result.stderr, "%s: the message is %r" % (what, result.stderr))
        check(not os.path.exists(out), "%s: an output file was written" % what)
        check(sorted(os.listdir(work)) == ["cert.pem", "cert.pfx", "password.txt", "product", "wrong.txt"],
              "%s: files were left: %s" % (what, os.listdir(work)))


def main():
    return installer_main(STEPS, extra=("--source", "--arch"))


if __name__ == "__main__":
    sys.exit(main())

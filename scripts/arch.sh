# Sourced by every script: chooses the arch to build and test, and derives from it the build
# folder, the toolchain file and the Wine loader.
#
#   QUILLON_ARCH       i686 or x86_64. Unset: i686 where this machine runs 32-bit programs,
#                      x86_64 elsewhere (said in one line). The shipped installer is i686.
#   QUILLON_BUILD_DIR  the build folder; default build/ for i686, build-x86_64/ for x86_64.
#
# After sourcing: $root, $arch, $build, $toolchain, $wine_loader, $wine_arch. QUILLON_ARCH is
# exported, so scripts started from here take the same decision without repeating it.
# Building is a cross compile and works for either arch on any machine; a script that runs
# Wine calls quillon_require_wine first, which refuses i686 where no 32-bit program runs.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Runs a 93-byte static i386 Linux program that only exits with 0. On a kernel without IA-32
# emulation it fails with "Exec format error", and so would 32-bit Wine; a package list
# cannot tell that.
quillon_runs_32bit() {
  local probe status=0
  probe=$(mktemp)
  printf '%b' '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >"$probe"
  chmod +x "$probe"
  "$probe" 2>/dev/null || status=1
  rm -f "$probe"
  return $status
}

if [ -z "${QUILLON_ARCH:-}" ]; then
  if quillon_runs_32bit; then
    QUILLON_ARCH=i686
  else
    QUILLON_ARCH=x86_64
    echo "quillon: using the x86_64 build: this machine runs no 32-bit program (its kernel has no IA-32 emulation)" >&2
  fi
fi
export QUILLON_ARCH
arch=$QUILLON_ARCH

case "$arch" in
  i686)
    build=${QUILLON_BUILD_DIR:-$root/build}
    wine_loader=/usr/lib/wine/wine
    wine_arch=win32
    ;;
  x86_64)
    build=${QUILLON_BUILD_DIR:-$root/build-x86_64}
    wine_loader=/usr/lib/wine/wine64
    wine_arch=win64
    ;;
  *)
    echo "quillon: QUILLON_ARCH must be i686 or x86_64, not '$arch'" >&2
    exit 2
    ;;
esac
toolchain=$root/cmake/toolchain-$arch-mingw.cmake

# Stops a script that is about to run Wine when the chosen arch cannot run here.
quillon_require_wine() {
  if [ "$arch" = i686 ] && ! quillon_runs_32bit; then
    echo "quillon: QUILLON_ARCH=i686 cannot run here: this machine runs no 32-bit program (no IA-32 emulation); use QUILLON_ARCH=x86_64" >&2
    exit 1
  fi
}

# Runs one stage of a test run and prints its time at its end ("quillon: NAME took M:SS"),
# also when it fails; passes its exit code through.   quillon_stage NAME COMMAND [ARGS...]
quillon_stage() {
  local name=$1 began=$SECONDS status=0
  shift
  "$@" || status=$?
  local took=$((SECONDS - began)) outcome=""
  [ "$status" = 0 ] || outcome=", and failed with $status"
  printf 'quillon: %s took %d:%02d%s\n' "$name" $((took / 60)) $((took % 60)) "$outcome"
  return "$status"
}

#!/usr/bin/env bash
# Developer entry point.
#   bash tools/dev.sh run [PROGRAM]   install what is missing, build, run a program (default skylaro)
#                                     in the directory the command was typed in (its screenshots land there)
#   bash tools/dev.sh test            install what is missing, build, run every test but the soaks
#                                     (ctest --test-dir build -L soak runs those: a few minutes)
#   bash tools/dev.sh sanitize        the same tests in an address + undefined-behaviour sanitizer build
#   bash tools/dev.sh package         install what is missing, build, make the Debian package in build/
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
root=$PWD

# Debian packages the build, the fonts, the window and terminal tests and the
# Debian package (and its checks) need.
# console-setup-linux brings the VGA-style console fonts; it pulls in
# keyboard-configuration, which installs without questions here, keeps an
# existing /etc/default/keyboard and otherwise writes the default (us, pc105).
PACKAGES=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libpng-dev zlib1g-dev
  unifont console-setup-linux
  xvfb xauth xdotool imagemagick x11-utils sox tmux
  dpkg-dev file gzip lintian desktop-file-utils man-db
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  # env passes the setting through sudo, which would otherwise drop it.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs() { local n; n=$(nproc); [ "$n" -gt 8 ] && n=8; echo "$n"; }

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$(jobs)"
}

case "${1:-}" in
  run)
    program=${2:-skylaro}
    case "$program" in
      skylaro | spiral | melody | babble | diagnose) ;;
      *)
        echo "dev.sh run: no program $program (skylaro, spiral, melody, babble, diagnose)" >&2
        exit 2
        ;;
    esac
    install_missing
    build default
    cd "$caller"
    exec "$root/build/$program"
    ;;
  test)
    install_missing
    build default
    ctest --test-dir build --output-on-failure -j "$(jobs)" -LE soak
    ;;
  sanitize)
    install_missing
    build sanitize
    # The slow unwinder follows leak stacks through system libraries built
    # without frame pointers, so the suppressions can match their frames.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
      ctest --test-dir build-sanitize --output-on-failure -j "$(jobs)" -LE soak
    ;;
  package)
    install_missing
    build default
    (cd build && cpack -G DEB)
    ls build/*.deb
    ;;
  *)
    echo "usage: bash tools/dev.sh run [PROGRAM] | test | sanitize | package" >&2
    exit 2
    ;;
esac

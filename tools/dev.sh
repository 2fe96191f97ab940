#!/usr/bin/env bash
# Developer entry point.
#   bash tools/dev.sh run [PROGRAM]   install what is missing, build, run a program (default skylaro)
#                                     in the directory the command was typed in (its screenshots land there)
#   bash tools/dev.sh test            install what is missing, build, run every test but the soaks
#                                     (ctest --test-dir build -L soak runs those: a few minutes)
#   bash tools/dev.sh sanitize        the same tests in an address + undefined-behaviour sanitizer build
#   bash tools/dev.sh package         install what is missing, build, make the Debian package in build/
#   bash tools/dev.sh lint [--all]    clang-format check and clang-tidy on the C++ files changed since
#                                     the branch left main (committed or not), or on every file with --all
#   bash tools/dev.sh format [--all]  clang-format in place, on the same files
#   bash tools/dev.sh web             install what is missing, build the web site in build-web/site/
#   bash tools/dev.sh web-test        the same, then the web build's kernel tests (node) and the
#                                     browser tests (headless Chromium, then Firefox)
#   bash tools/dev.sh serve           serve build-web/site/ on 127.0.0.1 (building it first if need be)
# With CI=true the builds treat compiler warnings as errors (the -ci presets).
# What to build and how is in CMakePresets.json (cmake --list-presets=all);
# this script installs what is missing and calls the presets.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
root=$PWD

# Debian packages the build, the fonts, the window and terminal tests, the
# replay tool's videos (ffmpeg) and the Debian package (and its checks) need.
# console-setup-linux brings the VGA-style console fonts; it pulls in
# keyboard-configuration, which installs without questions here, keeps an
# existing /etc/default/keyboard and otherwise writes the default (us, pc105).
PACKAGES=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libpng-dev zlib1g-dev
  unifont console-setup-linux
  xvfb xauth xdotool imagemagick x11-utils sox tmux ffmpeg
  dpkg-dev file gzip lintian desktop-file-utils man-db
)
# And what lint and format need.
LINT_PACKAGES=(clang-format clang-tidy)

# What the web build adds: the WebAssembly compiler; the browser tests also
# need the browsers they run in, Chromium and Firefox (their npm packages come
# from tests/web/package-lock.json).
WEB_PACKAGES=(emscripten)
WEB_TEST_PACKAGES=(chromium firefox-esr)

install_missing() {  # [EXTRA_PACKAGE...]
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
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
# The presets leave the number of jobs to these.
CMAKE_BUILD_PARALLEL_LEVEL=$(jobs)
CTEST_PARALLEL_LEVEL=$(jobs)
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL

# The preset for a build: in CI its variant with warnings as errors.
preset() {
  if [ "${CI:-}" != "true" ]; then
    echo "$1"
  elif [ "$1" = default ]; then
    echo ci
  else
    echo "$1-ci"
  fi
}

build() {
  cmake --preset "$(preset "$1")" >/dev/null
  cmake --build --preset "$(preset "$1")"
}

workflow() {
  cmake --workflow --preset "$(preset "$1")"
}

# The C++ files to lint or format: every tracked one with --all, else those
# changed since the branch left main, committed or not (every one when there
# is no main to compare with). Deleted files are left out.
lint_files() {
  local base
  if [ "${1:-}" = "--all" ] || ! base=$(git merge-base HEAD main 2>/dev/null); then
    git ls-files -- '*.cpp' '*.h'
    return
  fi
  { git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h'
    git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u
}

# clang-tidy reads translation units: each source itself, and for a header
# the sources that include it (its header filter then reports the header).
tidy_units() {
  local f
  while read -r f; do
    case "$f" in
      *.cpp) echo "$f" ;;
      *.h) git grep -l -E "#include \"([^\"]*/)?${f##*/}\"" -- '*.cpp' || true ;;
    esac
  done | sort -u
}

lint() {
  install_missing "${LINT_PACKAGES[@]}"
  local files units
  mapfile -t files < <(lint_files "${1:-}")
  if [ ${#files[@]} -eq 0 ]; then
    echo "lint: no C++ file changed"
    return 0
  fi
  echo "lint: clang-format on ${#files[@]} files"
  local status=0 unformatted
  mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -n 8 -P "$(jobs)" sh -c \
    'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | sort)
  if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'lint: not formatted: %s\n' "${unformatted[@]}" >&2
    echo "lint: bash tools/dev.sh format${1:+ $1} rewrites them (clang-format --dry-run FILE shows where)" >&2
    status=1
  fi
  # clang-tidy compiles as the build does: the default build's compile
  # database, with the font sources it generates.
  build default >/dev/null
  mapfile -t units < <(printf '%s\n' "${files[@]}" | tidy_units)
  # Only sources the build compiles (not those of the web build).
  mapfile -t units < <(printf '%s\n' "${units[@]}" | grep -xF -f <(
    sed -nE 's|^ *"file": "'"$PWD"'/(.*)",?$|\1|p' build/compile_commands.json) || true)
  if [ ${#units[@]} -gt 0 ]; then
    echo "lint: clang-tidy on ${#units[@]} files"
    local regex
    regex="^$PWD/($(printf '%s\n' "${units[@]}" | sed 's/[.+]/\\&/g' | paste -sd '|'))\$"
    # The compiler's warnings are the build's to report (as errors in CI):
    # -Wno-error keeps them out of clang-tidy's findings.
    if ! run-clang-tidy -p build -j "$(jobs)" -quiet -extra-arg=-Wno-error "$regex" >build/clang-tidy.log 2>&1; then
      sed 's/\x1b\[[0-9;]*m//g' build/clang-tidy.log | grep -E -A3 '(error|warning):' >&2 || cat build/clang-tidy.log >&2
      echo "lint: clang-tidy found problems (its whole output is in build/clang-tidy.log)" >&2
      status=1
    fi
  fi
  [ "$status" -eq 0 ] && echo "lint: clean"
  return "$status"
}

# The web site: the native build first (its font data and its replay tool,
# which draws the index's pictures), then the WebAssembly build (its preset
# points Debian's emscripten at Debian's node modules).
build_web() {
  build default
  workflow web
}

case "${1:-}" in
  run)
    program=${2:-skylaro}
    install_missing
    build default
    # The programs the build has: the list in the top CMakeLists.txt.
    if ! grep -qxF -- "$program" build/programs.txt; then
      echo "dev.sh run: no program $program ($(paste -sd ' ' build/programs.txt))" >&2
      exit 2
    fi
    cd "$caller"
    exec "$root/build/$program"
    ;;
  test)
    install_missing
    workflow default
    ;;
  sanitize)
    install_missing
    # The sanitizer options of its test preset: the slow unwinder follows
    # leak stacks through system libraries built without frame pointers, so
    # the suppressions (tests/lsan.supp) can match their frames.
    workflow sanitize
    ;;
  package)
    install_missing
    cmake --workflow --preset package
    ls build/*.deb
    ;;
  lint)
    lint "${2:-}"
    ;;
  format)
    install_missing "${LINT_PACKAGES[@]}"
    mapfile -t files < <(lint_files "${2:-}")
    [ ${#files[@]} -eq 0 ] || clang-format -i "${files[@]}"
    echo "format: ${#files[@]} files"
    ;;
  web)
    install_missing "${WEB_PACKAGES[@]}"
    build_web
    echo "The site is in build-web/site/ (index.html); bash tools/dev.sh serve serves it."
    ;;
  web-test)
    install_missing "${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
    # npm comes with some node packages and is Debian's own package otherwise.
    command -v npm >/dev/null || install_missing npm
    build_web
    # The conversion kernels as the browser runs them (wasm SIMD), against
    # the scalar ones, in node.
    # (emscripten's tools need Debian's node modules, as the web preset says)
    NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}" cmake --build build-web -j "$(jobs)" --target test_present_kernels
    node build-web/test_present_kernels.js
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    # Each test has its own time limit; this one is for each engine's run as a whole.
    for engine in chromium firefox; do
      echo "web-test: in $engine"
      (cd tests/web && SUITE_BROWSER=$engine timeout 900 node --test ./*.test.mjs)
    done
    ;;
  serve)
    if [ ! -f build-web/site/index.html ] || [ ! -f build-web/site/skylaro.wasm ]; then
      install_missing "${WEB_PACKAGES[@]}"
      build_web
    fi
    exec node web/serve.mjs build-web/site "${2:-0}"
    ;;
  *)
    echo "usage: bash tools/dev.sh run [PROGRAM] | test | sanitize | package | lint [--all] | format [--all] | web | web-test | serve [PORT]" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# The layering check must refuse each include below when it is planted in a
# copy of the tree: a backend reaching into another backend, the presenter
# into the terminal, one program into another, C++ among the scripts, SDL in
# the core. The untouched copy must pass.
#   planted_includes.sh SOURCE_DIR
set -uo pipefail
src=${1:?usage: planted_includes.sh SOURCE_DIR}
check="$src/tools/check_layering.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy() {  # -> a fresh copy of the tree's C++ folders in $work/tree
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    (cd "$src" && find . -type f \( -name '*.cpp' -o -name '*.h' \) -not -path './build*' -print0 |
        xargs -0 cp --parents -t "$work/tree")
}

failures=0
copy
if ! out=$(bash "$check" "$work/tree"); then
    echo "FAIL: the untouched tree does not pass: $out"
    failures=$((failures + 1))
fi

# file | line to add | what the breach report must name
while IFS='|' read -r file line expected; do
    copy
    mkdir -p "$work/tree/$(dirname "$file")"
    echo "$line" >>"$work/tree/$file"
    if out=$(bash "$check" "$work/tree"); then
        echo "FAIL: $line in $file passed the check"
        failures=$((failures + 1))
    elif [[ "$out" != *"$expected"* ]]; then
        echo "FAIL: $line in $file was refused without naming $expected: $out"
        failures=$((failures + 1))
    else
        echo "refused: $line in $file"
    fi
done <<'PLANTS'
platform/headless/headless_backend.cpp|#include "platform/sdl/sdl_backend.h"|platform/sdl/sdl_backend.h
platform/present/kernels.cpp|#include "platform/terminal/terminal_backend.h"|platform/terminal/terminal_backend.h
melody/melody.cpp|#include "skylaro/game.h"|skylaro/game.h
platform/host/keymap.cpp|#include "platform/posix/host_signals.h"|platform/posix/host_signals.h
platform/screen/raster.cpp|#include "platform/output/render.h"|platform/output/render.h
platform/screen/raster.cpp|#include <SDL.h>|SDL.h
tools/helper.cpp|#include "platform/program.h"|tools/helper.cpp
skylaro/game.cpp|#include "platform/launcher/launcher.h"|platform/launcher/launcher.h
PLANTS

[ "$failures" -eq 0 ] && echo "every planted include was refused"
exit $((failures > 0))

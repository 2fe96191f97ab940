#!/usr/bin/env bash
# Flashes and recolourings per second of a run, measured on the pictures a
# window would present of it (at most 60 a second), as the replay tool
# replays a key script: what a person sensitive to flashing would want to
# know before playing. With --calm, as calm presenting would show the run.
#   bash tools/flash_rate.sh PROGRAM [--calm] [--keys SCRIPT | --keys-file FILE] [--until UNITS]
# Prints the replay tool's report: frames, seconds, the most flashes and
# recolourings in any one second, and their totals. Needs a build (build/,
# or SUITE_BUILD_DIR).
set -euo pipefail
build=${SUITE_BUILD_DIR:-$(dirname "$0")/../build}
if [ $# -lt 1 ]; then
    echo "usage: bash tools/flash_rate.sh PROGRAM [--calm] [--keys SCRIPT | --keys-file FILE] [--until UNITS]" >&2
    exit 2
fi
if [ ! -x "$build/replay" ]; then
    echo "flash_rate: no replay tool in $build (bash tools/dev.sh test builds it)" >&2
    exit 2
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
"$build/replay" "$@" --flash-report "$report" || status=$?
# 124: the script's keys ran out or the time limit came, as a replay of a
# script usually ends.
if [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && [ ! -s "$report" ]; then exit "$status"; fi
cat "$report"

#!/usr/bin/env bash
# Ends real programs in windows under Xvfb, over and over, the ways a user
# ends them, and checks that each way gives its own exit code every time:
#   Ctrl+C in the window (Ctrl-Break)      255
#   a close request (a window manager's ✕)  255
#   Esc where the program leaves on Esc      0
# with and without Alt+Enter back and forth before. An X error that ends a
# program shows as exit code 1 with "X Error" in its output.
#
#   bash tools/window_ends.sh [RUNS] [BUILD_DIR] [WORKERS]
#
# RUNS (default 200) are spread over WORKERS (default 4) X servers of their
# own; KEY_GAP (seconds, default 0) spaces the keys. Needs xvfb-run and
# xdotool; BUILD_DIR (default build) must hold babble, diagnose, skylaro and
# test_window (whose send-close probe asks a window to close). Prints the failures and a summary; status 1 if any run
# failed; 77 when a tool or program is missing (1 in CI, CI=true).
set -uo pipefail

# The scenarios: program, keys (or "close"), expected exit code.
scenarios=(
  "babble|ctrl+c|255"
  "diagnose|ctrl+c|255"
  "babble|Escape|0"
  "babble|close|255"
  "skylaro|alt+Return alt+Return Escape|0"
  "skylaro|alt+Return close|255"
  "skylaro|alt+Return alt+Return alt+Return close|255"
)

if [ "${1:-}" = "--worker" ]; then
  # Inside one X server: runs scenario numbers FIRST, FIRST+STEP, ... below RUNS.
  first=$2 step=$3 runs=$4 build=$5 out=$6
  failures=0
  for ((i = first; i < runs; i += step)); do
    IFS='|' read -r program keys expected <<< "${scenarios[i % ${#scenarios[@]}]}"
    log="$out/run-$i.log"
    "$build/$program" > "$log" 2>&1 &
    pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^$program\$" | head -1)
    if [ -n "$wid" ]; then
      xdotool windowfocus --sync "$wid" 2>> "$log.tools"
      for key in $keys; do
        if [ "$key" = close ]; then
          SUITE_HOST_PROBE=send-close SUITE_HOST_PROBE_WINDOW="$wid" "$build/test_window" 2>> "$log.tools"
        else
          xdotool key "$key" 2>> "$log.tools"
          sleep "${KEY_GAP:-0}"
        fi
      done
    fi
    # The program has a few seconds to end; then it counts as hung.
    for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2> /dev/null && kill -KILL "$pid"
    wait "$pid"
    status=$?
    printf '%s\t%s\t%s\t%s\t%s\n' "$i" "$program" "$keys" "$status" "$expected" >> "$out/results"
    if [ "$status" != "$expected" ]; then
      failures=$((failures + 1))
      echo "run $i: $program, keys '$keys': exit $status, expected $expected$([ -n "$wid" ] || echo " (no window)")"
      sed 's/^/    /' "$log" | head -5
    fi
  done
  exit $((failures > 0))
fi

runs=${1:-200}
build=$(cd "${2:-$(dirname "$0")/../build}" && pwd)
workers=${3:-4}

# Nothing to run with: 77 (a skip), but a failure in CI (CI=true).
cannot_run() { echo "window_ends: $1" >&2; [ "${CI:-}" = true ] && exit 1; exit 77; }
for tool in xvfb-run xdotool; do
  command -v "$tool" > /dev/null || cannot_run "$tool is not installed"
done
for exe in babble diagnose skylaro test_window; do
  [ -x "$build/$exe" ] || cannot_run "$build/$exe is not built"
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pids=()
for ((w = 0; w < workers; ++w)); do
  # Each worker looks for a free display from a number of its own.
  xvfb-run -a -n $((200 + ($$ % 100) * 8 + w * 2)) -s "-screen 0 1280x1024x24" \
    bash "$0" --worker "$w" "$workers" "$runs" "$build" "$out" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

total=$(wc -l < "$out/results" 2> /dev/null || echo 0)
passed=$(awk -F'\t' '$4 == $5' "$out/results" 2> /dev/null | wc -l)
echo "window_ends: $passed of $runs runs ended with their own exit code ($total ran)"
awk -F'\t' '{ n[$2 ", " $3 " -> exit " $4]++ } END { for (s in n) print "  " s ": " n[s] }' "$out/results" | sort
[ "$total" -eq "$runs" ] && [ "$passed" -eq "$runs" ] && [ "$status" -eq 0 ]

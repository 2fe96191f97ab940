#!/usr/bin/env bash
# Measures what presenting costs, as a user's desktop would see it: each
# program runs in a window under Xvfb (no window manager) at 1x and at 2x,
# and the CPU time of the program and of the X server is read from
# /proc/PID/stat over a stretch of seconds. Also the time of one present of
# the probe in the host test binary, and whether an F12 screenshot shows what
# the window shows.
#
#   bash tools/measure_cpu.sh [BUILD_DIR] [SECONDS] [PARTS]
#
# BUILD_DIR defaults to build, SECONDS to 10; PARTS is any of cpu, present,
# shots (default all three).
#
# Needs xvfb-run, xdotool, ImageMagick (import, compare, convert).
# Prints one line per measurement; nothing is asserted. With MEASURE_OUT set
# to a folder, the window grabs and screenshots are kept there.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
SECONDS_MEASURED=${2:-10}
PARTS=${3:-cpu present shots}
part() { [[ " $PARTS " == *" $1 "* ]]; }
for tool in xvfb-run xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "measure_cpu: $tool is not installed" >&2; exit 2; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
TICKS=$(getconf CLK_TCK)
keep() { [ -n "${MEASURE_OUT:-}" ] && mkdir -p "$MEASURE_OUT" && cp "$1" "$MEASURE_OUT/$2" 2>/dev/null; true; }

# One scenario inside its own X server. Arguments: label, screen size (the
# window opens at the largest whole multiple of 640x480 that leaves room, so
# 1280x1024 gives 1x and 1600x1200 2x), program, keys sent after the window
# shows (xdotool key names, or "-").
scenario() {
  local label=$1 screen=$2 program=$3 keys=$4
  cat > "$WORK/run.sh" <<EOF
set -u
cd "$WORK"
cpu() { awk '{ print \$14 + \$15 }' /proc/\$1/stat; }
"$BUILD/$program" > program.log 2>&1 &
PID=\$!
WID=\$(xdotool search --sync --onlyvisible --name '^$program\$' | head -1)
xdotool windowfocus --sync "\$WID"
[ "$keys" != "-" ] && xdotool key --delay 100 $keys
sleep 2
XPID=
for x in \$(pgrep -x Xvfb); do tr '\\0' ' ' < /proc/\$x/cmdline | grep -q "Xvfb \$DISPLAY " && XPID=\$x; done
geometry=\$(xdotool getwindowgeometry "\$WID" | awk '/Geometry/ { print \$2 }')
p0=\$(cpu \$PID); x0=\$(cpu \$XPID); t0=\$(date +%s.%N)
sleep $SECONDS_MEASURED
p1=\$(cpu \$PID); x1=\$(cpu \$XPID); t1=\$(date +%s.%N)
import -window "\$WID" -depth 8 window.png 2>/dev/null
kill \$PID; wait \$PID 2>/dev/null
awk -v p=\$((p1 - p0)) -v x=\$((x1 - x0)) -v t0=\$t0 -v t1=\$t1 -v hz=$TICKS -v g=\$geometry -v l="$label" \
  'BEGIN { s = t1 - t0; printf "%-34s window %-9s program %5.2f%%  X server %5.2f%% of a core\n", l, g, 100 * p / hz / s, 100 * x / hz / s }'
EOF
  xvfb-run -a -s "-screen 0 ${screen}x24" bash "$WORK/run.sh"
  keep "$WORK/window.png" "$(echo "$label" | tr -c 'a-z0-9\n' '_' | tr -s _).png"
}

if part cpu; then
  echo "== CPU over ${SECONDS_MEASURED} s ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
  scenario "melody idle at its menu, 1x" 1280x1024 melody -
  scenario "melody idle at its menu, 2x" 1600x1200 melody -
  scenario "skylaro in flight, 1x" 1280x1024 skylaro s
  scenario "skylaro in flight, 2x" 1600x1200 skylaro s
  scenario "spiral running, 1x" 1280x1024 spiral -
  scenario "spiral running, 2x" 1600x1200 spiral -
fi

if part present; then
  echo "== One present (window 640x480)"
  if [ -x "$BUILD/test_host" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env SUITE_HOST_PROBE=present-cost "$BUILD/test_host" 2>&1
  else
    echo "test_host is not built"
  fi
fi

# F12 in the window against a grab of the window taken just after: graphics
# (skylaro paused) must match pixel for pixel; text, scaled from 400 to 480
# lines, within the blend's rounding, but for the cursor's cell, whose blink
# phase may have changed between the two.
shot() {
  local program=$1 keys=$2
  cat > "$WORK/shot.sh" <<EOF
set -u
cd "$WORK"
rm -f $program-*.png
"$BUILD/$program" > program.log 2>&1 &
PID=\$!
WID=\$(xdotool search --sync --onlyvisible --name '^$program\$' | head -1)
xdotool windowfocus --sync "\$WID"
[ "$keys" != "-" ] && xdotool key --delay 100 $keys
sleep 1
xdotool key F12
sleep 0.5
import -window "\$WID" -depth 8 grab.png 2>/dev/null
kill \$PID; wait \$PID 2>/dev/null
EOF
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$WORK/shot.sh"
  local png
  png=$(ls "$WORK/$program"-*.png 2>/dev/null | head -1)
  if [ -z "$png" ]; then
    echo "$program: no screenshot"
    return
  fi
  local size
  size=$(identify -format '%wx%h' "$png")
  keep "$png" "$program-screenshot.png"
  keep "$WORK/grab.png" "$program-window.png"
  if [ "$size" = "640x480" ]; then
    cp "$png" "$WORK/scaled.png"
  else
    # Nearest neighbours to 800 lines, then linearly to 480: the window's own scaling.
    convert "$png" -filter point -resize 640x800\! -filter triangle -resize 640x480\! "$WORK/scaled.png"
  fi
  local exact fuzzy where
  exact=$(compare -metric AE "$WORK/scaled.png" "$WORK/grab.png" null: 2>&1)
  fuzzy=$(compare -metric AE -fuzz 3% "$WORK/scaled.png" "$WORK/grab.png" null: 2>&1)
  where=$(compare -fuzz 3% "$WORK/scaled.png" "$WORK/grab.png" -compose src -highlight-color white -lowlight-color black "$WORK/diff.png" 2>/dev/null; \
          convert "$WORK/diff.png" -trim -format '%wx%h%O' info: 2>/dev/null)
  echo "$program: screenshot $size; window pixels differing: $exact, by more than 3%: $fuzzy (within $where)"
}
if part shots; then
  echo "== F12 screenshot against the window (640x480)"
  shot skylaro "s p"
  shot melody -
fi

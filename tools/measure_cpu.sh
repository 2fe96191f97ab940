#!/usr/bin/env bash
# Measures what presenting costs, as a user's desktop would see it: each
# program runs in a window under Xvfb (no window manager) at 1x and at 2x,
# and the CPU time of the program (all its threads) and of the X server is
# read from /proc over a stretch of seconds. Then the time of one present in
# the host test binary's present probe, and whether an F12 screenshot shows
# what the window shows.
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
for tool in xvfb-run xdotool import compare convert identify; do
  command -v "$tool" >/dev/null || { echo "measure_cpu: $tool is not installed" >&2; exit 2; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
keep() { [ -n "${MEASURE_OUT:-}" ] && mkdir -p "$MEASURE_OUT" && cp "$1" "$MEASURE_OUT/$2" 2>/dev/null; true; }

# One scenario inside its own X server. Arguments: label, screen size (the
# window opens at the largest whole multiple of 640x480 that leaves room, so
# 1280x1024 gives 1x and 1600x1200 2x), program, keys sent after the window
# shows (xdotool key names, or "-"), and what the window must still show when
# the measuring ends ("flight": skylaro's top bar; "-": anything); then,
# optionally, the SDL audio driver ("dummy" opens a device that plays nowhere).
scenario() {
  local label=$1 screen=$2 program=$3 keys=$4 check=$5 audio=${6:-}
  cat > "$WORK/run.sh" <<EOF
set -u
cd "$WORK"
# Nanoseconds on a processor, summed over the threads of process \$1.
cpu() { cat /proc/\$1/task/*/schedstat 2>/dev/null | awk '{ s += \$1 } END { printf "%d", s }'; }
${audio:+SDL_AUDIODRIVER=$audio} "$BUILD/$program" > program.log 2>&1 &
PID=\$!
WID=\$(xdotool search --sync --onlyvisible --name '^$program\$' | head -1)
xdotool windowfocus --sync "\$WID"
[ "$keys" != "-" ] && xdotool key --delay 150 $keys
sleep 1.5
XPID=
for x in \$(pgrep -x Xvfb); do tr '\\0' ' ' < /proc/\$x/cmdline | grep -q "Xvfb \$DISPLAY " && XPID=\$x; done
geometry=\$(xdotool getwindowgeometry "\$WID" | awk '/Geometry/ { print \$2 }')
p0=\$(cpu \$PID); x0=\$(cpu \$XPID); t0=\$(date +%s%N)
sleep $SECONDS_MEASURED
p1=\$(cpu \$PID); x1=\$(cpu \$XPID); t1=\$(date +%s%N)
import -window "\$WID" -depth 8 window.png 2>/dev/null
state=
if [ "$check" = flight ]; then
  # skylaro's top bar is light blue hatching; the score screen after a crash has none.
  scale=\$(( \${geometry%x*} / 640 ))
  blue=\$(convert window.png -crop "\${geometry%x*}x\$(( 30 * scale ))+0+0" +repage -fill black +opaque '#5555FF' \
         -fill white -opaque '#5555FF' -format '%[fx:mean]' info:)
  state=\$(awk -v b="\$blue" 'BEGIN { print (b > 0.2 ? "still in flight" : "NOT IN FLIGHT at the end") }')
fi
kill \$PID; wait \$PID 2>/dev/null
awk -v p=\$((p1 - p0)) -v x=\$((x1 - x0)) -v t=\$((t1 - t0)) -v g=\$geometry -v l="$label" -v s="\$state" \
  'BEGIN { printf "%-30s window %-9s program %5.2f%%  X server %5.2f%% of a core  %s\n", l, g, 100 * p / t, 100 * x / t, s }'
EOF
  xvfb-run -a -s "-screen 0 ${screen}x24" bash "$WORK/run.sh"
  keep "$WORK/window.png" "$(echo "$label" | tr -c 'a-z0-9\n' '_' | tr -s _).png"
}

if part cpu; then
  echo "== CPU over ${SECONDS_MEASURED} s ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
  # skylaro with its "jumpers" option on, so the plane bounces off the
  # ground instead of crashing while nobody steers.
  for scale in 1 2; do
    screen=$([ $scale = 1 ] && echo 1280x1024 || echo 1600x1200)
    scenario "melody idle at its menu, ${scale}x" $screen melody - -
    scenario "melody idle, audio device, ${scale}x" $screen melody - - dummy
    scenario "skylaro in flight, ${scale}x" $screen skylaro "o j Escape s" flight
    scenario "spiral running, ${scale}x" $screen spiral - -
  done
fi

if part present; then
  echo "== One present (window 640x480)"
  if [ -x "$BUILD/test_host" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env SUITE_HOST_PROBE=present-cost "$BUILD/test_host" 2>&1
  else
    echo "test_host is not built"
  fi
fi

# F12 in the window against a grab of the window taken just after, both of
# them pictures of a still screen (skylaro paused, diagnose at its prompt). The
# screenshot is the native 640x480 or 640x400 picture; it is enlarged as the
# window does (whole factors by nearest neighbours; text's last step from 800
# to 480 lines by linear interpolation at each line's centre) and compared
# pixel by pixel. Text may differ by the blend's rounding (1/256 weights), and
# the cursor cell by its blink phase (the screenshot has no cursor).
shot() {
  local program=$1 keys=$2 screen=$3
  cat > "$WORK/shot.sh" <<EOF
set -u
cd "$WORK"
rm -f $program-*.png
"$BUILD/$program" > program.log 2>&1 &
PID=\$!
WID=\$(xdotool search --sync --onlyvisible --name '^$program\$' | head -1)
xdotool windowfocus --sync "\$WID"
[ "$keys" != "-" ] && xdotool key --delay 150 $keys
sleep 1
xdotool key F12
sleep 0.5
import -window "\$WID" -depth 8 grab.png 2>/dev/null
kill \$PID; wait \$PID 2>/dev/null
EOF
  xvfb-run -a -s "-screen 0 ${screen}x24" bash "$WORK/shot.sh"
  local png
  png=$(ls "$WORK/$program"-*.png 2>/dev/null | head -1)
  if [ -z "$png" ]; then
    echo "$program: no screenshot"
    return
  fi
  local size window
  size=$(identify -format '%wx%h' "$png")
  window=$(identify -format '%wx%h' "$WORK/grab.png")
  local w=${window%x*} h=${window#*x}
  keep "$png" "$program-$window-screenshot.png"
  keep "$WORK/grab.png" "$program-$window-window.png"
  if [ "${size#*x}" = 480 ]; then
    convert "$png" -filter point -resize "${w}x${h}!" "$WORK/model.png"
  else
    local k=$(( (h + 399) / 400 ))
    convert "$png" -filter point -resize "${w}x$(( 400 * k ))!" -interpolate bilinear \
      -interpolative-resize "${w}x${h}!" "$WORK/model.png"
  fi
  local exact fuzzy where
  exact=$(compare -metric AE "$WORK/model.png" "$WORK/grab.png" null: 2>&1)
  fuzzy=$(compare -metric AE -fuzz 1% "$WORK/model.png" "$WORK/grab.png" null: 2>&1)
  where=$(compare -fuzz 1% "$WORK/model.png" "$WORK/grab.png" -compose src -highlight-color white \
            -lowlight-color black "$WORK/diff.png" 2>/dev/null
          convert "$WORK/diff.png" -trim -format '%wx%h%X%Y' info: 2>/dev/null)
  [ "$fuzzy" = 0 ] && where=none
  echo "$program: screenshot $size, window $window; pixels differing: $exact, by more than 1%: $fuzzy (where: $where)"
}
if part shots; then
  echo "== F12 screenshot against the window"
  shot skylaro "s p" 1280x1024
  shot skylaro "s p" 1600x1200
  shot diagnose - 1280x1024
fi

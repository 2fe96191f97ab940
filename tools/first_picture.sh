#!/usr/bin/env bash
# Measures how long a program takes from its start to its first picture in
# a window under Xvfb: the time from just before exec to the return of the
# first SDL_RenderPresent (or SDL_UpdateWindowSurface), seen through a small
# LD_PRELOAD library. Prints each run and the median.
#
#   bash tools/first_picture.sh [PROGRAM] [RUNS] [BUILD_DIR]
#
# PROGRAM defaults to babble, RUNS to 21, BUILD_DIR to build. The audio
# device is whatever SDL finds (set SDL_AUDIODRIVER to choose one).
set -euo pipefail

program=${1:-babble}
runs=${2:-21}
build=$(cd "${3:-$(dirname "$0")/../build}" && pwd)

if [ -z "${FIRST_PICTURE_UNDER_X:-}" ]; then
  for tool in xvfb-run cc; do
    command -v "$tool" > /dev/null || { echo "first_picture: $tool is not installed" >&2; exit 77; }
  done
  [ -x "$build/$program" ] || { echo "first_picture: $build/$program is not built" >&2; exit 77; }
  FIRST_PICTURE_UNDER_X=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$program" "$runs" "$build"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/shim.c" << 'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int seen;

static void note(void) {
    if (seen++) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* start = getenv("FIRST_PICTURE_START_NS");
    const char* out = getenv("FIRST_PICTURE_OUT");
    if (!start || !out) return;
    const double ms = ((double)now.tv_sec * 1e9 + (double)now.tv_nsec - strtod(start, NULL)) / 1e6;
    FILE* f = fopen(out, "w");
    if (f) {
        fprintf(f, "%.1f\n", ms);
        fclose(f);
    }
}

void SDL_RenderPresent(void* renderer) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    note();
}

int SDL_UpdateWindowSurface(void* window) {
    static int (*real)(void*);
    if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    const int result = real(window);
    note();
    return result;
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int n) {
    static int (*real)(void*, const void*, int);
    if (!real) real = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    const int result = real(window, rects, n);
    note();
    return result;
}
C
# The launcher takes the start time just before it becomes the program.
cat > "$work/launch.c" << 'C'
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    (void)argc;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char start[32];
    snprintf(start, sizeof start, "%.0f", (double)now.tv_sec * 1e9 + (double)now.tv_nsec);
    setenv("FIRST_PICTURE_START_NS", start, 1);
    execv(argv[1], argv + 1);
    return 127;
}
C
cc -O2 -shared -fPIC -o "$work/shim.so" "$work/shim.c" -ldl
cc -O2 -o "$work/launch" "$work/launch.c"

times=()
for i in $(seq "$runs"); do
  rm -f "$work/ms"
  FIRST_PICTURE_OUT="$work/ms" LD_PRELOAD="$work/shim.so" "$work/launch" "$build/$program" > /dev/null 2>&1 &
  pid=$!
  for _ in $(seq 200); do [ -s "$work/ms" ] && break; sleep 0.025; done
  kill -TERM "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  if [ -s "$work/ms" ]; then
    times+=("$(cat "$work/ms")")
  else
    echo "run $i: no picture within 5 s" >&2
  fi
  # The X server takes a moment to be done with a client that went; a new
  # one that connects meanwhile waits for it (tens of milliseconds).
  sleep 0.3
done
[ ${#times[@]} -gt 0 ] || exit 1
echo "$program, start to first picture (ms): ${times[*]}"
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "median %.1f ms, min %.1f ms, max %.1f ms over %d runs\n", v[int((NR + 1) / 2)], v[1], v[NR], NR }'

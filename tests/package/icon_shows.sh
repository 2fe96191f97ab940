#!/usr/bin/env bash
# Whether a text program's icon shows what it is meant to: each TEXT, found
# on the program's screen after KEYS, must have every lit pixel inside one of
# the icon's PIECES (WxH+X+Y, as suite_program takes them). A piece that
# misses the text or cuts through one of its characters fails; the cells are
# measured on the picture the replay tool writes (80x25 of them), so pieces
# laid out for 8-dot cells are caught on the 9-dot screen.
#   icon_shows.sh REPLAY CONVERT PROGRAM KEYS 'PIECE;PIECE...' TEXT...
set -uo pipefail
[ $# -ge 6 ] || { echo "usage: icon_shows.sh REPLAY CONVERT PROGRAM KEYS PIECES TEXT..."; exit 2; }
replay=$1 convert=$2 program=$3 keys=$4 pieces=$5
shift 5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$replay" "$program" --keys "$keys" --png-out "$work/screen.png" --text-out "$work/screen.txt"
status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; then
    echo "FAIL: replay $program ended with $status"
    exit 1
fi
size=$("$convert" "$work/screen.png" -format '%w %h' info:) || exit 1
"$convert" "$work/screen.png" -depth 8 "rgb:$work/screen.rgb" || exit 1

python3 - "$work" "$size" "$pieces" "$@" <<'PY'
import sys

work, size, pieces, texts = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
width, height = map(int, size.split())
cell_w, cell_h = width // 80, height // 25
rgb = open(f"{work}/screen.rgb", "rb").read()
lines = open(f"{work}/screen.txt", encoding="utf-8").read().split("\n")
boxes = []
for piece in pieces.split(";"):
    dims, x, y = piece.split("+")
    w, h = dims.split("x")
    boxes.append((int(x), int(y), int(w), int(h)))

def lit(x, y):
    i = 3 * (y * width + x)
    return rgb[i:i + 3] != b"\0\0\0"

failures = 0
for text in texts:
    found = [(row, line.find(text)) for row, line in enumerate(lines) if text in line]
    if not found:
        print(f"FAIL: {text!r} is not on the screen")
        failures += 1
        continue
    row, col = found[0]
    outside = inside = 0
    for y in range(row * cell_h, (row + 1) * cell_h):
        for x in range(col * cell_w, (col + len(text)) * cell_w):
            if not lit(x, y):
                continue
            if any(bx <= x < bx + bw and by <= y < by + bh for bx, by, bw, bh in boxes):
                inside += 1
            else:
                outside += 1
    if inside == 0 or outside:
        print(f"FAIL: {text!r} (row {row}, column {col}, cells of {cell_w}x{cell_h}): "
              f"{inside} of its pixels in the icon, {outside} outside it")
        failures += 1
    else:
        print(f"shown: {text!r}")
sys.exit(1 if failures else 0)
PY

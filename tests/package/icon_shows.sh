#!/usr/bin/env bash
# Whether a text program's 48x48 icon shows what it is meant to, in whole
# characters and sharp:
# - each TEXT, found on the program's screen after KEYS (and UNTIL, when not
#   empty), has every lit pixel inside one of the icon's PIECES (WxH+X+Y, as
#   suite_program takes them): a piece that misses the text fails;
# - no character on the screen has lit pixels both inside and outside the
#   pieces: a piece edge through a glyph's dots fails, whatever the text;
# - the ICON (the 48x48 PNG the build made of those pieces) has no colour
#   the screen has not: scaling by a fraction blends the edges of the dots.
# The cells are measured on the picture the replay tool writes (80x25 of
# them), so pieces laid out for 8-dot cells are caught on the 9-dot screen.
#   icon_shows.sh REPLAY CONVERT PROGRAM KEYS UNTIL 'PIECE;PIECE...' ICON TEXT...
set -uo pipefail
[ $# -ge 8 ] || { echo "usage: icon_shows.sh REPLAY CONVERT PROGRAM KEYS UNTIL PIECES ICON TEXT..."; exit 2; }
replay=$1 convert=$2 program=$3 keys=$4 until=$5 pieces=$6 icon=$7
shift 7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

until_option=()
[ -z "$until" ] || until_option=(--until "$until")
"$replay" "$program" --keys "$keys" "${until_option[@]}" --png-out "$work/screen.png" --text-out "$work/screen.txt"
status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; then
    echo "FAIL: replay $program ended with $status"
    exit 1
fi
size=$("$convert" "$work/screen.png" -format '%w %h' info:) || exit 1
"$convert" "$work/screen.png" -depth 8 "rgb:$work/screen.rgb" || exit 1
[ -f "$icon" ] || { echo "FAIL: no icon $icon"; exit 1; }
icon_size=$("$convert" "$icon" -format '%w %h' info:) || exit 1
[ "$icon_size" = "48 48" ] || { echo "FAIL: $icon is $icon_size, not 48 48"; exit 1; }
"$convert" "$icon" -depth 8 "rgb:$work/icon.rgb" || exit 1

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

def shown(x, y):
    return any(bx <= x < bx + bw and by <= y < by + bh for bx, by, bw, bh in boxes)

def count(row, first, last):
    """Lit pixels of the cells first..last-1 of a row: (in the icon, outside it)."""
    inside = outside = 0
    for y in range(row * cell_h, (row + 1) * cell_h):
        for x in range(first * cell_w, last * cell_w):
            if lit(x, y):
                if shown(x, y):
                    inside += 1
                else:
                    outside += 1
    return inside, outside

failures = 0
for text in texts:
    found = [(row, line.find(text)) for row, line in enumerate(lines) if text in line]
    if not found:
        print(f"FAIL: {text!r} is not on the screen")
        failures += 1
        continue
    row, col = found[0]
    inside, outside = count(row, col, col + len(text))
    if inside == 0 or outside:
        print(f"FAIL: {text!r} (row {row}, column {col}, cells of {cell_w}x{cell_h}): "
              f"{inside} of its pixels in the icon, {outside} outside it")
        failures += 1
    else:
        print(f"shown: {text!r}")

for row in range(25):
    for col in range(80):
        inside, outside = count(row, col, col + 1)
        if inside and outside:
            line = lines[row] if row < len(lines) else ""
            char = line[col] if col < len(line) else "?"
            print(f"FAIL: the character {char!r} at row {row}, column {col} is cut: "
                  f"{inside} of its pixels in the icon, {outside} outside it")
            failures += 1

screen_colours = {rgb[i:i + 3] for i in range(0, len(rgb), 3)}
icon = open(f"{work}/icon.rgb", "rb").read()
foreign = {icon[i:i + 3] for i in range(0, len(icon), 3)} - screen_colours
if foreign:
    print(f"FAIL: the icon has {len(foreign)} colours the screen has not (blended by scaling), "
          f"such as #{sorted(foreign)[0].hex()}")
    failures += 1
sys.exit(1 if failures else 0)
PY

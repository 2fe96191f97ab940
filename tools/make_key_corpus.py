#!/usr/bin/env python3
"""Writes the saved corpus of random key scripts that the sanitizer build
replays in CI (tests/corpus/*.keys). Fixed seeds: running it again gives the
same files. Each script mixes what breaks programs: raw codes, extended keys,
long lines, huge, negative and hex numbers, a Ctrl-Break at the end of some, and plain menu keys.

    python3 tools/make_key_corpus.py [OUT_DIR]

The programs are those the build lists, in its order (build/programs.txt, or
programs.txt in the folder SUITE_BUILD_DIR names): configure the build first.
"""
import os
import pathlib
import random
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCRIPTS_PER_PROGRAM = 12
NAMED = ["esc", "enter", "space", "bs", "tab", "up", "down", "left", "right", "home", "end",
         "pgup", "pgdn", "ins", "del", "f1", "f5", "f10", "ctrl-left", "ctrl-right", "alt-f9"]
# Keys each program acts on, so a script gets past its first menu.
MENU_KEYS = {
    "skylaro": "soplgjbe1234cp",
    "spiral": "x",
    "melody": "negpvnrdsuyp",
    "babble": "gogo",
    "diagnose": "abcxyz",
}
# A program not named above gets letters and digits.
OTHER_KEYS = "abcdefghijklmnopqrstuvwxyz0123456789"
NUMBERS = ["0", "-1", "32767", "-32768", "65535", "2147483647", "-2147483648", "2147483648",
           "99999999999", "$7FFF", "$FFFFFFFF", "$123456789", "-$10", "+5", "12abc", "$", "--3"]


def printable(c):
    return "{{" if c == "{" else c


def piece(rng, program):
    kind = rng.random()
    if kind < 0.35:
        return printable(rng.choice(MENU_KEYS.get(program, OTHER_KEYS)))
    if kind < 0.50:
        return "{" + rng.choice(NAMED) + "}"
    if kind < 0.60:
        return "{code %d}" % rng.randrange(256)
    if kind < 0.72:
        return rng.choice(NUMBERS) + rng.choice(["{enter}", " ", "{space}", ""])
    if kind < 0.78:  # a long line, past what the line editor holds
        return "".join(printable(chr(rng.randrange(0x20, 0x7F))) for _ in range(rng.randrange(100, 200))) + "{enter}"
    if kind < 0.90:
        return "{wait %d}" % rng.choice([0, 1, 500, 10000, 20000, 100000, 1000000])
    return printable(chr(rng.randrange(0x20, 0x7F)))


def script(rng, program):
    keys = "".join(piece(rng, program) for _ in range(rng.randrange(5, 60)))
    # A quarter of the scripts end with a Ctrl-Break, wherever the program is then.
    return keys + ("{ctrl-break}" if rng.random() < 0.25 else "")


def programs():
    listing = pathlib.Path(os.environ.get("SUITE_BUILD_DIR", ROOT / "build")) / "programs.txt"
    try:
        names = listing.read_text().split()
    except OSError as error:
        sys.exit("make_key_corpus.py: no list of programs (%s): configure the build first" % error)
    if not names:
        sys.exit("make_key_corpus.py: %s lists no program" % listing)
    return names


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "tests" / "corpus")
    out.mkdir(parents=True, exist_ok=True)
    # Each script's seed comes from its program's place in the list, so the
    # scripts of the programs already there stay the same when one is added.
    for p, program in enumerate(programs()):
        for n in range(SCRIPTS_PER_PROGRAM):
            rng = random.Random(1000 * p + n)
            (out / ("%s-%02d.keys" % (program, n))).write_text(script(rng, program) + "\n")


if __name__ == "__main__":
    main()

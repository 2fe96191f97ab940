#!/usr/bin/env bash
# Checks of the Debian package, one step per test:
#   check_package.sh build WORK BUILD_DIR VERSION FONT_FILE...
#       makes the package from the build into WORK/out, unpacks it into WORK/root,
#       keeps the build's list of programs as WORK/programs.txt
#   check_package.sh lintian|desktop|man|diagnose|spiral WORK
# Exit status 0: passed, 77: a tool it needs is missing (skipped), else failed.
set -uo pipefail

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
failures=0

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed" >&2; exit 77; }
  done
}

# Waits up to 20 s for a file to contain a text.
wait_for_text() {
  local file=$1 text=$2
  for _ in $(seq 200); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

step=$1
work=$2
shift 2
root=$work/root

# The programs, as the build lists them.
programs_of() {
  mapfile -t PROGRAMS < "$1" || { echo "FAIL: no list of programs in $1" >&2; exit 1; }
  [ ${#PROGRAMS[@]} -gt 0 ] || { echo "FAIL: the list of programs in $1 is empty" >&2; exit 1; }
}

the_deb() {
  local debs=("$work"/out/*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: no single package in $work/out" >&2
    exit 1
  fi
  echo "${debs[0]}"
}

case "$step" in
  build)
    build_dir=$1
    version=$2
    shift 2
    need cpack dpkg-deb dpkg-shlibdeps file
    rm -rf "$work"
    mkdir -p "$work/out"
    cp "$build_dir/programs.txt" "$work/programs.txt" || { echo "FAIL: no $build_dir/programs.txt" >&2; exit 1; }
    programs_of "$work/programs.txt"
    cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
      { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
    deb=$(the_deb) || exit 1
    dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg -x" >&2; exit 1; }

    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
    [ "$(dpkg-deb -f "$deb" Package)" = skylaro ] || fail "package name $(dpkg-deb -f "$deb" Package)"
    depends=$(dpkg-deb -f "$deb" Depends)
    # The run-time libraries, at the versions the build found.
    for lib in 'libc6 (>= ' 'libsdl2-2.0-0 (>= '; do
      [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
    done
    [ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no description"

    # The maintainer is a name and an address, not a placeholder, and signs the changelog too.
    maintainer=$(dpkg-deb -f "$deb" Maintainer)
    name_and_address='^[A-Za-z][^<>]* <[^@ <>]+@[^@ <>]+\.[a-z]+>$'
    [[ $maintainer =~ $name_and_address ]] || fail "maintainer '$maintainer' is not a name and an address"
    [[ $maintainer != *example* && $maintainer != *noreply* ]] || fail "maintainer '$maintainer' is a placeholder"
    zcat "$root/usr/share/doc/skylaro/changelog.gz" | grep -qF -- " -- $maintainer  " ||
      fail "the changelog is not signed by $maintainer"
    for p in "${PROGRAMS[@]}"; do
      # The programs are games and toys: /usr/games, on every user's PATH, and
      # not /usr/bin, where other packages may have the same generic names.
      for f in usr/games/$p usr/share/applications/$p.desktop usr/share/man/man6/$p.6.gz \
               usr/share/icons/hicolor/48x48/apps/$p.png usr/share/icons/hicolor/256x256/apps/$p.png; do
        [ -f "$root/$f" ] || fail "missing $f"
      done
      [ ! -e "$root/usr/bin/$p" ] || fail "$p is in /usr/bin"
    done
    # Only the replay tool is in /usr/bin, and /usr/games holds only the programs.
    [ "$(ls "$root/usr/bin")" = skylaro-replay ] || fail "/usr/bin holds $(ls "$root/usr/bin" | paste -sd ' ')"
    [ "$(ls "$root/usr/games" | sort)" = "$(printf '%s\n' "${PROGRAMS[@]}" | sort)" ] ||
      fail "/usr/games holds $(ls "$root/usr/games" | paste -sd ' '), not the programs ${PROGRAMS[*]}"
    for f in usr/bin/skylaro-replay usr/share/man/man1/skylaro-replay.1.gz \
             usr/share/doc/skylaro/copyright usr/share/doc/skylaro/changelog.gz; do
      [ -f "$root/$f" ] || fail "missing $f"
    done
    file "$root"/usr/bin/* "$root"/usr/games/* | grep -v "ELF 64-bit.*, stripped" && fail "a program is not a stripped executable"
    # The licence file names every font source the build turned into glyphs.
    for font in "$@"; do
      grep -qF "$font" "$root/usr/share/doc/skylaro/copyright" || fail "copyright does not name the font source $font"
    done
    # The installed replay tool runs a program (it has no window to open).
    "$root/usr/bin/skylaro-replay" diagnose --keys 'abc{enter}' --text-out "$work/replay.txt"
    [ $? -eq 124 ] || fail "skylaro-replay did not run diagnose up to its last key"
    grep -q "homo sapiens" "$work/replay.txt" || fail "skylaro-replay: no diagnosis in $(cat "$work/replay.txt")"
    ;;

  lintian)
    need lintian
    deb=$(the_deb) || exit 1
    report=$(lintian --pedantic --display-info "$deb" 2>&1 | grep -v 'running with root privileges')
    echo "$report"
    ! grep -q '^E: ' <<<"$report" || fail "lintian reports errors"
    ! grep -q '^W: ' <<<"$report" || fail "lintian reports warnings"
    ;;

  desktop)
    need desktop-file-validate file convert
    programs_of "$work/programs.txt"
    for p in "${PROGRAMS[@]}"; do
      entry=$root/usr/share/applications/$p.desktop
      desktop-file-validate "$entry" || fail "$p.desktop does not validate"
      # The entry runs the program from the PATH, where Debian has /usr/games.
      exec_cmd=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
      [ "$exec_cmd" = "$p" ] && [ -x "$root/usr/games/$exec_cmd" ] ||
        fail "$p.desktop runs '$exec_cmd', which is not the program in /usr/games"
      grep -q '^Comment=..........' "$entry" || fail "$p.desktop has no Comment to tell what the program is"
      grep -qx 'Terminal=false' "$entry" || fail "$p.desktop: the program opens its own window, Terminal must be false"
      icon=$(sed -n 's/^Icon=//p' "$entry")
      for size in 48 256; do
        png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
        file "$png" | grep -q "PNG image data, $size x $size," || fail "$p: icon $png is not a ${size}x${size} PNG"
      done
    done
    grep -q '^Categories=Game;' "$root/usr/share/applications/skylaro.desktop" || fail "skylaro is not in the Game category"
    # An icon is a picture of the program, not a blank square.
    for size in 48 256; do
      for p in "${PROGRAMS[@]}"; do
        colours=$(convert "$root/usr/share/icons/hicolor/${size}x${size}/apps/$p.png" -format %k info:)
        [ "$colours" -ge 2 ] || fail "$p's ${size}x${size} icon has $colours colour"
      done
    done
    ;;

  man)
    need man
    programs_of "$work/programs.txt"
    for bin in "$root"/usr/bin/* "$root"/usr/games/*; do
      name=$(basename "$bin")
      pages=("$root"/usr/share/man/man[16]/"$name".[16].gz)
      [ -f "${pages[0]}" ] || { fail "no manual page for $name"; continue; }
      page=${pages[0]}
      # As lintian renders them: any message from groff or man is a fault.
      warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
      [ -z "$warnings" ] || fail "$name's manual page: $warnings"
      text=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null)
      grep -q "^ *$name  *- " <<<"$text" || fail "$name's manual page has no NAME line"
      grep -q "^EXIT STATUS" <<<"$text" || fail "$name's manual page has no EXIT STATUS"
    done
    for p in "${PROGRAMS[@]}"; do
      text=$(LC_ALL=C MANWIDTH=80 man -l "$root/usr/share/man/man6/$p.6.gz" 2>/dev/null)
      for topic in '^KEYS' 'F12' 'Alt+Enter' 'Ctrl-Break' '^ENVIRONMENT' 'SKYLARO_BACKEND'; do
        grep -q "$topic" <<<"$text" || fail "$p's manual page does not tell of $topic"
      done
    done
    ;;

  diagnose)
    need script
    diagnose=$root/usr/games/diagnose
    # Keys piped in: the final screen comes out as plain lines.
    # keys (printf format) | a text of the final screen | exit status
    for c in 'ZZZXF\n\033|APOCALYPSYSE BEAST!!!|0' 'ZZZXF\n\033|your number=666|0' \
             'abc\n\033|homo sapiens|0' 'abc|your number=6|255'; do
      IFS='|' read -r keys expected status <<<"$c"
      # shellcheck disable=SC2059  # the keys are a printf format
      out=$(printf "$keys" | SKYLARO_BACKEND=terminal timeout 20 "$diagnose")
      got=$?
      [ "$got" = "$status" ] || fail "keys '$keys': exit status $got, not $status"
      grep -qF "$expected" <<<"$out" || fail "keys '$keys': no '$expected' in: $out"
    done

    # Keys typed on a terminal, once the program shows its prompt.
    pty=$work/pty
    rm -rf "$pty" && mkdir -p "$pty"
    mkfifo "$pty/keys"
    timeout 30 script -qefc "env SKYLARO_BACKEND=terminal '$diagnose'" /dev/null < "$pty/keys" > "$pty/screen" 2>&1 &
    pid=$!
    exec 3>"$pty/keys"
    if wait_for_text "$pty/screen" "please, enter your name"; then
      printf 'ZZZXF\r' >&3
      wait_for_text "$pty/screen" "APOCALYPSYSE BEAST!!!" || fail "terminal: no diagnosis on the screen"
      printf '\033' >&3
    else
      fail "terminal: no prompt on the screen"
    fi
    wait "$pid"
    status=$?
    exec 3>&-
    [ "$status" -eq 0 ] || fail "terminal: exit status $status after Esc, not 0"
    ;;

  spiral)
    need xvfb-run xdotool convert
    session=$work/spiral
    rm -rf "$session" && mkdir -p "$session"
    cat > "$session/session.sh" <<EOF
cd '$session'
SDL_AUDIODRIVER=dummy '$root/usr/games/spiral' > program.log 2>&1 &
pid=\$!
wid=\$(timeout 20 xdotool search --sync --onlyvisible --name '^spiral\$' | head -1)
[ -n "\$wid" ] || { echo "no window"; kill \$pid; exit 1; }
xdotool windowfocus --sync "\$wid"
xdotool key F12
for i in \$(seq 200); do [ -s spiral-001.png ] && grep -q 'saved' program.log && break; sleep 0.1; done
xdotool key Escape
xdotool key a
wait \$pid
echo \$? > status
EOF
    # Parallel tests: look for a free display from a number of this process's own.
    display=$((200 + ($$ % 700) * 4))
    for _ in 1 2 3; do
      timeout 60 xvfb-run -a -n "$display" -s '-screen 0 1280x1024x24' bash "$session/session.sh" > "$session/xvfb.log" 2>&1
      grep -q "Xvfb failed to start" "$session/xvfb.log" || break
    done
    cat "$session/xvfb.log" "$session/program.log" 2>/dev/null
    [ "$(cat "$session/status" 2>/dev/null)" = 0 ] || fail "spiral did not end with status 0 after Esc and a key"
    shot=$session/spiral-001.png
    if file "$shot" | grep -q "PNG image data, 640 x 480,"; then
      # The spiral is drawn in light green on black.
      green=$(convert "$shot" -format %c histogram:info:- | sed -n 's/^ *\([0-9]*\): .*#55FF55.*/\1/p')
      [ "${green:-0}" -gt 1000 ] || fail "the screenshot shows no spiral (${green:-0} light green pixels)"
    else
      fail "F12 saved no 640x480 screenshot: $(file "$shot")"
    fi
    ;;

  *)
    echo "unknown step $step" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "passed: $step"

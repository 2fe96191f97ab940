#!/usr/bin/env bash
# Checks who may include whom, so the tree keeps its layers:
#   programs -> platform core <- shared host parts <- backends <- launcher
# A program includes only core headers (its main.cpp also the launcher);
# SDL is included only in the window backend's folder; the window and
# terminal backends never include each other; the web backend includes
# neither of them nor the headless one. Prints each breach; status 1 when
# there is one.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

status=0
breach() { echo "layering: $1"; status=1; }

includes() {  # FILE... -> "file:line:header" for each project or SDL include
  grep -HnoE '#include [<"](platform/[^">]+|SDL[^">]*)[">]' "$@" 2>/dev/null | sed -E 's/#include [<"]([^">]+)[">]/\1/'
}

sources() { find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null; }

while IFS=: read -r file line header; do
  case "$file" in
    platform/sdl/*) ;;
    *) [[ "$header" == SDL* ]] && breach "$file:$line includes $header outside platform/sdl/" ;;
  esac
  case "$file" in
    platform/sdl/*) [[ "$header" == platform/terminal/* ]] && breach "$file:$line: the window backend includes $header" ;;
    platform/terminal/*) [[ "$header" == platform/sdl/* ]] && breach "$file:$line: the terminal backend includes $header" ;;
    platform/web/*)
      [[ "$header" =~ ^platform/(sdl|terminal|headless)/ ]] && breach "$file:$line: the web backend includes $header" ;;
    platform/host/*)
      [[ "$header" =~ ^platform/(sdl|terminal|headless|launcher|web)/ ]] && breach "$file:$line: a shared host part includes the backend file $header" ;;
    platform/*/*) ;;
    platform/*)
      [[ "$header" =~ ^platform/(sdl|terminal|headless|host|launcher|web)/ ]] && breach "$file:$line: the platform core includes the backend file $header" ;;
    */main.cpp)
      [[ "$header" =~ ^platform/(sdl|terminal|headless|host|web)/ ]] && breach "$file:$line: a program includes the backend file $header" ;;
    *)
      [[ "$header" =~ ^platform/(sdl|terminal|headless|host|launcher|web)/ ]] && breach "$file:$line: a program includes the backend file $header" ;;
  esac
done < <(includes $(sources platform skylaro spiral melody babble diagnose))

[ "$status" -eq 0 ] && echo "layering: ok"
exit "$status"

#!/usr/bin/env bash
# Checks who may include whom, so the tree keeps its layers:
#   programs -> platform core <- shared host parts <- backends <- launcher
# Every folder that holds C++ names the folders it may include; an include of
# anything else, a C++ file in a folder that is not named here (tools/ and
# web/ hold none), or a host API's header outside the backend that owns it is
# a breach. A program is a top-level folder with a main.cpp: it includes the
# platform core and its own files (its main.cpp also the launcher), never
# another program. Prints each breach; status 1 when there is one.
#   check_layering.sh [ROOT]   (default: the tree this script is in)
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2

status=0
breach() {
    echo "layering: $1"
    status=1
}

# The programs: top-level folders with a main.cpp.
programs=()
for main in */main.cpp; do
    [ -f "$main" ] && programs+=("${main%/main.cpp}")
done

# The platform core: what every program sees.
CORE="platform platform/screen platform/console platform/keyboard platform/time platform/fonts/fonts.h"

# folder -> the folders (or single headers) its files may include, itself
# always allowed. "*" is anything of the project.
declare -A ALLOW=(
    [platform]="$CORE"
    [platform/screen]="$CORE"
    [platform/console]="$CORE"
    [platform/keyboard]="$CORE"
    [platform/time]="$CORE"
    [platform/fonts]="$CORE"
    [platform/output]="$CORE platform/present"
    [platform/present]="$CORE"
    [platform/headless]="$CORE"
    [platform/session]="$CORE platform/headless platform/host"
    [platform/host]="$CORE"
    [platform/posix]="$CORE platform/host platform/output"
    [platform/sdl]="$CORE platform/host platform/posix platform/present platform/output"
    [platform/terminal]="$CORE platform/host platform/posix"
    [platform/web]="$CORE platform/headless platform/session platform/host platform/present platform/output platform/launcher/launcher.h"
    [platform/launcher]="$CORE platform/host platform/posix platform/present platform/sdl platform/terminal"
    [replay]="$CORE platform/headless platform/session platform/host platform/posix platform/output platform/present platform/launcher ${programs[*]}"
    [tests]="*"
    [bench]="*"
)
for program in "${programs[@]}"; do
    ALLOW[$program]="$CORE"
done

# Host APIs and the only folders that may include them.
declare -A SYSTEM=(
    [SDL]="platform/sdl tests"
    [X11]="platform/sdl tests"
    [emscripten]="platform/web"
)

# The folder a file's rules come from: its own, or the nearest one above it
# that has rules (tests/host/x.cpp -> tests).
rules_of() {
    local dir=${1%/*}
    [ "$dir" = "$1" ] && dir=.
    while [ "$dir" != . ] && [ -z "${ALLOW[$dir]+x}" ]; do
        [[ "$dir" == */* ]] && dir=${dir%/*} || dir=.
    done
    echo "$dir"
}

# Whether HEADER (a project path) is inside one of the allowed entries.
allowed() {  # HEADER OWN_FOLDER ENTRIES...
    local header=$1 own=$2 entry
    shift 2
    for entry in "$own" "$@"; do
        [ "$entry" = "*" ] && return 0
        if [ "$entry" = platform ]; then
            # The core's root: platform/x.h, not platform/sdl/x.h.
            [[ "$header" == platform/* && "${header#platform/}" != */* ]] && return 0
        elif [[ "$header" == "$entry" || "$header" == "$entry"/* ]]; then
            return 0
        fi
    done
    return 1
}

# The tracked and new files of a checkout; in a copy of the tree, every C++
# file but the builds'.
if git rev-parse --show-prefix 2>/dev/null | grep -qx ''; then
    mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . -type f \( -name '*.cpp' -o -name '*.h' \) -not -path './build*' | sed 's|^\./||' | sort)
fi

top_folders=" $(printf '%s\n' "${files[@]}" | sed -n 's|/.*||p' | sort -u | tr '\n' ' ') "

for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    folder=$(rules_of "$file")
    if [ "$folder" = . ]; then
        breach "$file: C++ in a folder with no layer (tools/ and web/ hold scripts and pages only)"
        continue
    fi
    read -r -a entries <<<"${ALLOW[$folder]}"
    own=$folder
    # A program's main.cpp also starts it through the launcher.
    for program in "${programs[@]}"; do
        [ "$file" = "$program/main.cpp" ] && entries+=(platform/launcher/launcher.h)
    done
    while IFS=: read -r line header; do
        if [[ "$header" =~ ^\< ]]; then
            header=${header#<}
            kind=${header%%[/._]*}
            [ -n "${SYSTEM[$kind]+x}" ] || continue
            ok=1
            for place in ${SYSTEM[$kind]}; do
                [[ "$file" == "$place"/* ]] && ok=0
            done
            [ $ok -eq 0 ] || breach "$file:$line includes <$header> outside ${SYSTEM[$kind]// / and }"
            continue
        fi
        # Only the project's own headers: paths that start at one of its folders.
        [[ "$top_folders" == *" ${header%%/*} "* ]] || continue
        allowed "$header" "$own" "${entries[@]}" || breach "$file:$line: $folder/ may not include $header"
    done < <(grep -noE '#include ([<][^>]+|"[^"]+)' "$file" | sed -E 's/#include "?//')
done

[ "$status" -eq 0 ] && echo "layering: ok (${#files[@]} files)"
exit "$status"

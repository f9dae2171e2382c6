#!/bin/sh
# The rooms of the code and what each includes: every folder under src/platform/ is one of the
# engine's rooms (platform/core, platform/physics, ...), every other folder under src/ one of the
# game's. Prints each room's includes of other rooms, then every pair of rooms that include each
# other and every game file that includes one of the engine's private headers (the ones the build
# lists in QUADRANT_ENGINE_PRIVATE_HEADERS: they speak the engine's libraries, and the wall keeps the
# game from those). Exits 1 when it found any, 0 when there is none.
# Usage: tools/folder-includes.sh [checkout]
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
[ -d src/platform ] && [ -f CMakeLists.txt ] || { echo "folder-includes: no src/platform or CMakeLists.txt in $root" >&2; exit 2; }

# The engine's private headers, as src-relative paths (platform/physics/GridBroadphase.h ...).
private=$(sed -n '/^set(QUADRANT_ENGINE_PRIVATE_HEADERS/,/)/p' CMakeLists.txt |
          grep -o '/src/[^ )]*' | sed 's|^/src/||' | sort -u)
[ -n "$private" ] || { echo "folder-includes: CMakeLists.txt lists no QUADRANT_ENGINE_PRIVATE_HEADERS" >&2; exit 2; }

cd src || exit 2
# One line per include of a header in a folder: "<from room> <to room> <header> <file>:<line>". A
# file's room is its first folder under src/ (under src/platform/, its first two); files directly in
# src/ or src/platform/ (the wall) belong to none.
edges=$(find . \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' | sort | while read -r file; do
            grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' "$file" /dev/null
        done | awk -F: '
            function room(path,   n, p) {
                n = split(path, p, "/")
                if (p[1] == "platform") return n > 2 ? "platform/" p[2] : ""
                return n > 1 ? p[1] : ""
            }
            {
                file = $1; line = $2
                header = $0; sub(/^[^"]*"/, "", header); sub(/".*$/, "", header)
                from = room(file); to = room(header)
                if (from != "" && to != "" && from != to) print from, to, header, file ":" line
            }')

rooms=$( (find platform -mindepth 1 -maxdepth 1 -type d; find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||' |
          grep -vx platform) | sort)
for r in $rooms; do
    deps=$(printf '%s\n' "$edges" | awk -v r="$r" '$1 == r { print $2 }' | sort -u | tr '\n' ' ')
    echo "$r -> ${deps:-(none)}"
done

found=0
echo "rooms that include each other:"
pairs=$(printf '%s\n' "$edges" | awk 'NF { key = $1 " " $2; if (!(key in seen)) { seen[key] = $4 } }
    END { for (k in seen) { split(k, p, " "); back = p[2] " " p[1]
              if (p[1] < p[2] && (back in seen)) print "  " p[1] " <-> " p[2] "  (" seen[k] ", " seen[back] ")" } }' | sort)
if [ -n "$pairs" ]; then
    printf '%s\n' "$pairs"
    found=1
else
    echo "  (none)"
fi

echo "game files that include the engine's private headers:"
leaks=$(printf '%s\n' "$edges" | while read -r from to header where; do
            case $from in platform/* | "") continue ;; esac
            printf '%s\n' "$private" | grep -qxF "$header" && echo "  $where includes $header"
        done)
if [ -n "$leaks" ]; then
    printf '%s\n' "$leaks"
    found=1
else
    echo "  (none)"
fi
exit $found

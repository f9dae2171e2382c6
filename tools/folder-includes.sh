#!/bin/sh
# Which game folders each game folder under src/ includes (engine includes left out), then every pair
# of folders that include each other. Usage: tools/folder-includes.sh [checkout]
cd "${1:-$(dirname "$0")/..}/src" || exit 1
folders="world ai projectiles player controls ui scenes app"
for f in $folders; do
    deps=$(grep -ho '#include "[^"]*/[^"]*"' "$f"/*.h "$f"/*.cpp 2>/dev/null | sed 's/#include "//; s|/.*||' |
           sort -u | grep -vx -e "$f" -e platform | tr '\n' ' ')
    echo "$f -> ${deps:-(none)}"
done
echo "folders that include each other:"
for a in $folders; do
    for b in $folders; do
        [ "$a" \< "$b" ] || continue
        if grep -qs "#include \"$b/" "$a"/*.h "$a"/*.cpp && grep -qs "#include \"$a/" "$b"/*.h "$b"/*.cpp; then
            echo "  $a <-> $b"
        fi
    done
done

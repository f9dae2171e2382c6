#!/usr/bin/env bash
# The browser build's tools, from Debian 12's packages only: emscripten, Chromium for the browser
# test, and fontTools (its subsetter cuts the page's font to the characters the game draws). Debian's emscripten comes with its configuration and a prebuilt system-library cache, so
# nothing else is set up. Run by ./play --web and ./test; exits non-zero with a message on failure.
# Nothing is asked of root (or sudo) when nothing is missing.
set -euo pipefail

WEB_PACKAGES=(emscripten chromium dpkg-dev python3-fonttools)
missing=()
for p in "${WEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
need_root() {  # need_root WHAT: root (or sudo, which then goes into SUDO) for WHAT, or a message and exit
    if [[ $(id -u) -eq 0 ]]; then
        SUDO=""
    elif command -v sudo >/dev/null; then
        SUDO="sudo"
    else
        echo "quadrant: the web build needs $1; run this as root or install sudo" >&2
        exit 1
    fi
}
export DEBIAN_FRONTEND=noninteractive
source "$(dirname "${BASH_SOURCE[0]}")/../apt-wait.sh"

# Source packages (SDL2, Bullet, zlib and Dear ImGui are built from Debian's own sources for the
# browser): each Debian entry of apt's sources gets its "deb-src" twin, once. Both formats: one-line
# entries (sources.list, *.list) get a deb-src line beside each deb line, deb822 stanzas (*.sources)
# get deb-src in their Types. Only Debian's archives (.../debian, .../debian-security) are touched: a
# third-party repository may publish no sources, and apt-get update would then fail.
eval "$(apt-config shell SOURCELIST Dir::Etc::sourcelist/f SOURCEPARTS Dir::Etc::sourceparts/d \
    LISTS Dir::State::lists/d)"
debian_uri='/debian(-security)?/?$'
one_line_additions() {  # the deb-src lines FILE lacks, for its Debian deb lines
    awk -v uri="$debian_uri" '
        function entry(line, kind) {
            sub(/#.*/, "", line); sub("^[ \t]*" kind "[ \t]+", "", line)
            gsub(/[ \t]+/, " ", line); sub(/ $/, "", line); return line
        }
        /^[ \t]*deb-src[ \t]/ { have[entry($0, "deb-src")] = 1 }
        /^[ \t]*deb[ \t]/ { want[++n] = entry($0, "deb") }
        END {
            for (i = 1; i <= n; i++) {
                k = split(want[i], f, " "); u = (f[1] ~ /^\[/) ? "" : f[1]
                for (j = 1; u == "" && j < k; j++) if (f[j] ~ /\]$/) u = f[j + 1]
                if (u ~ uri && !(want[i] in have)) { have[want[i]] = 1; print "deb-src " want[i] }
            }
        }' "$1"
}
deb822_with_sources() {  # FILE with deb-src added to the Types of its Debian stanzas
    awk -v uri="$debian_uri" '
        function flush(   i, l) {
            for (i = 1; i <= n; i++) {
                l = buf[i]
                if (debian && l ~ /^Types:/ && l !~ /deb-src/) { sub(/[ \t]*$/, " deb-src", l) }
                print l
            }
            n = 0; debian = 0
        }
        /^[ \t]*$/ { flush(); print; next }
        {
            buf[++n] = $0
            if ($0 ~ /^URIs:/) { k = split($0, f, /[ \t]+/); for (i = 2; i <= k; i++) if (f[i] ~ uri) debian = 1 }
        }
        END { flush() }' "$1"
}
need_update=0
for file in "$SOURCELIST" "$SOURCEPARTS"*.list; do
    [[ -f $file ]] || continue
    additions=$(one_line_additions "$file")
    [[ -n $additions ]] || continue
    echo "quadrant: enabling Debian's source packages in $file"
    need_root "Debian's source packages enabled in $file"
    printf '# Debian'"'"'s source packages, for the browser build\n%s\n' "$additions" | $SUDO tee -a "$file" >/dev/null
    need_update=1
done
for file in "$SOURCEPARTS"*.sources; do
    [[ -f $file ]] || continue
    updated=$(deb822_with_sources "$file")
    [[ $updated != "$(cat "$file")" ]] || continue
    echo "quadrant: enabling Debian's source packages in $file"
    need_root "Debian's source packages enabled in $file"
    printf '%s\n' "$updated" | $SUDO tee "$file" >/dev/null
    need_update=1
done
# Entries enabled earlier whose lists were never fetched count as new.
compgen -G "${LISTS}*_Sources*" >/dev/null || need_update=1

if ((${#missing[@]})); then
    echo "quadrant: installing missing packages for the web build: ${missing[*]}"
    need_update=1
fi
if ((need_update)); then
    need_root "${missing[*]:-an apt-get update}"
    quadrant_apt_get $SUDO apt-get update -qq || { echo "quadrant: apt-get update failed" >&2; exit 1; }
    compgen -G "${LISTS}*_Sources*" >/dev/null \
        || echo "quadrant: warning: apt's sources hold no Debian deb-src entry that this script can enable;" \
            "add one by hand if the browser's libraries must be built" >&2
fi
if ((${#missing[@]})); then
    quadrant_apt_get $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        || { echo "quadrant: could not install ${missing[*]}" >&2; exit 1; }
fi

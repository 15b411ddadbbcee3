#!/usr/bin/env bash
# Builds the Debian package (telmora and telmora-dbgsym) with dpkg-buildpackage.
#
#   scripts/package.sh [--out FOLDER]                 from a clean clone of this repository's
#                                                     last commit, compiled with Debian's flags
#   scripts/package.sh --tree BUILD [--out FOLDER]    from a build folder that already holds the
#                                                     programs (nothing is compiled again)
#
# The packages land in FOLDER (build-package/ at the repository root unless given). Installing
# one: sudo apt-get install ./build-package/telmora_*.deb
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out="$repo/build-package"
tree=""
while [ $# -gt 0 ]; do
    case "$1" in
        --out) out=$2; shift 2 ;;
        --tree) tree=$(cd "$2" && pwd); shift 2 ;;
        -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "package.sh: opção desconhecida: $1" >&2; exit 2 ;;
    esac
done
if [ -n "$tree" ] && [ ! -x "$tree/telmora" ]; then
    echo "package.sh: $tree não tem os programas compilados" >&2
    exit 1
fi

version=$(dpkg-parsechangelog -l "$repo/debian/changelog" -S Version)
work=$(mktemp -d "${TMPDIR:-/tmp}/telmora-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
src="$work/telmora-$version"
if [ -n "$tree" ]; then
    # The build folder's install rules name the sources it was configured from: only debian/
    # is needed beside them.
    mkdir "$src"
    cp -r "$repo/debian" "$src/"
    export TELMORA_BUILD_TREE="$tree"
else
    git clone --quiet --no-local "$repo" "$src"
fi

log="$work/build.log"
if ! (cd "$src" && dpkg-buildpackage -b -us -uc -j2 >"$log" 2>&1); then
    tail -n 60 "$log" >&2
    echo "package.sh: dpkg-buildpackage falhou" >&2
    exit 1
fi
mkdir -p "$out"
cp "$work"/*.deb "$out/"
ls "$work"/*.deb | xargs -n1 basename | sed "s|^|$out/|"

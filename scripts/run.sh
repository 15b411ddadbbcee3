#!/usr/bin/env bash
# Installs the dependencies, builds, and starts Telmora (on a demo database when none exists).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
data="${XDG_DATA_HOME:-$HOME/.local/share}/Zarn/Telmora"
mkdir -p "$data"
if [ -x build/telmora ]; then
    [ -f "$data/Telmora.dbk" ] || build/telmora-db demo "$data/Telmora.dbk" 3000
    exec build/telmora "$@"
fi
# Until the main window exists, show the demo database through the command-line companion.
[ -f "$data/Telmora.dbk" ] || build/telmora-db demo "$data/Telmora.dbk" 3000
exec build/telmora-db sql "$data/Telmora.dbk" "select numero, nome, cidade, email from CLIENTES where numero <= 20 order by nome"

#!/usr/bin/env bash
# Installs the dependencies, builds, and starts Telmora (on a demo database when none exists).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
data="${XDG_DATA_HOME:-$HOME/.local/share}/Zarn/Telmora"
mkdir -p "$data"
# The database the program opens by default, unless "Db.txt" names another.
[ -f "$data/Db.txt" ] || [ -f "$data/Telmora.dbk" ] || build/telmora-db demo "$data/Telmora.dbk" 3000
exec build/telmora "$@"

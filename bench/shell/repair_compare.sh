#!/usr/bin/env bash
# Repair and compact of a database file (what "Reparar Banco de Dados" does, through the test
# worker) beside the plain sqlcipher shell exporting the same file to a new one, paired runs.
# Usage: bench/shell/repair_compare.sh FILE.dbk RUNS   (FILE is copied; it must be of the older
# form, whose collation the plain shell knows: a demo made before the collation's renaming, or
# any file not yet opened by Telmora).
set -euo pipefail
cd "$(dirname "$0")/../.."
file=$1; runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ours"
cp "$file" "$work/ours/Telmora.dbk"
cp "$file" "$work/src.dbk"
cat > "$work/ours.sh" <<OURS
rm -f $work/ours/bk_2.dbk $work/ours/bk.bak
exec $PWD/build/tests/repair_worker $work/ours/Telmora.dbk $work/ours/
OURS
cat > "$work/shell.sh" <<SHELL
rm -f $work/x.dbk
sqlcipher $work/src.dbk >/dev/null <<SQL
PRAGMA key='rTqx482uzw';
ATTACH DATABASE '$work/x.dbk' AS x KEY 'rTqx482uzw';
SELECT sqlcipher_export('x');
DETACH DATABASE x;
SQL
SHELL
farm-bench -n "$runs" --warmup 0 --timeout 3000 --vs "sh $work/shell.sh" -- sh "$work/ours.sh"

#!/usr/bin/env bash
# "Marcar Todos" and the marking window's "Toda listagem" on a registry on a PostgreSQL server, as
# `telmora-db sql` runs them, marking and unmarking in turn: the whole command (start, connection,
# statement, end) and the statement alone as the server timed it (its log line, asked for through
# PGOPTIONS for these sessions only).
#   bench/pg/marks.sh ADDRESS CLUSTER_DIR [RUNS]
#   e.g. bench/pg/marks.sh postgresql://postgres@127.0.0.1:PORT/demo1m /tmp/pg 5
# CLUSTER_DIR is the folder of scripts/pg-cluster.sh start (its server.log); the login must be a
# superuser for the log setting (the test cluster's is). Medians and the spread of RUNS pairs.
set -euo pipefail
address="$1"
dir="$2"
runs="${3:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
db="$here/../../build/telmora-db"
log="$dir/server.log"
[ -r "$log" ] || { echo "no server log at $log" >&2; exit 2; }

names=("Marcar Todos" "Toda listagem")
marks=("update CLIENTES set sel='S'"
       "update CLIENTES set sel='S' where nz(sel,'')<>'S' and numero in (select numero from CLIENTES)")
unmarks=("update CLIENTES set sel='N'"
         "update CLIENTES set sel='N' where sel='S' and numero in (select numero from CLIENTES)")

# Runs one statement; prints "WHOLE_MS SERVER_MS".
one() {
    local from start end server
    from=$(($(wc -l <"$log") + 1))
    start=$(date +%s%N)
    PGOPTIONS="-c log_min_duration_statement=100" "$db" sql "$address" "$1" >/dev/null
    end=$(date +%s%N)
    server=$(tail -n +"$from" "$log" | grep -oE 'duration: [0-9.]+ ms +execute [^:]*: UPDATE' |
        grep -oE '[0-9]+\.[0-9]+' | sort -n | tail -1)
    echo "$(((end - start) / 1000000)) ${server%.*}"
}

# min / median / max of numbers, one a line.
spread() {
    sort -n | awk '{ v[NR] = $1 } END { printf "%d / %d / %d ms", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

"$db" sql "$address" "update CLIENTES set sel='N'" >/dev/null  # every run starts from nobody marked
for i in "${!names[@]}"; do
    whole=()
    alone=()
    for _ in $(seq "$runs"); do
        for sql in "${marks[$i]}" "${unmarks[$i]}"; do
            read -r w s < <(one "$sql")
            whole+=("$w")
            alone+=("$s")
        done
    done
    echo "== ${names[$i]} ($((runs * 2)) statements, marking and unmarking everybody in turn)"
    echo "   whole command    min / median / max: $(printf '%s\n' "${whole[@]}" | spread)"
    echo "   statement alone  min / median / max: $(printf '%s\n' "${alone[@]}" | spread)"
done

#!/usr/bin/env bash
# The filter window's eight statements on a 1,000,000-person database on a PostgreSQL server:
# `telmora-db conta` (the statement as the window builds it, opened as the window opens a
# selection: translated, steered, the keyset of row ids read) side by side with `psql` listing
# the same people's numbers with a hand-written statement on the same server.
#   bench/pg/compare.sh ADDRESS [RUNS]      e.g. postgresql://postgres@127.0.0.1:5432/demo1m
# farm-bench pairs the runs (A B A B ...). The two counts are compared first, so a faster wrong
# answer cannot pass. psql gets the session settings Telmora's connection uses (hash_mem_multiplier).
set -euo pipefail
export PGOPTIONS="-c hash_mem_multiplier=16"
address="$1"
runs="${2:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
db="$here/../../build/telmora-db"
source "$here/../common/filter_statements.sh"
# The same people, hand-written for this engine, in the same order.
theirs=(
    "select numero from clientes where extract(month from dtnascimento) = 3 order by nome"
    "select numero from clientes where sel = 'S' and numero in (select numero_cliente from clientes_grupos where numero_grupo in (1, 2))"
    "select numero from clientes where sel <> 'S' and numero in (select numero_cliente from clientes_grupos where numero_grupo in (1, 2, 3))"
    "select numero from clientes where numero not in (select numero_cliente from ocorrencias where tipo_ocorrencia = 3)"
    "select numero from clientes where numero in (select numero_cliente from ocorrencias where tipo_ocorrencia = 3 and data_ocorrencia between '2010-01-01' and '2012-12-31')"
    "select numero from clientes where sel <> 'S' and numero not in (select numero_cliente from clientes_grupos)"
    "select numero from clientes where sel = 'S' order by nome"
    "select numero from clientes where sexo = 'F' and dtnascimento between '1970-01-01' and '1980-12-31' order by cidade, nome"
)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for i in "${!names[@]}"; do
    printf "%s;\n" "${theirs[$i]}" >"$tmp/$i.sql"
    a=$("$db" conta "$address" "${ours[$i]}")
    b=$(psql -X -q -A -t -d "$address" -f "$tmp/$i.sql" | grep -c . || true)
    echo "== ${names[$i]}: conta $a, psql $b people"
    [ "$a" = "$b" ] || { echo "   COUNTS DIFFER"; continue; }
    nice farm-bench -n "$runs" --timeout 900 \
        --vs "sh -c 'exec psql -X -q -A -t -d $address -f $tmp/$i.sql >/dev/null'" \
        -- "$db" conta "$address" "${ours[$i]}" 2>&1 | grep -E 'wall' || true
done

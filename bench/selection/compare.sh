#!/usr/bin/env bash
# The filter window's statements on a 1,000,000-person file: `telmora-db conta` (the statement as
# the window builds it, opened as the window opens a selection) side by side with the plain
# sqlcipher shell listing the same people's numbers with a hand-written SQLite statement.
#   bench/selection/compare.sh FILE [RUNS]
# Both run on the same file in the same call (farm-bench pairs the runs: A B A B ...). First the
# two counts are compared, so a faster wrong answer cannot pass.
set -euo pipefail
file="$1"
runs="${2:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
db="$here/../../build/telmora-db"
source "$here/../common/filter_statements.sh"
# The same people, hand-written for this engine, in the same order. The marks are in their own
# table (telmora_marcas, one row per person by row id), made by the first `conta` below.
theirs=(
    "select numero from CLIENTES where substr(dtnascimento,6,2)='03' order by +nome"
    "select c.numero from CLIENTES c join telmora_marcas m on m.id=c.rowid where m.sel='S' and +c.numero in (select numero_cliente from CLIENTES_GRUPOS where numero_grupo in (1,2))"
    "select c.numero from CLIENTES c join telmora_marcas m on m.id=c.rowid where m.sel<>'S' and +c.numero in (select numero_cliente from CLIENTES_GRUPOS where numero_grupo in (1,2,3))"
    "select numero from CLIENTES where numero not in (select numero_cliente from OCORRENCIAS where tipo_ocorrencia=3)"
    "select numero from CLIENTES where numero in (select numero_cliente from OCORRENCIAS where tipo_ocorrencia=3 and data_ocorrencia>='2010-01-01' and data_ocorrencia<='2012-12-31')"
    "select c.numero from CLIENTES c join telmora_marcas m on m.id=c.rowid where c.rowid in (select rowid from CLIENTES where numero not in (select numero_cliente from CLIENTES_GRUPOS)) and m.sel<>'S'"
    "select c.numero from telmora_marcas m join CLIENTES c on c.rowid=m.id where m.sel='S' order by +c.nome"
    "select numero from CLIENTES where sexo='F' and dtnascimento>='1970-01-01' and dtnascimento<='1980-12-31' order by +cidade, +nome"
)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for i in "${!names[@]}"; do
    printf "PRAGMA key='rTqx482uzw';\nPRAGMA cache_size=-65536;\n%s;\n" "${theirs[$i]}" >"$tmp/$i.sql"
    a=$("$db" conta "$file" "${ours[$i]}")
    b=$(sqlcipher "$file" <"$tmp/$i.sql" | grep -c . || true)
    echo "== ${names[$i]}: conta $a, shell $b people"
    [ "$a" = "$b" ] || { echo "   COUNTS DIFFER"; continue; }
    nice farm-bench -n "$runs" --timeout 900 \
        --vs "sh -c 'exec sqlcipher $file <$tmp/$i.sql >/dev/null'" \
        -- "$db" conta "$file" "${ours[$i]}" 2>&1 | grep -E 'wall' || true
done

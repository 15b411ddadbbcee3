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
cols="numero,nome,nome_sem_acento,sexo,logradouro,rua,numero_casa,complemento,cidade,bairro,estado,pais,cep,ddd,telefone1,telefone2,fax,celular,email,dominio,observacao,status,dtnascimento,dtcadastro,sel,matricula,dtadesao,campo1,campo2,campo3,campo4,campo5,campo6,campo7,campo8,campo9,campo10,campo11,campo12"
jg="select DISTINCTROW $cols from CLIENTES inner join CLIENTES_GRUPOS on CLIENTES.numero = CLIENTES_GRUPOS.numero_cliente"
jo="select DISTINCTROW $cols from CLIENTES inner join OCORRENCIAS on CLIENTES.numero = OCORRENCIAS.numero_cliente"

names=(); ours=(); theirs=()
add() { names+=("$1"); ours+=("$2"); theirs+=("$3"); }
add "birth month 03, by name" \
    "select * from CLIENTES where  Month(dtNascimento) >= 03 And Month(dtNascimento) <= 03 order by nome" \
    "select numero from clientes where extract(month from dtnascimento) = 3 order by nome"
add "groups 1 or 2, marked" \
    "$jg where sel='S' and ( numero_grupo=1 or  numero_grupo=2)" \
    "select numero from clientes where sel = 'S' and numero in (select numero_cliente from clientes_grupos where numero_grupo in (1, 2))"
add "groups 1, 2 or 3, unmarked" \
    "$jg where sel<>'S' and ( numero_grupo=1 or  numero_grupo=2 or  numero_grupo=3)" \
    "select numero from clientes where sel <> 'S' and numero in (select numero_cliente from clientes_grupos where numero_grupo in (1, 2, 3))"
add "sem type 3" \
    "select * from CLIENTES where  numero not in (select numero_cliente from OCORRENCIAS where tipo_ocorrencia=3)" \
    "select numero from clientes where numero not in (select numero_cliente from ocorrencias where tipo_ocorrencia = 3)"
add "com type 3 in 2010-2012" \
    "$jo where  tipo_ocorrencia = 3 and  data_ocorrencia >=#01/01/2010# and data_ocorrencia <=#12/31/2012# " \
    "select numero from clientes where numero in (select numero_cliente from ocorrencias where tipo_ocorrencia = 3 and data_ocorrencia between '2010-01-01' and '2012-12-31')"
add "no group, unmarked" \
    "select * from CLIENTES where sel<>'S' and  numero not in (select numero_cliente from CLIENTES_GRUPOS)" \
    "select numero from clientes where sel <> 'S' and numero not in (select numero_cliente from clientes_grupos)"
add "marked filter" \
    "select * from CLIENTES where sel='S' order by nome" \
    "select numero from clientes where sel = 'S' order by nome"
add "sex F, born 1970-1980, by city, name" \
    "select * from CLIENTES where sexo ='F' and  dtnascimento >=#01/01/1970# and dtnascimento <=#12/31/1980#  order by cidade ,nome" \
    "select numero from clientes where sexo = 'F' and dtnascimento between '1970-01-01' and '1980-12-31' order by cidade, nome"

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

#!/usr/bin/env bash
# The same questions asked of the plain sqlcipher shell, for comparison. The shell's NOCASE is
# SQLite's own (ASCII only); ours replaces it on our connections.
set -euo pipefail
file="$1"
run() {
    local label="$1" sql="$2"
    local t
    t=$(printf "PRAGMA key='rTqx482uzw';\nPRAGMA cache_size=-65536;\n.timer on\n%s\n" "$sql" | sqlcipher "$file" 2>&1 | grep -o 'real [0-9.]*' | awk '{s+=$2} END {printf "%.3f", s}')
    printf '%-28s %8s s\n' "$label" "$t"
}
echo "sqlcipher shell (seconds, after the key):"
run "count" "select count(*) from CLIENTES;"
run "rows ordered by name" "select count(*) from (select rowid from CLIENTES order by nome);"
run "first left4=JOSE by name" "select rowid from CLIENTES where substr(nome_sem_acento,1,4)='JOSE' order by nome limit 1;"
run "first like %abc% by name" "select rowid from CLIENTES where observacao like '%abc%' order by nome limit 1;"
run "birth month 03" "select count(*) from (select rowid from CLIENTES where cast(substr(dtnascimento,6,2) as integer) between 3 and 3);"
run "email groups" "select count(*) from (select email,count(email) from CLIENTES group by 1);"

#!/usr/bin/env bash
# Benchmarks of the extraction tool: makes the data (kept in the build folder, never in git),
# builds, runs the Google Benchmark programs, then times the program itself next to rg and grep
# on the same files: the 200 MB corpus of the engine benchmarks and three 100 MB corpora
# (accented prose and HTML, the same in plain ASCII, and one dense in addresses).
#   BUILD_DIR   build folder (default: build)
#   RUNS        timed runs per tool in the comparison, the best one counts (default: 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD_DIR:-build}"
runs="${RUNS:-5}"
data="$build/bench-data/extractor"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vintrop vintrop_corpus bench_vintrop -j 2

mkdir -p "$data"
[ -f "$data/corpus.txt" ] || "$build/vintrop_corpus" texto "$data/corpus.txt" 200
[ -f "$data/lista3.txt" ] ||
    "$build/vintrop_corpus" listas "$data/lista1.txt" "$data/lista2.txt" "$data/lista3.txt" 100000
[ -f "$data/enderecos30k.txt" ] || "$build/vintrop_corpus" enderecos "$data/enderecos30k.txt" 30000
for kind in misto ascii denso; do
    [ -f "$data/$kind.txt" ] || "$build/vintrop_corpus" "$kind" "$data/$kind.txt" 100
done

VINTROP_BENCH_DATA="$data" "$build/bench_vintrop" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true "$@"

# The command line against rg and grep: same file, same kind of output (one match per line,
# written to a file: with /dev/null as output both tools would stop at the first match).
pattern='[A-Za-z0-9._-]+@[A-Za-z0-9._-]+\.[A-Za-z]+'

best() {  # best wall time in nanoseconds of "$@" over $runs runs
    local b="" t0 t1 t
    for _ in $(seq "$runs"); do
        t0=$(date +%s%N)
        "$@" > /dev/null
        t1=$(date +%s%N)
        t=$(( t1 - t0 ))
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    done
    echo "$b"
}
row() {  # name nanoseconds output-file bytes
    local mbs
    mbs=$(awk -v b="$4" -v ns="$2" 'BEGIN { printf "%.0f", b / 1e6 / (ns / 1e9) }')
    printf '  %-38s %8.3f s %7s MB/s %9s lines\n' "$1" "$(awk -v ns="$2" 'BEGIN { print ns / 1e9 }')" \
        "$mbs" "$(wc -l < "$3")"
}

out="$data/compare"
mkdir -p "$out"
for name in misto ascii denso corpus; do
    corpus="$data/$name.txt"
    bytes=$(stat -c %s "$corpus")
    cat "$corpus" > /dev/null   # from the page cache for everyone
    echo
    echo "$name.txt ($bytes bytes), best of $runs runs"
    t=$(best sh -c '"$1" extrair --saida "$2" "$3"' sh "$build/vintrop" "$out/vintrop.txt" "$corpus")
    row "vintrop extrair" "$t" "$out/vintrop.txt" "$bytes"
    t=$(best sh -c '"$1" extrair --classificar dominio --saida "$2" "$3"' sh "$build/vintrop" \
        "$out/vintrop-dominio.txt" "$corpus")
    row "vintrop extrair --classificar dominio" "$t" "$out/vintrop-dominio.txt" "$bytes"
    if command -v rg > /dev/null; then
        t=$(best sh -c 'rg -o "$1" "$2" > "$3"' sh "$pattern" "$corpus" "$out/rg.txt")
        row "rg -o" "$t" "$out/rg.txt" "$bytes"
    fi
    if command -v grep > /dev/null; then
        t=$(best sh -c 'LC_ALL=C grep -oE "$1" "$2" > "$3"' sh "$pattern" "$corpus" "$out/grep-c.txt")
        row "LC_ALL=C grep -oE" "$t" "$out/grep-c.txt" "$bytes"
    fi
done

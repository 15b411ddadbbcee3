#!/usr/bin/env bash
# Benchmarks of the extraction tool: makes the data (kept in the build folder, never in git),
# builds, runs the Google Benchmark programs, then times the program itself next to rg and grep
# on the same corpus.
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

VINTROP_BENCH_DATA="$data" "$build/bench_vintrop" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true "$@"

# The command line against rg and grep: same file, same kind of output (one match per line,
# written to a file: with /dev/null as output both tools would stop at the first match).
corpus="$data/corpus.txt"
pattern='[A-Za-z0-9._-]+@[A-Za-z0-9._-]+\.[A-Za-z]+'
bytes=$(stat -c %s "$corpus")
cat "$corpus" > /dev/null   # from the page cache for everyone

best() {  # best wall time in seconds of "$@" over $runs runs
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
row() {  # name nanoseconds output-file
    local mbs
    mbs=$(awk -v b="$bytes" -v ns="$2" 'BEGIN { printf "%.0f", b / 1e6 / (ns / 1e9) }')
    printf '%-34s %8.3f s %7s MB/s %9s lines\n' "$1" "$(awk -v ns="$2" 'BEGIN { print ns / 1e9 }')" \
        "$mbs" "$(wc -l < "$3")"
}

out="$data/compare"
mkdir -p "$out"
echo
echo "Corpus: $corpus ($bytes bytes), best of $runs runs"
t=$(best sh -c '"$1" extrair --saida "$2" "$3"' sh "$build/vintrop" "$out/vintrop.txt" "$corpus")
row "vintrop extrair" "$t" "$out/vintrop.txt"
t=$(best sh -c '"$1" extrair --classificar dominio --saida "$2" "$3"' sh "$build/vintrop" "$out/vintrop-dominio.txt" "$corpus")
row "vintrop extrair --classificar dominio" "$t" "$out/vintrop-dominio.txt"
if command -v rg > /dev/null; then
    t=$(best sh -c 'rg -o "$1" "$2" > "$3"' sh "$pattern" "$corpus" "$out/rg.txt")
    row "rg -o" "$t" "$out/rg.txt"
fi
t=$(best sh -c 'LC_ALL=C grep -oE "$1" "$2" > "$3"' sh "$pattern" "$corpus" "$out/grep-c.txt")
row "grep -oE (LC_ALL=C)" "$t" "$out/grep-c.txt"
t=$(best sh -c 'LC_ALL=C.UTF-8 grep -oE "$1" "$2" > "$3"' sh "$pattern" "$corpus" "$out/grep-utf8.txt")
row "grep -oE (LC_ALL=C.UTF-8)" "$t" "$out/grep-utf8.txt"

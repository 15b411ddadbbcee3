#!/usr/bin/env bash
# Builds and runs the benchmarks. Not part of the test suite.
#   bench/run.sh            database benchmarks on a 1,000,000-person demo file, then the shell timings
#   bench/run.sh extractor  the extraction tool's benchmarks (bench/extractor/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-db}" = extractor ]; then exec bench/extractor/run.sh; fi
scripts/build.sh
data=build/bench-data
mkdir -p "$data"
file="$data/demo-1m.dbk"
[ -f "$file" ] || build/telmora-db demo "$file" 1000000
TELMORA_BENCH_DB="$file" build/bench_db --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
bench/db/shell_timings.sh "$file"
TELMORA_BENCH_DB="$file" build/bench_startup
[ -x build/bench_person ] && TELMORA_BENCH_DB="$file" build/bench_person || true

#!/usr/bin/env bash
# Peak memory and time of Permuto and of the batch window's marks on files of a gigabyte: each
# benchmark in a process of its own (the peak is the process's), under /usr/bin/time -v too.
#   TELMORA_BENCH_DB=… TELMORA_BENCH_TMP=… bench/permuto/memory.sh [BUILD]
set -euo pipefail
build=${1:-build}
for b in PreviewCsv1GB ImportCsv1GB PreviewVCards1GB ImportVCards1GB Marks1GB; do
    echo "== $b"
    nice /usr/bin/time -v "$build/bench_permuto" --benchmark_filter="^$b/" 2>&1 \
        | grep -E "^$b|Maximum resident|Elapsed \(wall"
done

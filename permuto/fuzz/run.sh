#!/usr/bin/env bash
# Builds the two libFuzzer targets with clang (apart from the main build), runs each for SECONDS
# seconds (600 unless given), one after the other, niced, with the corpus here as its seed and new
# inputs in a scratch folder; then merges both into a minimal corpus here (-merge=1):
#   permuto/fuzz/run.sh [SECONDS]
# A crash or hang stops with its input saved under $FUZZ_OUT (default /tmp/permuto-fuzz).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${FUZZ_OUT:-/tmp/permuto-fuzz}
mkdir -p "$out"
qt=$(pkg-config --cflags --libs Qt6Core)
src="permuto/reader.cpp permuto/person.cpp permuto/csv.cpp permuto/vcard.cpp permuto/source.cpp
     permuto/source_columns.cpp
     ground/text_rules/text_rules.cpp ground/text_rules/email_endings.cpp
     ground/codec/windows1252.cpp ground/codec/line_reader.cpp ground/settings/settings.cpp"
for t in vcard csv; do
    nice clang++ -std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -I. $src \
        permuto/fuzz/fuzz_$t.cpp $qt -o "$out/fuzz_$t"
done
for t in vcard csv; do
    rm -rf "$out/new_$t" "$out/min_$t"
    mkdir -p "$out/new_$t" "$out/min_$t"
    nice "$out/fuzz_$t" -max_total_time="${1:-600}" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -artifact_prefix="$out/$t-" "$out/new_$t" "permuto/fuzz/corpus_$t" \
        2>&1 | tail -3
    nice "$out/fuzz_$t" -merge=1 -max_len=65536 "$out/min_$t" "permuto/fuzz/corpus_$t" \
        "$out/new_$t" 2>&1 | tail -1
    rm -rf "permuto/fuzz/corpus_$t"
    mv "$out/min_$t" "permuto/fuzz/corpus_$t"
done
du -sh permuto/fuzz/corpus_*

#!/usr/bin/env bash
# Builds the two libFuzzer targets with clang (apart from the main build) and runs each for
# SECONDS seconds (600 unless given) on its corpus, which grows in place:
#   permuto/fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${FUZZ_OUT:-/tmp/permuto-fuzz}
mkdir -p "$out"
qt=$(pkg-config --cflags --libs Qt6Core)
src="permuto/pessoa.cpp permuto/csv.cpp permuto/vcard.cpp permuto/fonte.cpp
     ground/text_rules/text_rules.cpp ground/text_rules/email_endings.cpp
     ground/codec/windows1252.cpp ground/settings/settings.cpp"
for t in vcard csv; do
    clang++ -std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -I. $src \
        permuto/fuzz/fuzz_$t.cpp $qt -o "$out/fuzz_$t"
done
for t in vcard csv; do
    "$out/fuzz_$t" -max_total_time="${1:-600}" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 "permuto/fuzz/corpus_$t" 2>&1 | tail -5
done

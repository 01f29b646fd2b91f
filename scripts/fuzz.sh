#!/usr/bin/env bash
# Builds the NF-e reader's libFuzzer target with clang (ASan and UBSan on) in its own
# build folder and runs it on the NF-e fixtures of the repository and on documents full of
# repeated groups as seeds. Every input must be read within the per-input limit, which is
# far above what a linear reading of the largest input takes: an input that takes longer
# shows a search growing faster than its text.
# Usage: scripts/fuzz.sh [seconds, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-60}"
build="${PDV_FUZZ_BUILD_DIR:-$root/build-fuzz}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPDV_BUILD_FUZZ=ON -DPDV_SANITIZE=ON -DPDV_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_nfe_reader

corpus="$build/fuzz-corpus/nfe_reader"
seeds="$build/fuzz-seeds/nfe_reader"
mkdir -p "$corpus"
python3 "$root/fuzz/fiscal/reader/make_seeds.py" "$root/tests/data/nfe/documents/nfce-4.00-production.xml" "$seeds"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/fuzz/fiscal/reader/fuzz_nfe_reader" \
  -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  -dict="$root/fuzz/fiscal/reader/nfe.dict" -artifact_prefix="$build/" \
  "$corpus" "$seeds" "$root/tests/fiscal/reader/documents" "$root/tests/data/nfe/documents"

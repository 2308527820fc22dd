#!/usr/bin/env bash
# Fuzzes the Whisper model loader with libFuzzer and AddressSanitizer.
# Needs clang-14 and its runtimes (scripts/setup.sh --fuzz).
# usage: tests/fuzz/run_model_fuzz.sh [SECONDS]   (default 600)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-600}"
out="$here/build/fuzz"
fixtures="$here/tests/fixtures/whisper/models"
mkdir -p "$out/corpus"

clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$here/engine" \
  "$here/tests/fuzz/model_file_fuzz.cpp" "$here/engine/model_file.cpp" "$here/engine/quant_kernels.cpp" \
  "$here/engine/thread_pool.cpp" -o "$out/model_file_fuzz"

# Seeds: a real quantised model and its first bytes (header, filters, vocabulary).
cp "$fixtures/tiny-random-q5_1.bin" "$out/corpus/q5_1.bin"
head -c 4096 "$fixtures/tiny-random-f16.bin" > "$out/corpus/head_4k.bin"
head -c 600000 "$fixtures/tiny-random-v3-q5_0.bin" > "$out/corpus/v3_vocab.bin"

cd "$out"
./model_file_fuzz -max_total_time="$seconds" -max_len=4000000 -rss_limit_mb=2048 -timeout=20 \
  -print_final_stats=1 corpus

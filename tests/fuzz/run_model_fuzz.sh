#!/usr/bin/env bash
# Fuzzes the Whisper model loader with libFuzzer and the address and undefined-behaviour
# sanitizers. Needs clang-14 and its runtimes (scripts/setup.sh --fuzz). Builds the target
# model_file_fuzz in its own build folder, build-fuzz/ (clang, VEXILA_FUZZ=ON).
# usage: tests/fuzz/run_model_fuzz.sh [SECONDS]   (default 600)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-600}"
build="$here/build-fuzz"
fixtures="$here/tests/fixtures/whisper/models"

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVEXILA_FUZZ=ON
fi
cmake --build "$build" --target model_file_fuzz

# Seeds: a real quantised model and its first bytes (header, filters, vocabulary).
out="$build/fuzz"
mkdir -p "$out/corpus"
cp "$fixtures/tiny-random-q5_1.bin" "$out/corpus/q5_1.bin"
head -c 4096 "$fixtures/tiny-random-f16.bin" > "$out/corpus/head_4k.bin"
head -c 600000 "$fixtures/tiny-random-v3-q5_0.bin" > "$out/corpus/v3_vocab.bin"

cd "$out"
"$build/bin/model_file_fuzz" -max_total_time="$seconds" -max_len=4000000 -rss_limit_mb=2048 -timeout=20 \
  -print_final_stats=1 corpus

#!/usr/bin/env bash
# Fuzzes one reader of outside input with libFuzzer and the address and undefined-behaviour
# sanitizers. Needs clang-14 and its runtimes (scripts/setup.sh --fuzz). Builds the target in its
# own build folder, build-fuzz/ (clang, VEXILA_FUZZ=ON), and keeps each target's corpus there.
#   model     the Whisper model loader
#   project   project.json, and what the project's numbers then drive (timeline, cuts)
#   settings  settings.json and dictionary.json, read from a file as the application reads them
#   media     inspection and probing of a media file (FFmpeg itself is not instrumented)
# usage: tests/fuzz/run_fuzz.sh model|project|settings|media [SECONDS]   (default 600)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
kind="${1:?usage: tests/fuzz/run_fuzz.sh model|project|settings|media [SECONDS]}"
seconds="${2:-600}"
build="$here/build-fuzz"
case "$kind" in
  model) target=model_file_fuzz max_len=4000000 ;;
  project) target=project_file_fuzz max_len=200000 ;;
  settings) target=settings_fuzz max_len=20000 ;;
  media) target=media_inspection_fuzz max_len=300000 ;;
  *) echo "run_fuzz: no fuzz target $kind" >&2; exit 2 ;;
esac

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVEXILA_FUZZ=ON
fi
cmake --build "$build" --target "$target"

corpus="$build/fuzz/$kind"
mkdir -p "$corpus"
case "$kind" in
  model)  # a real quantised model and its first bytes (header, filters, vocabulary)
    fixtures="$here/tests/fixtures/whisper/models"
    cp "$fixtures/tiny-random-q5_1.bin" "$corpus/q5_1.bin"
    head -c 4096 "$fixtures/tiny-random-f16.bin" > "$corpus/head_4k.bin"
    head -c 600000 "$fixtures/tiny-random-v3-q5_0.bin" > "$corpus/v3_vocab.bin"
    ;;
  project)  # a transcribed, styled, cut and reframed project
    cat > "$corpus/project.json" <<'JSON'
{"version":1,"id":"1714550000123","createdAt":"2024-05-01T10:20:30.123","width":1080,"height":1920,
 "durationMs":61234,"model":"ggml-small-q5_1.bin","exportPath":null,
 "style":{"preset":"boxed","fontSizeRatio":0.052,"position":0.25,"maxWidthRatio":0.86,"weight":700,
  "color":4294967295,"outline":4278190080,"outlineRatio":0.0,"shadow":false,"box":"block",
  "boxColor":3003121664,"uppercase":false,"karaoke":true,"karaokeColor":4294960461,"animation":"pop",
  "bilingual":true,"font":"Be Vietnam Pro","pinyin":false,"bar":"bottom","barColor":4291624794},
 "hook":"Tiêu đề","language":"vi","detectedLanguage":"vi","hookMs":3000,"name":"Dự án","frame":"9:16","fill":"blur",
 "pyFix":{"你好":"nǐ hǎo"},
 "segments":[{"startMs":0,"endMs":1500,"text":"Xin chào các bạn","kw":["chào"],"tr":"Hello"},
  {"startMs":1500,"endMs":3000,"text":"你好"}],
 "words":[{"s":0,"e":400,"t":"Xin"},{"s":400,"e":900,"t":"chào"}],
 "cuts":[[1000,2500],[5000,5200]]}
JSON
    ;;
  settings)
    echo '{"theme":"dark","model":"ggml-base-q5_1.bin","language":"vi","onboarded":true}' > "$corpus/settings.json"
    echo '{"sai gon":"Sài Gòn","ai":"AI"}' > "$corpus/dictionary.json"
    ;;
  media)  # one-second clips in the containers and codecs users bring
    lavfi=(-f lavfi -i testsrc=s=64x48:r=10:d=1 -f lavfi -i sine=d=1:r=16000)
    [[ -f "$corpus/h264_aac.mp4" ]] || ffmpeg -v error -y "${lavfi[@]}" -c:v libx264 -c:a aac "$corpus/h264_aac.mp4"
    [[ -f "$corpus/hevc.mov" ]] || ffmpeg -v error -y "${lavfi[@]}" -c:v libx265 -an "$corpus/hevc.mov"
    [[ -f "$corpus/vp9_opus.webm" ]] || ffmpeg -v error -y "${lavfi[@]}" -c:v libvpx-vp9 -c:a libopus "$corpus/vp9_opus.webm"
    [[ -f "$corpus/mpeg2.ts" ]] || ffmpeg -v error -y "${lavfi[@]}" -c:v mpeg2video -c:a mp2 "$corpus/mpeg2.ts"
    [[ -f "$corpus/tone.wav" ]] || ffmpeg -v error -y -f lavfi -i sine=d=1:r=16000 "$corpus/tone.wav"
    ;;
esac

cd "$build/fuzz"
"$build/bin/$target" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=20 \
  -print_final_stats=1 "$corpus"

#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan into build-asan/ and runs the tests there, or
# only those matching a pattern:  scripts/sanitize.sh [ctest -R pattern]
# By hand, when memory misuse is suspected; slow, and not part of the test command.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build-asan"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined
fi
# Instrumented, the engine's transcript comparison runs past its usual time limit on a busy machine.
cmake "$build" -DVEXILA_TEST_TIMEOUT_SCALE=4 > /dev/null
cmake --build "$build" --parallel "$(nproc)"
# The sanitizer's dlopen hides the caller's run path, so the engine library is found by this.
export LD_LIBRARY_PATH="$build/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
# A report aborts, also in UBSan: a program the tests run (vexila-cli) then ends by a signal, where
# an ordinary exit 1 would pass for the failure a test expects.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" ${1:+-R "$1"}

#!/usr/bin/env bash
# Sets up the machine, checks the formatting, builds Vexila with warnings as errors and runs
# every test through CTest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/check_format.sh"
"$here/scripts/build.sh" --werror
cd "$here/build"
ctest --output-on-failure --parallel "$(nproc)" "$@"

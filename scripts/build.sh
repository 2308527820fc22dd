#!/usr/bin/env bash
# Configures (once) and builds everything into build/ (Release with debug info).
# usage: scripts/build.sh [--werror]   (--werror: compiler warnings fail the build, VEXILA_WERROR)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build"
options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [[ "${1:-}" == "--werror" ]]; then
  options+=(-DVEXILA_WERROR=ON)
fi
# A folder configured earlier keeps its cache; it is configured again only when it lacks an
# option asked for here, so that an older build folder turns warnings into errors as well.
if [[ ! -f "$build/build.ninja" ]] ||
  { [[ "${1:-}" == "--werror" ]] && ! grep -qx 'VEXILA_WERROR:BOOL=ON' "$build/CMakeCache.txt"; }; then
  cmake -S "$here" -B "$build" "${options[@]}"
fi
cmake --build "$build" --parallel "$(nproc)"

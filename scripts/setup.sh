#!/usr/bin/env bash
# Installs everything Vexila needs to build, run and test on Debian 12.
# Idempotent: a second run with everything present only checks and returns.
# Usage: scripts/setup.sh [--fuzz]   (--fuzz adds clang and its sanitizer runtimes)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev
  qt6-qpa-plugins libgl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  libxcb-cursor0 libxkbcommon-x11-0
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  nlohmann-json3-dev libicu-dev libcurl4-openssl-dev libssl-dev libopenblas-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  espeak-ng sox xvfb xauth
  fonts-wqy-microhei libpng-dev zlib1g-dev
  python3
)
# npm fetches the fonts; machines that already carry Node.js keep their own.
command -v npm >/dev/null || packages+=(nodejs npm)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

# One dpkg query for all packages keeps a run with everything present quick.
installed=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null |
  awk '$1 == "ii" { printf "%s ", $2 }') "
missing=()
for p in "${packages[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=""
  [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$here/scripts/fetch_fonts.sh"

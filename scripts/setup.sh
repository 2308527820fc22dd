#!/usr/bin/env bash
# Installs everything Vexila needs to build, run and test on Debian 12.
# Idempotent: a second run with everything present only checks and returns.
# Usage: scripts/setup.sh [--fuzz]   (--fuzz adds clang and its sanitizer runtimes)
#
# Every step says what it does on one line; a step that cannot be done stops the
# script with the step's name and the cause, never silently.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

step() { echo "setup: $*" >&2; }
fail() {
  echo "setup: FAILED: $*" >&2
  exit 1
}

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev
  qt6-qpa-plugins libgl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  libxcb-cursor0 libxkbcommon-x11-0
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  nlohmann-json3-dev libicu-dev libcurl4-openssl-dev libssl-dev libopenblas-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  espeak-ng sox xvfb xauth dbus-daemon clang-format-14
  yt-dlp
  fonts-wqy-microhei libpng-dev zlib1g-dev
  python3
)
# npm fetches the fonts; machines that already carry Node.js keep their own.
command -v npm >/dev/null || packages+=(nodejs npm)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

# Prints the packages of the list that dpkg does not report as installed. dpkg-query
# exits 1 when it has never heard of one of them (the usual case on a fresh machine),
# so its status is ignored and only its output is read.
missing_packages() {
  local installed
  installed=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "$@" 2>/dev/null |
    awk '$1 == "ii" { printf "%s ", $2 }' || true) "
  local p
  for p in "$@"; do
    [[ "$installed" == *" $p "* ]] || echo "$p"
  done
}

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    fail "installing packages needs root: run as root or install sudo"
  fi
}

check_free_space() {
  local free_kb
  free_kb=$(df -Pk / | awk 'NR == 2 { print $4 }')
  ((free_kb > 2 * 1024 * 1024)) ||
    fail "disk full: $((free_kb / 1024)) MB free on /, the packages need about 2 GB"
}

install_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  if ((${#missing[@]} == 0)); then
    step "system packages: all present"
    return
  fi
  step "system packages: installing ${missing[*]}"
  check_free_space
  export DEBIAN_FRONTEND=noninteractive
  local log
  log="$(mktemp)"
  if ! as_root apt-get -o Acquire::http::Timeout=30 -o Acquire::Retries=2 update >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    fail "apt-get update: the package archive cannot be reached (network or sources.list)"
  fi
  if ! as_root apt-get -o Acquire::http::Timeout=30 -o Acquire::Retries=2 install -y \
    --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    rm -f "$log"
    fail "apt-get install: see the lines above (network, disk space or an unknown package)"
  fi
  rm -f "$log"
}

install_packages "${packages[@]}"
"$here/scripts/fetch_fonts.sh"
step "done"

#!/usr/bin/env bash
# Runs the README's test command on a fresh Debian 12 as a new user would meet it: a
# minimal bookworm root (debootstrap --variant=minbase), a clone of the current commit in
# it, and ./test.sh inside a chroot. Prints the test summary and exits with the test
# command's status. Takes long (packages, a build from scratch, every test): run it by hand
# before changing setup, build files, dependencies or fonts. Needs root.
#
# Usage: scripts/fresh_machine_check.sh [--refresh]
#   The pristine root is cached in $VEXILA_FRESH_CACHE (default ~/.cache/vexila-fresh-root)
#   and copied for every run, so each run starts from the same fresh machine;
#   --refresh makes the cached root again.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${VEXILA_FRESH_CACHE:-$HOME/.cache/vexila-fresh-root}"
pristine="$cache/bookworm-minbase"
mirror="${VEXILA_FRESH_MIRROR:-http://deb.debian.org/debian}"

say() { echo "fresh-machine: $*" >&2; }
fail() {
  say "FAILED: $*"
  exit 1
}

[[ $(id -u) -eq 0 ]] || fail "needs root (debootstrap, chroot and mounts)"
command -v unshare >/dev/null || fail "unshare (util-linux) is missing"
if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  apt-get install -y -qq debootstrap >/dev/null || fail "cannot install debootstrap"
fi

if [[ "${1:-}" == "--refresh" ]]; then rm -rf "$pristine"; fi
if [[ ! -f "$pristine/.complete" ]]; then
  say "making a minimal Debian 12 root in $pristine"
  rm -rf "$pristine"
  mkdir -p "$cache"
  debootstrap --variant=minbase bookworm "$pristine" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    fail "debootstrap (see $cache/debootstrap.log)"
  touch "$pristine/.complete"
fi

root="$(mktemp -d "${TMPDIR:-/var/tmp}/vexila-fresh.XXXXXX")"
cleanup() { rm -rf --one-file-system "$root"; }
trap cleanup EXIT
say "copying the fresh root to $root"
cp -a "$pristine/." "$root/"

# What a fresh machine of this workplace has from the start: the package sources and
# their settings, the name server, the CA bundle and the npm registry settings.
cp /etc/resolv.conf "$root/etc/resolv.conf"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list \
  /etc/apt/apt.conf.d/*; do
  [[ -f "$f" ]] && cp "$f" "$root$f"
done
mkdir -p "$root/usr/local/share/ca-certificates"
cp /etc/ssl/certs/ca-certificates.crt "$root/usr/local/share/ca-certificates/host-bundle.crt"
[[ -f "$HOME/.npmrc" ]] && cp "$HOME/.npmrc" "$root/root/.npmrc"
for f in /usr/etc/npmrc /etc/npmrc; do
  [[ -f "$f" ]] && cp "$f" "$root/etc/npmrc" && break
done

say "cloning $(git -C "$here" rev-parse --short HEAD) into the root"
git clone -q --no-hardlinks "$here" "$root/work/vexila"
git -C "$root/work/vexila" checkout -q "$(git -C "$here" rev-parse HEAD)"

# A private mount namespace: /proc, /dev and /tmp disappear with it on every exit.
say "running ./test.sh inside the fresh root"
set +e
unshare --mount --propagation private bash -c '
  set -e
  root="$1"
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/dev/shm"
  mount -t devpts devpts "$root/dev/pts" -o newinstance,ptmxmode=0666 2>/dev/null || true
  mount -t tmpfs tmpfs "$root/tmp"
  exec chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    NODE_EXTRA_CA_CERTS=/usr/local/share/ca-certificates/host-bundle.crt \
    SSL_CERT_FILE=/usr/local/share/ca-certificates/host-bundle.crt \
    /bin/bash -c "cd /work/vexila && ./test.sh"
' _ "$root" 2>&1 | tee "$cache/last-run.log" | grep -E --line-buffered \
  '^setup:|^check_format|^fresh-machine|tests passed|tests failed out of|\*\*\*|Errors while'
status=${PIPESTATUS[0]}
set -e
say "test command exited with $status (full log: $cache/last-run.log)"
exit "$status"

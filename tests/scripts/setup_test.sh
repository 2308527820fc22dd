#!/usr/bin/env bash
# Runs scripts/setup.sh against stand-ins for dpkg-query, apt-get, sudo and id, the way a
# fresh machine answers them, and checks what reaches apt-get.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
failures=0
passed=0

# A copy of the scripts in a scratch tree whose fonts are already in place, so that the
# fonts step answers from its stamp and never reaches the network.
make_tree() {
  local tree="$1"
  mkdir -p "$tree/scripts" "$tree/assets/fonts" "$tree/bin"
  cp "$repo/scripts/setup.sh" "$repo/scripts/fetch_fonts.sh" "$tree/scripts/"
  touch "$tree/assets/fonts/.fetched-v1"
}

# dpkg-query that knows only the packages listed in $tree/installed, and exits 1 as the
# real one does when any named package was never installed.
write_stand_ins() {
  local bin="$1/bin" log="$1/calls"
  cat >"$bin/dpkg-query" <<STUB
#!/usr/bin/env bash
status=0
for p in "\$@"; do
  [[ "\$p" == -* ]] && continue
  if grep -qx "\$p" "$1/installed"; then echo "ii  \$p"; else echo "dpkg-query: no packages found matching \$p" >&2; status=1; fi
done
exit \$status
STUB
  cat >"$bin/apt-get" <<STUB
#!/usr/bin/env bash
echo "apt-get \$*" >>"$log"
STUB
  cat >"$bin/sudo" <<STUB
#!/usr/bin/env bash
echo "sudo \$1" >>"$log"
exec "\$@"
STUB
  printf '#!/bin/sh\nexit 0\n' >"$bin/npm"
  chmod +x "$bin"/*
}

check() {
  local name="$1" condition="$2"
  if eval "$condition" 2>/dev/null; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name ($condition)" >&2
    failures=$((failures + 1))
  fi
}

run_setup() {
  local tree="$1"
  PATH="$tree/bin:$PATH" bash "$tree/scripts/setup.sh" >"$tree/out" 2>&1
}

all_packages() {
  # The package list as setup.sh declares it, one name a line.
  sed -n '/^packages=(/,/^)/p' "$repo/scripts/setup.sh" | sed '1d;$d' | tr ' ' '\n' | sed '/^$/d'
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Some packages unknown to dpkg: they, and only they, are installed; the script succeeds.
tree="$scratch/fresh"
make_tree "$tree"
write_stand_ins "$tree"
all_packages | grep -v -e '^qt6-base-dev$' -e '^ffmpeg$' -e '^sox$' >"$tree/installed"
run_setup "$tree"
status=$?
check "fresh machine: exit status" "[[ $status -eq 0 ]]"
check "fresh machine: apt-get update ran" "grep -q 'apt-get .*update' '$tree/calls'"
check "fresh machine: missing packages installed" \
  "grep -E 'apt-get .*install .*qt6-base-dev' '$tree/calls' | grep -q ' ffmpeg' && grep -q 'install.* sox' '$tree/calls'"
check "fresh machine: present packages not installed again" "! grep -q 'install.* cmake' '$tree/calls'"
check "fresh machine: says what it installs" "grep -q 'installing.*qt6-base-dev' '$tree/out'"

# Everything present: no apt-get call at all.
tree="$scratch/complete"
make_tree "$tree"
write_stand_ins "$tree"
all_packages >"$tree/installed"
run_setup "$tree"
status=$?
check "complete machine: exit status" "[[ $status -eq 0 ]]"
check "complete machine: no apt-get call" "[[ ! -e '$tree/calls' ]]"

# Not root: apt-get goes through sudo.
tree="$scratch/user"
make_tree "$tree"
write_stand_ins "$tree"
all_packages | grep -vx 'sox' >"$tree/installed"
printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || exec /usr/bin/id "$@"\n' >"$tree/bin/id"
chmod +x "$tree/bin/id"
run_setup "$tree"
status=$?
check "user with sudo: exit status" "[[ $status -eq 0 ]]"
check "user with sudo: apt-get through sudo" "grep -q '^sudo apt-get' '$tree/calls'"

# The package archive cannot be reached: a clear message naming the step, exit 1.
tree="$scratch/offline"
make_tree "$tree"
write_stand_ins "$tree"
all_packages | grep -vx 'sox' >"$tree/installed"
printf '#!/bin/sh\necho "E: Failed to fetch" >&2\nexit 100\n' >"$tree/bin/apt-get"
run_setup "$tree"
status=$?
check "offline: exit status" "[[ $status -eq 1 ]]"
check "offline: names the step and the cause" "grep -q 'FAILED: apt-get update.*cannot be reached' '$tree/out'"

echo "$passed passed, $failures failed"
[[ $failures -eq 0 ]]

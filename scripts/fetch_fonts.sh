#!/usr/bin/env bash
# Copies the subtitle fonts (static TTF, upright styles only) and their OFL texts
# from npm into assets/fonts/, and the Phosphor icon font. Quick when already present.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$here/assets/fonts"
stamp="$dest/.fetched-v1"
if [[ -f "$stamp" ]]; then
  echo "setup: fonts: present" >&2
  exit 0
fi

fail() {
  echo "setup: FAILED: fonts: $*" >&2
  exit 1
}
command -v npm >/dev/null || fail "npm is not installed"

# npm package suffix : licence stem ("" means the main OFL.txt)
families=(
  "be-vietnam-pro:"
  "montserrat:Montserrat"
  "lexend:Lexend"
  "anton:Anton"
  "playfair-display:Playfair"
  "dancing-script:Dancing"
  "baloo-2:Baloo2"
)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pkgs=()
for f in "${families[@]}"; do pkgs+=("@expo-google-fonts/${f%%:*}"); done
pkgs+=("@phosphor-icons/web")

echo "setup: fonts: fetching ${#pkgs[@]} packages from npm" >&2
# Bounded in time: a registry that does not answer ends the step with npm's own words
# instead of a silent wait. --no-package-lock keeps older npm versions from resolving
# a lock file first; the explicit cache folder avoids a HOME that cannot be written.
if ! (cd "$work" && timeout 900 npm install --no-audit --no-fund --no-package-lock \
  --no-save --fetch-timeout=60000 --fetch-retries=2 --cache "$work/.npm-cache" \
  --loglevel=warn "${pkgs[@]}" >"$work/npm.log" 2>&1); then
  tail -n 30 "$work/npm.log" >&2
  fail "npm install did not finish (registry unreachable or too slow); npm said the lines above"
fi

mkdir -p "$dest"
for f in "${families[@]}"; do
  pkg="${f%%:*}"
  stem="${f#*:}"
  src="$work/node_modules/@expo-google-fonts/$pkg"
  [[ -d "$src" ]] || fail "npm did not deliver @expo-google-fonts/$pkg"
  find "$src" -name '*.ttf' ! -name '*Italic*' -exec cp {} "$dest/" \;
  if [[ -z "$stem" ]]; then cp "$src/LICENSE_FONT" "$dest/OFL.txt"; else cp "$src/LICENSE_FONT" "$dest/$stem-OFL.txt"; fi
done
phos="$work/node_modules/@phosphor-icons/web"
phos_ttf="$(find "$phos" -path '*regular*' -name 'Phosphor.ttf' | head -n1)"
[[ -n "$phos_ttf" ]] || fail "npm did not deliver the Phosphor icon font"
cp "$phos_ttf" "$dest/Phosphor.ttf"
cp "$phos/LICENSE" "$dest/Phosphor-LICENSE.txt"
touch "$stamp"
echo "setup: fonts: $(find "$dest" -name '*.ttf' | wc -l) font files in assets/fonts" >&2

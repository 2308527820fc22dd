#!/usr/bin/env bash
# Copies the subtitle fonts (static TTF, upright styles only) and their OFL texts
# from npm into assets/fonts/, and the Phosphor icon font. Quick when already present.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$here/assets/fonts"
stamp="$dest/.fetched-v1"
[[ -f "$stamp" ]] && exit 0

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
(cd "$work" && npm init -y >/dev/null && npm install --silent --no-audit --no-fund "${pkgs[@]}" >/dev/null)

mkdir -p "$dest"
for f in "${families[@]}"; do
  pkg="${f%%:*}"; stem="${f#*:}"
  src="$work/node_modules/@expo-google-fonts/$pkg"
  find "$src" -name '*.ttf' ! -name '*Italic*' -exec cp {} "$dest/" \;
  if [[ -z "$stem" ]]; then cp "$src/LICENSE_FONT" "$dest/OFL.txt"; else cp "$src/LICENSE_FONT" "$dest/$stem-OFL.txt"; fi
done
phos="$work/node_modules/@phosphor-icons/web"
cp "$(find "$phos" -path '*regular*' -name 'Phosphor.ttf' | head -n1)" "$dest/Phosphor.ttf"
cp "$phos/LICENSE" "$dest/Phosphor-LICENSE.txt"
touch "$stamp"

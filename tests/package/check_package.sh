#!/bin/bash
# Unpacks the player's zip, checks its layout and its DLL, and starts the unpacked DLL in the
# stand-in host as a player's game would.
set -euo pipefail
zip_file=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip_file" -d "$work"

expected=$(printf '%s\n' Varleck.asi Varleck/README.txt \
    Varleck/icons-default/{profile-{0,1,2,3},profile-warning-{1,2,3},relationship-{0,1,2,3}}.png | sort)
actual=$(cd "$work" && find . -type f | sed 's|^\./||' | sort)
if [[ $actual != "$expected" ]]; then
    echo "the zip holds:"; echo "$actual"; echo "expected:"; echo "$expected"; exit 1
fi
# The player's README: plain text with Windows line ends on every line.
if grep -q -v $'\r$' "$work/Varleck/README.txt"; then echo "README.txt has lines without CR LF"; exit 1; fi
grep -q '^## Saves' "$work/Varleck/README.txt" || { echo "README.txt has no saves section"; exit 1; }

bash "$root/tests/check_dll.sh" x86_64-w64-mingw32-objdump "$work/Varleck.asi"
if x86_64-w64-mingw32-objdump -h "$work/Varleck.asi" | grep -q '\.debug'; then
    echo "Varleck.asi is not stripped"; exit 1
fi

pushd "$root" >/dev/null && source scripts/wine-env && popd >/dev/null
wine "$root/build/windows/bin/package_check.exe" "$(winepath -w "$work" 2>/dev/null)"

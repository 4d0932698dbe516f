#!/bin/bash
# Unpacks the player's zip, checks its layout and its DLL, and starts the unpacked DLL in the
# stand-in host as a player's game would.
set -euo pipefail
zip_file=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip_file" -d "$work"

expected=$(printf '%s\n' Varleck.asi Varleck/README.txt Varleck/restore.exe Varleck/lang/template.txt \
    Varleck/icons-default/{profile-{0,1,2,3},profile-warning-{1,2,3},relationship-{0,1,2,3}}.png | sort)
actual=$(cd "$work" && find . -type f | sed 's|^\./||' | sort)
if [[ $actual != "$expected" ]]; then
    echo "the zip holds:"; echo "$actual"; echo "expected:"; echo "$expected"; exit 1
fi
# The player's README: plain text for Notepad. Windows line ends on every line, none longer
# than 78 characters, no Markdown marks, the sections and every key of the settings file.
readme=$work/Varleck/README.txt
readme_status=0
readme_fail() { echo "README.txt: $*"; readme_status=1; }
grep -q -v $'\r$' "$readme" && readme_fail "lines without CR LF"
long=$(tr -d '\r' <"$readme" | awk 'length($0) > 78 { print NR ": " length($0) }')
[[ -z $long ]] || readme_fail "lines longer than 78 characters: $long"
grep -q '\*\*' "$readme" && readme_fail "has ** marks"
grep -q '`' "$readme" && readme_fail "has backticks"
grep -q '^#' "$readme" && readme_fail "has # headings"
grep -q '^|' "$readme" && readme_fail "has a pipe table"
for section in INSTALL 'THE MENU' 'SETTINGS: VARLECK.INI' SAVES MESSAGES UNINSTALL LICENCES; do
    grep -q "^$section"$'\r$' "$readme" || readme_fail "no section $section"
done
# What is new in this version, from CHANGES.md.
grep -q '^WHAT IS NEW IN [0-9]' "$readme" || readme_fail "no section WHAT IS NEW IN the version"
# A key of two words may be wrapped in a table's cell: the text is searched as one line.
flat=$(tr -d '\r' <"$readme" | tr '\n' ' ' | tr -s ' ')
while IFS='=' read -r key _; do
    [[ $key == \;* || $key == \[* || -z $key ]] && continue
    grep -qF "$key" <<<"$flat" || readme_fail "the setting $key is not described"
done < <(tr -d '\r' <"$root/tests/e2e/ini_template.txt")
# Both programs contain xxHash, whose licence asks for its notice, its two conditions and its
# disclaimer in what ships with them.
for clause in 'xxHash - Extremely Fast Hash algorithm' 'Copyright (C)' 'Yann Collet' \
    'Redistributions of source code must retain the above copyright notice' \
    'Redistributions in binary form must reproduce the above copyright notice' \
    'THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS"' \
    'EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.'; do
    grep -qF "$clause" <<<"$flat" || readme_fail "xxHash's licence lacks: $clause"
done
((readme_status == 0)) || exit 1
echo "README.txt: $(wc -l <"$readme") lines, all within 78 characters, every setting described," \
    "xxHash's licence"

bash "$root/tests/check_dll.sh" x86_64-w64-mingw32-objdump "$work/Varleck.asi"
bash "$root/tests/check_dll.sh" x86_64-w64-mingw32-objdump "$work/Varleck/restore.exe" \
    "$root/tests/restore_imports.txt" OpenProcess
# The test build, made beside it, shows that the search finds a switch where there is one.
bash "$root/tests/check_no_test_switches.sh" "$work/Varleck/restore.exe" \
    "$root/build/windows-release/bin/restore-test.exe" "$root/tools/restore/test_switches.cpp"
for program in Varleck.asi Varleck/restore.exe; do
    if x86_64-w64-mingw32-objdump -h "$work/$program" | grep -q '\.debug'; then
        echo "$program is not stripped"; exit 1
    fi
done

pushd "$root" >/dev/null && source scripts/wine-env && popd >/dev/null
wine "$root/build/windows/bin/package_check.exe" "$(winepath -w "$work" 2>/dev/null)"

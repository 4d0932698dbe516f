#!/bin/bash
# The switches of restore.exe's tests are its test build's alone: the shipped restore.exe holds
# none of their names, in ASCII or in UTF-16 (the program's wide strings), while the test build
# holds each of them, which shows that the search would see one.
#   check_no_test_switches.sh SHIPPED_EXE TEST_EXE SWITCHES_SOURCE
set -euo pipefail
shipped=$1
test_build=$2
names=$(grep -oE 'VARLECK_RESTORE_[A-Z_]+' "$3" | sort -u)
[[ -n $names ]] || { echo "no switch is named in $3"; exit 1; }
texts() { strings -a -n 8 "$1"; strings -a -n 8 -e l "$1"; }
shipped_texts=$(texts "$shipped")
test_texts=$(texts "$test_build")
status=0
for name in $names; do
    grep -qF "$name" <<<"$test_texts" || { echo "$test_build does not hold $name"; status=1; }
    if grep -qF "$name" <<<"$shipped_texts"; then echo "$shipped holds $name"; status=1; fi
done
((status == 0)) && echo "no test switch in $shipped:" $names
exit $status

#!/bin/bash
# A player's game folder has no MinGW runtime: the plug-in (or restore.exe, with its own list)
# may import only DLLs that every Windows has, and it exports nothing.
#   check_dll.sh OBJDUMP FILE [ALLOWED_FUNCTIONS [NEEDED_FORBIDDEN_NAMES]]
set -euo pipefail
objdump=$1
dll=$2
allowed_functions=${3:-$(dirname "$0")/dll_imports.txt}
# Names among the forbidden ones that this program needs (restore.exe: OpenProcess).
needed=${4:-}
headers=$("$objdump" -p "$dll")

grep -q 'file format pei-x86-64' <<<"$headers" || { echo "$dll is not a PE32+ x86-64 image"; exit 1; }
# GNU ld writes an export directory into every DLL, holding just the DLL's name; it must
# list no function.
if grep -q 'There is an export table' <<<"$headers"; then
    counts=$(grep -A3 '^Number in:' <<<"$headers" | grep -oE 'Table\s+[0-9a-fA-F]+$' | awk '{print $2}')
    for count in $counts; do
        if [[ $((16#$count)) -ne 0 ]]; then
            echo "$dll exports functions:"; grep -A30 'There is an export table' <<<"$headers"; exit 1
        fi
    done
    [[ -n $counts ]] || { echo "cannot read the export table of $dll"; exit 1; }
fi

allowed='^(kernel32|user32|msvcrt|ntdll|advapi32|shell32|ole32|api-ms-win-crt-[a-z0-9-]+|ucrtbase)\.dll$'
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
echo "imports:" $imports
status=0
for name in $imports; do
    if ! grep -qiE "$allowed" <<<"$name"; then echo "not a system DLL: $name"; status=1; fi
done

# Every imported function is on the allow-list kept beside this script, and none of them
# controls threads, opens processes or lists volumes, whatever the list says: anti-cheat and
# antivirus heuristics read a game module's imports. The backup asks the free space of the
# data folder's volume itself (GetDiskFreeSpaceExW), and links an unchanged save to its copy in
# the backup before (CreateHardLinkW); the other forms come only from a runtime.
functions=$(awk '/DLL Name:/ { dll = $3 } /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print dll ":" $3 }' \
    <<<"$headers" | sort)
unlisted=$(comm -23 <(echo "$functions") <(grep -v '^#' "$allowed_functions" | sort))
if [[ -n $unlisted ]]; then echo "imports not on $allowed_functions:"; echo "$unlisted"; status=1; fi
forbidden=$(grep -E ':(SuspendThread|ResumeThread|[GS]etThreadContext|OpenProcess|OpenThread|TerminateThread|CreateRemoteThread|CreateThread|_beginthread(ex)?|ReadProcessMemory|WriteProcessMemory|VirtualAllocEx|[A-Za-z]*Volume[A-Za-z]*|GetDiskFreeSpace[AW]|GetDiskFreeSpaceExA|CreateHardLinkA)$' <<<"$functions" || true)
if [[ -n $needed ]]; then forbidden=$(grep -vE ":($needed)\$" <<<"$forbidden" || true); fi
if [[ -n $forbidden ]]; then echo "forbidden imports:"; echo "$forbidden"; status=1; fi
echo "functions: $(wc -l <<<"$functions") imported"
echo "size: $(stat -c %s "$dll") bytes"
exit $status

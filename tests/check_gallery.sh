#!/bin/bash
# The gallery as scripts/demo makes it, into a folder of the build: every picture that
# index.html names must be there, and every picture there must be named. The demo's own
# pictures land in FOLDER/demo beside it, for check_pictures_differ.py.
# Usage: check_gallery.sh DEMO_EXE FOLDER
set -euo pipefail
demo=$1 folder=$2
rm -rf "$folder"
mkdir -p "$folder"
windows_folder=$(winepath -w "$folder" 2>/dev/null)
pids=()
for part in screens-1 screens-2 states languages; do
    wine "$demo" --gallery "$windows_folder" "$part" >"$folder/$part.out" 2>&1 &
    pids+=($!)
done
mkdir -p "$folder/demo"
wine "$demo" "$(winepath -w "$folder/demo" 2>/dev/null)" >"$folder/demo.out" 2>&1 &
pids+=($!)
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
if ((status)); then cat "$folder"/*.out; exit 1; fi
wine "$demo" --gallery-index "$windows_folder"

named=$(grep -o 'src="[^"]*"' "$folder/index.html" | sed 's/^src="//; s/"$//' | sort -u)
missing=0
for file in $named; do
    [[ -f $folder/$file ]] || { echo "index.html names $file, which is not there"; missing=1; }
done
for file in "$folder"/*.png; do
    grep -qF "src=\"$(basename "$file")\"" "$folder/index.html" ||
        { echo "$(basename "$file") is not in index.html"; missing=1; }
done
count=$(wc -w <<<"$named")
echo "gallery: $count pictures named, $((count - missing)) checked"
((count >= 50)) || { echo "gallery: expected at least 50 pictures"; exit 1; }
exit $missing

#!/usr/bin/env python3
"""No two pictures of the gallery and the demo show the same pixels: a picture that repeats
another shows nothing of its own. Compares the decoded image data of every PNG directly in the
folders given (not in their subfolders, where the games keep their icons); exits 1 on any pair.

Usage: check_pictures_differ.py FOLDER..."""

import pathlib
import struct
import sys
import zlib


def pixels(path):
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    at, header, compressed = 8, b"", b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            compressed += body
        at += 12 + length
    return header + zlib.decompress(compressed)


seen = {}
pairs = []
count = 0
for folder in sys.argv[1:]:
    for path in sorted(pathlib.Path(folder).glob("*.png")):
        count += 1
        key = pixels(path)
        if key in seen:
            pairs.append(f"{seen[key]} and {path} show the same pixels")
        else:
            seen[key] = path
for pair in pairs:
    print(pair)
print(f"pictures: {count} compared, {len(pairs)} pairs alike")
if count == 0:
    print("pictures: none found")
sys.exit(1 if pairs or count == 0 else 0)

#!/usr/bin/env python3
"""What each part of a linked DLL costs, from the linker's map file, for scripts/dll-size.

Usage: dll_size.py MAP DLL [--same-as SHIPPED] [--members] [--top N]

MAP is what `ld -Map` wrote for DLL. Every input section that the link kept is charged to its
part: one of our object files by its name (app/script.cpp), an archive of the runtime by the
archive's name (libstdc++, libgcc, mingwex, ...), a start-up object by its name (dllcrt2.o).
Prints the parts biggest first with their bytes in code (.text), read-only data (.rdata),
unwind data (.pdata and .xdata) and the rest (.data, .idata, .CRT, .tls ...), then the output
sections' totals and the file's size. Sizes are those of the input sections, so alignment
padding between them (the map's *fill*) is counted apart; .bss takes no room in the file and
is left out of the parts.

--same-as fails unless DLL is SHIPPED's bytes but for what every link writes anew (the time
stamps of the file and of its export table, and the checksum), so that the map describes the
shipped file. --members splits the runtime's archives into their objects and says which
reference pulled each in, the first that the linker met.
"""

import argparse
import os
import re
import subprocess
import sys

# Output sections as the columns of the table; every other section that takes room in the
# file goes to "other".
COLUMNS = (("code", (".text",)), ("rdata", (".rdata",)), ("unwind", (".pdata", ".xdata")))
NOT_IN_FILE = (".bss",)

# " .text$name  0x000..  0x12 file" or the name alone when it is long, the rest on the next line.
INPUT_LINE = re.compile(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+)$")
INPUT_NAME = re.compile(r"^ (\.\S+)$")
CONTINUATION = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+)$")
OUTPUT_LINE = re.compile(r"^(\.\S+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+")
OUR_OBJECT = re.compile(r"CMakeFiles/[^/]+\.dir/(.+)\.obj$")
ARCHIVE_MEMBER = re.compile(r"^(.*)\((.+)\)$")


def part_of(file, members=False):
    """The part an input file is charged to; with `members`, a runtime archive's object."""
    member = ARCHIVE_MEMBER.match(file)
    if member:
        archive, name = member.groups()
        base = os.path.basename(archive)
        if base.startswith("libvarleck"):
            # Our own static libraries: each object is a part of its own.
            return name.removesuffix(".obj")
        library = re.sub(r"^lib|\.a$", "", base)
        # MinGW names its objects after the archive: lib64_libmingwex_a-gdtoa.o.
        name = re.sub(r"^lib64_lib\w+?_a-", "", name)
        return f"{library}({name})" if members else library
    ours = OUR_OBJECT.search(file)
    if ours:
        return ours.group(1).split("/generated/")[-1]
    return os.path.basename(file)


def read_reasons(head, members):
    """Part -> "part (symbol)" that pulled it in, from the map's list of archive members."""
    reasons, member = {}, None
    for line in head.splitlines():
        if line and not line.startswith(" "):
            member = part_of(line.strip(), members)
        elif member and line.strip() and member not in reasons:
            reference = re.match(r"^\s+(\S+) \((.*)\)$", line)
            if reference:
                reasons[member] = f"{part_of(reference.group(1), members)} ({reference.group(2)})"
    return reasons


def read_map(path, members=False):
    """(parts: part -> output section -> bytes, alignment bytes between input sections,
    reasons: part -> what pulled it in)."""
    parts, fill = {}, 0
    with open(path, encoding="utf-8", errors="replace") as file:
        head, body = file.read().split("Linker script and memory map", 1)
    lines = iter(body.splitlines())
    current = None
    for line in lines:
        output = OUTPUT_LINE.match(line)
        if output:
            current = output.group(1)
            continue
        if current is None or current in NOT_IN_FILE:
            continue
        if line.startswith(" *fill*"):
            fill += int(line.split()[2], 16)
            continue
        entry = INPUT_LINE.match(line)
        if entry:
            name, size, file_name = entry.group(1), int(entry.group(3), 16), entry.group(4)
        else:
            alone = INPUT_NAME.match(line)
            if not alone:
                continue
            rest = CONTINUATION.match(next(lines, ""))
            if not rest:
                continue
            name, size, file_name = alone.group(1), int(rest.group(2), 16), rest.group(3)
        if size == 0 or file_name.startswith("linker stubs"):
            continue
        sections = parts.setdefault(part_of(file_name.strip(), members), {})
        sections[current] = sections.get(current, 0) + size
    return parts, fill, read_reasons(head.split("Discarded input sections")[0], members)


def link_stamps(image):
    """Offsets of what every link writes anew: the file's time stamp, its checksum and the
    export table's time stamp."""
    pe = int.from_bytes(image[0x3C:0x40], "little")
    sections = int.from_bytes(image[pe + 6:pe + 8], "little")
    optional = pe + 24
    table = optional + int.from_bytes(image[pe + 20:pe + 22], "little")
    stamps = [pe + 8, optional + 64]
    # PE32+: the data directories follow 112 bytes of the optional header; the first is exports.
    export_rva = int.from_bytes(image[optional + 112:optional + 116], "little")
    for index in range(sections):
        entry = table + 40 * index
        virtual = int.from_bytes(image[entry + 12:entry + 16], "little")
        raw_size = int.from_bytes(image[entry + 16:entry + 20], "little")
        raw = int.from_bytes(image[entry + 20:entry + 24], "little")
        if export_rva and virtual <= export_rva < virtual + raw_size:
            stamps.append(raw + export_rva - virtual + 4)
    return stamps


def same_but_stamps(first, second):
    """Whether two DLLs are the same bytes but for their link stamps."""
    with open(first, "rb") as file:
        a = bytearray(file.read())
    with open(second, "rb") as file:
        b = bytearray(file.read())
    if len(a) != len(b):
        return False
    for image in (a, b):
        for offset in link_stamps(image):
            image[offset:offset + 4] = bytes(4)
    return a == b


def file_sections(dll):
    """Output section -> bytes it takes in the file, from the DLL's own headers."""
    headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", dll], check=True,
                             capture_output=True, text=True).stdout
    sizes = {}
    for line in headers.splitlines():
        fields = line.split()
        if len(fields) >= 7 and fields[0].isdigit() and fields[1] not in NOT_IN_FILE:
            sizes[fields[1]] = int(fields[2], 16)
    return sizes


def columns_of(sections):
    """The table's columns for one part: code, rdata, unwind, other."""
    row, rest = [], dict(sections)
    for _, names in COLUMNS:
        row.append(sum(rest.pop(name, 0) for name in names))
    row.append(sum(rest.values()))
    return row


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("map")
    arguments.add_argument("dll")
    arguments.add_argument("--same-as", metavar="SHIPPED",
                           help="fail unless DLL is SHIPPED's bytes but for the link stamps")
    arguments.add_argument("--members", action="store_true",
                           help="the runtime's archives by object, with what pulled each in")
    arguments.add_argument("--top", type=int, default=0,
                           help="print only the N biggest parts (and the rest as one line)")
    options = arguments.parse_args()
    if options.same_as and not same_but_stamps(options.dll, options.same_as):
        print(f"{options.dll} is not {options.same_as} but for its link stamps: the map "
              "describes another file", file=sys.stderr)
        return 1

    parts, fill, reasons = read_map(options.map, options.members)
    rows = sorted(((sum(columns_of(s)), name, columns_of(s)) for name, s in parts.items()),
                  key=lambda row: (-row[0], row[1]))
    shown = rows[:options.top] if options.top else rows
    header = ("part", "total", "code", "rdata", "unwind", "other")
    print(f"{header[0]:<34}{header[1]:>9}{header[2]:>9}{header[3]:>9}{header[4]:>9}{header[5]:>9}")
    for total, name, row in shown:
        line = f"{name:<34}{total:>9,}" + "".join(f"{value:>9,}" for value in row)
        if options.members and "(" in name and name in reasons:
            line += f"  <- {reasons[name]}"
        print(line)
    hidden = rows[len(shown):]
    if hidden:
        sums = [sum(row[2][i] for row in hidden) for i in range(4)]
        print(f"{f'({len(hidden)} more parts)':<34}{sum(sums):>9,}" +
              "".join(f"{value:>9,}" for value in sums))
    total = [sum(row[2][i] for row in rows) for i in range(4)]
    print(f"{'all parts':<34}{sum(total):>9,}" + "".join(f"{value:>9,}" for value in total))
    print(f"{'alignment between parts':<34}{fill:>9,}")

    print()
    print("sections:")
    in_file = file_sections(options.dll)
    for name, size in sorted(in_file.items(), key=lambda item: -item[1]):
        print(f"  {name:<25}{size:>9,}")
    dll_bytes = os.path.getsize(options.dll)
    print(f"  {'headers, file alignment':<25}{dll_bytes - sum(in_file.values()):>9,}")
    print(f"{os.path.basename(options.dll)}: {dll_bytes:,} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())

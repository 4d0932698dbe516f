#!/usr/bin/env python3
"""Checks that every record of the core has one owner and says what a start of the script does
to it. An object that can change at run time (in .data, .bss or another writable section) has
internal linkage, so that only its own .cpp can name it, let alone write it; what other files
see of it is const. Each such object stands in RECORDS (tests/mutable_records.txt) as reset by
reset_script_state or as kept, with why; one under "reset" is named by a function in its own
file that reset_script_state calls, directly or through others (read in SOURCES, src/). Reads
the symbol tables of the core's archive with objdump; exits 1 on any finding, each said with
how to mend it. With --list, also prints every mutable object as RECORDS names it.

Usage: check_owners.py OBJDUMP libvarleck_core.a SOURCES RECORDS [--list]"""

import os
import re
import subprocess
import sys

objdump, archive, sources, records = sys.argv[1:5]
listing = "--list" in sys.argv[5:]
# Named as from the project's folder, which holds SOURCES.
records_name = os.path.relpath(records, os.path.dirname(os.path.abspath(sources)))
table = subprocess.run([objdump, "-t", "-C", archive], capture_output=True, text=True,
                       check=True).stdout

RESET = "reset by reset_script_state:"
KEPT = "kept:"
WRITABLE = re.compile(r"^\.(data|bss|tdata|tbss)(\.|$)")
READ_ONLY = re.compile(r"^\.data\.rel\.ro(\.|$)")
# objdump -t: VALUE FLAGS SECTION SIZE NAME; FLAGS holds "l" or "g" and "O" for an object.
line_form = re.compile(r"^[0-9a-f]+ (.{7}) (\S+)\s+[0-9a-f]+ (.+)$")
# A function's definition as clang-format lays it out: from the first column to a "{" that
# ends the line, the name being the first one followed by "("; its body ends at a "}" in the
# first column.
definition_form = re.compile(
    r"^(?![ \t#/}])[^\n;{}()]*?\b([A-Za-z_]\w*)\([^;{}]*?\)[^;{}\n]*\{[ \t]*$", re.M)
body_end = re.compile(r"^\}", re.M)
# A call of a free function: not a member's (.f, ->f) nor a qualified one (std::f).
call_form = re.compile(r"(?<![\w.>:])([A-Za-z_]\w*)\s*\(")

findings = []

# The core's source files by their name, which is all an archive member keeps of them.
source_files = {}
for folder, _, names in os.walk(sources):
    for name in names:
        if name.endswith((".cpp", ".h")):
            path = os.path.relpath(os.path.join(folder, name), sources).replace(os.sep, "/")
            source_files.setdefault(name, []).append(path)


def owning_file(member):
    name = re.sub(r"\.(o|obj)$", "", member)
    paths = source_files.get(name, [])
    if len(paths) > 1:
        findings.append(f"{member}: the sources {', '.join(sorted(paths))} share its name, so "
                        f"its objects cannot be told apart in {records_name}: rename one")
    return paths[0] if len(paths) == 1 else name


mutable = {}  # "FILE: NAME" -> the object's identifier in its source
member = "?"
for line in table.splitlines():
    if line.startswith("In archive") or not line.strip():
        continue
    if "file format" in line:
        member = line.split(":")[0]
        continue
    match = line_form.match(line)
    if not match:
        continue
    flags, section, name = match.groups()
    if "O" not in flags or not WRITABLE.match(section) or READ_ONLY.match(section):
        continue
    # Instrumentation of the sanitizers, not ours.
    if name.startswith("__") or name.startswith("."):
        continue
    if "g" in flags:
        findings.append(f"{member}: {name} can be written from any file ({section})")
    else:
        mutable[f"{owning_file(member)}: {name}"] = name.split("::")[-1]

# The list: a heading, then one object a line, FILE: NAME, with an optional " -- " and note.
listed = {}  # "FILE: NAME" -> (line number, heading, why)
heading, why_above = None, False
with open(records, encoding="utf-8") as lines:
    for number, line in enumerate(lines, 1):
        line = line.strip()
        at = f"{records_name}:{number}"
        if not line:
            why_above = False
        elif line.startswith("#"):
            why_above = heading is not None
        elif line in (RESET, KEPT):
            heading, why_above = line, False
        else:
            entry, _, why = (part.strip() for part in line.partition(" -- "))
            if heading is None or ": " not in entry:
                findings.append(f'{at}: "{line}" is not FILE: NAME under "{RESET}" or "{KEPT}"')
            elif entry in listed:
                findings.append(f"{at}: {entry} is listed twice (lines {listed[entry][0]} and "
                                f"{number}): keep one")
            else:
                listed[entry] = (number, heading, why or why_above)

# What reset_script_state reaches: every function it calls, and theirs, by name.
bodies = {}  # function name -> [(file, body)]
for paths in source_files.values():
    for path in paths:
        with open(os.path.join(sources, path), encoding="utf-8") as source:
            text = source.read()
        for match in definition_form.finditer(text):
            end = body_end.search(text, match.end())
            body = text[match.end():end.start() if end else len(text)]
            bodies.setdefault(match.group(1), []).append((path, body))
script = "app/script.cpp"
if not any(path == script for path, _ in bodies.get("reset_script_state", [])):
    findings.append(f"{script} under {sources} defines no reset_script_state: the records under "
                    f'"{RESET}" cannot be checked')
reached, waiting = set(), ["reset_script_state"]
while waiting:
    function = waiting.pop()
    if function in reached or function not in bodies:
        continue
    reached.add(function)
    for _, body in bodies[function]:
        waiting.extend(call_form.findall(body))
reset_bodies = [(path, body) for function in reached for path, body in bodies[function]]

for entry in mutable:
    if entry not in listed:
        findings.append(f'{entry} can change and is not in {records_name}: put it under "{RESET}" '
                        f'when a function that reset_script_state calls puts it back, else under '
                        f'"{KEPT}" with why it outlives a start of the script')
for entry, (number, heading, why) in listed.items():
    at = f"{records_name}:{number}"
    if entry not in mutable:
        findings.append(f"{at}: {entry} is no mutable object of the core: remove the line, or "
                        f"write the object as --list names it")
    elif heading == KEPT and not why:
        findings.append(f'{at}: {entry} is under "{KEPT}" without a why: say after " -- " or in '
                        f"a comment above it why it outlives a start of the script")
    elif heading == RESET:
        path, identifier = entry.split(": ", 1)[0], mutable[entry]
        named = re.compile(rf"\b{re.escape(identifier)}\b")
        if not any(file == path and named.search(body) for file, body in reset_bodies):
            findings.append(f'{at}: {entry} is under "{RESET}", but no function of {path} that '
                            f"reset_script_state calls names {identifier}: reset it there, or "
                            f'move it under "{KEPT}" with why it stays')

for finding in findings:
    print(finding)
if listing:
    print("mutable objects, each written only by its own file:")
    for each in mutable:
        print("  " + each)
print(f"{len(mutable)} mutable objects with one owner, {len(findings)} findings")
sys.exit(1 if findings else 0)

#!/usr/bin/env python3
"""Checks that every record of the core has one owner: an object that can change at run time
(in .data, .bss or another writable section) has internal linkage, so that only its own .cpp
can name it, let alone write it; what other files see of it is const. Reads the symbol tables
of the core's archive with objdump; exits 1 on any finding. With --list, also prints every
mutable object with the file that owns it.

Usage: check_owners.py OBJDUMP libvarleck_core.a [--list]"""

import re
import subprocess
import sys

objdump, archive = sys.argv[1], sys.argv[2]
listing = "--list" in sys.argv[3:]
table = subprocess.run([objdump, "-t", "-C", archive], capture_output=True, text=True,
                       check=True).stdout

WRITABLE = re.compile(r"^\.(data|bss|tdata|tbss)(\.|$)")
READ_ONLY = re.compile(r"^\.data\.rel\.ro(\.|$)")
# objdump -t: VALUE FLAGS SECTION SIZE NAME; FLAGS holds "l" or "g" and "O" for an object.
line_form = re.compile(r"^[0-9a-f]+ (.{7}) (\S+)\s+[0-9a-f]+ (.+)$")

findings, mutable = [], []
member = "?"
for line in table.splitlines():
    if line.startswith("In archive") or not line.strip():
        continue
    if line.endswith(":     file format elf64-x86-64") or "file format" in line:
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
        mutable.append(f"{member}: {name}")

for finding in findings:
    print(finding)
if listing:
    print("mutable objects, each written only by its own file:")
    for each in mutable:
        print("  " + each)
print(f"{len(mutable)} mutable objects with one owner, {len(findings)} findings")
sys.exit(1 if findings else 0)

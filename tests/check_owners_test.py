#!/usr/bin/env python3
"""tests/check_owners.py on a small core of two files and the symbol table objdump gives for it:
the right list passes, and each fault of the list or the core fails with the line that says
which object and how to mend it. Exits 1 on any case that does not.

Usage: check_owners_test.py"""

import os
import stat
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_owners.py")

SCRIPT = """\
namespace {
int s_loop;
} // namespace

void reset_script_state() {
    s_loop = 0;
    reset_meters();
}
"""
METER = """\
namespace {
float s_shown;
int s_faults;
} // namespace

// Called by reset_meters, so reached only through it.
void forget_shown() {
    s_shown = 0.0f;
}

void reset_meters() {
    forget_shown();
}

void count_fault() {
    ++s_faults;
}
"""
# What objdump -t -C prints for the two objects: the writable objects among read-only ones.
SYMBOLS = """\
In archive libcore.a:

script.cpp.o:     file format elf64-x86-64

SYMBOL TABLE:
0000000000000000 l    df *ABS*\t0000000000000000 script.cpp
0000000000000000 l     O .bss\t0000000000000004 (anonymous namespace)::s_loop
0000000000000000 l     O .rodata\t0000000000000008 (anonymous namespace)::idle_wait_ms
0000000000000000 g     F .text\t0000000000000020 reset_script_state()

meter.cpp.o:     file format elf64-x86-64

SYMBOL TABLE:
0000000000000000 l    df *ABS*\t0000000000000000 meter.cpp
0000000000000000 l     O .bss\t0000000000000004 (anonymous namespace)::s_shown
0000000000000004 l     O .bss\t0000000000000004 (anonymous namespace)::s_faults
0000000000000000 l     O .data.rel.ro\t0000000000000008 (anonymous namespace)::names
"""
RECORDS = """\
reset by reset_script_state:
app/script.cpp: (anonymous namespace)::s_loop
meters/meter.cpp: (anonymous namespace)::s_shown

kept:
# Faults since the load.
meters/meter.cpp: (anonymous namespace)::s_faults
"""

NEW_RECORD = "0000000000000008 l     O .bss\t0000000000000004 (anonymous namespace)::s_hidden\n"
GLOBAL_RECORD = "0000000000000008 g     O .data\t0000000000000004 s_everyones\n"


def unchanged(files):
    return files


def changed(name, old, new):
    def change(files):
        assert old in files[name], f"the fixture's {name} has no {old!r}"
        return {**files, name: files[name].replace(old, new)}
    return change


# Each case: what it does to the fixture, the exit status, what the check must say.
CASES = [
    ("the right list", unchanged, 0, "3 mutable objects with one owner, 0 findings"),
    ("a new record nobody listed", changed("symbols", "::names\n", "::names\n" + NEW_RECORD), 1,
     "meters/meter.cpp: (anonymous namespace)::s_hidden can change and is not in "
     "tests/mutable_records.txt: put it under \"reset by reset_script_state:\""),
    ("a record that went", changed("symbols", "(anonymous namespace)::s_faults", "(anonymous "
                                   "namespace)::s_fault_total"), 1,
     "tests/mutable_records.txt:7: meters/meter.cpp: (anonymous namespace)::s_faults is no "
     "mutable object of the core: remove the line"),
    ("a reset that reset_script_state does not reach",
     changed("meter", "void reset_meters() {\n    forget_shown();\n",
             "void reset_meters() {\n"), 1,
     "tests/mutable_records.txt:3: meters/meter.cpp: (anonymous namespace)::s_shown is under "
     "\"reset by reset_script_state:\", but no function of meters/meter.cpp that "
     "reset_script_state calls names s_shown"),
    ("a kept record listed as reset",
     changed("records", "kept:\n# Faults since the load.\nmeters/meter.cpp: (anonymous "
             "namespace)::s_faults\n", "meters/meter.cpp: (anonymous namespace)::s_faults\n"), 1,
     "meters/meter.cpp: (anonymous namespace)::s_faults is under \"reset by reset_script_state:\","
     " but no function of meters/meter.cpp that reset_script_state calls names s_faults"),
    ("a kept record without a why", changed("records", "# Faults since the load.\n", ""), 1,
     "tests/mutable_records.txt:6: meters/meter.cpp: (anonymous namespace)::s_faults is under "
     "\"kept:\" without a why"),
    ("a why after the record", changed("records", "# Faults since the load.\nmeters/meter.cpp: "
                                       "(anonymous namespace)::s_faults",
                                       "meters/meter.cpp: (anonymous namespace)::s_faults -- "
                                       "faults since the load"), 0, "0 findings"),
    ("a record listed twice", changed("records", "kept:\n", "meters/meter.cpp: (anonymous "
                                      "namespace)::s_shown\nkept:\n"), 1,
     "meters/meter.cpp: (anonymous namespace)::s_shown is listed twice (lines 3 and 5)"),
    ("a record under no heading", changed("records", "reset by reset_script_state:\n", ""), 1,
     "tests/mutable_records.txt:1: \"app/script.cpp: (anonymous namespace)::s_loop\" is not "
     "FILE: NAME under"),
    ("a script without reset_script_state", changed("script", "reset_script_state()",
                                                     "reset_all()"), 1,
     "app/script.cpp under "),
    ("an object any file can write", changed("symbols", "::names\n", "::names\n" + GLOBAL_RECORD),
     1, "meter.cpp.o: s_everyones can be written from any file (.data)"),
]


def run(case_folder, files):
    sources = os.path.join(case_folder, "src")
    for path, name in (("app/script.cpp", "script"), ("meters/meter.cpp", "meter")):
        os.makedirs(os.path.dirname(os.path.join(sources, path)), exist_ok=True)
        with open(os.path.join(sources, path), "w", encoding="utf-8") as source:
            source.write(files[name])
    os.makedirs(os.path.join(case_folder, "tests"))
    records = os.path.join(case_folder, "tests", "mutable_records.txt")
    with open(records, "w", encoding="utf-8") as listed:
        listed.write(files["records"])
    table = os.path.join(case_folder, "libcore.a")
    with open(table, "w", encoding="utf-8") as symbols:
        symbols.write(files["symbols"])
    # objdump -t -C ARCHIVE, answered with the fixture's table.
    objdump = os.path.join(case_folder, "objdump")
    with open(objdump, "w", encoding="utf-8") as program:
        program.write('#!/bin/sh\n[ "$1 $2" = "-t -C" ] && exec cat "$3"\nexit 2\n')
    os.chmod(objdump, os.stat(objdump).st_mode | stat.S_IXUSR)
    return subprocess.run([sys.executable, CHECK, objdump, table, sources, records],
                          capture_output=True, text=True)


failed = 0
base = {"script": SCRIPT, "meter": METER, "symbols": SYMBOLS, "records": RECORDS}
with tempfile.TemporaryDirectory() as folder:
    # The fake objdump really gives the table: the check reads what the cases change.
    fixture = os.path.join(folder, "fixture")
    listed = run(fixture, base)
    given = subprocess.run([os.path.join(fixture, "objdump"), "-t", "-C",
                            os.path.join(fixture, "libcore.a")], capture_output=True,
                           text=True).stdout
    if given != SYMBOLS or listed.returncode != 0:
        print(f"the fixture does not stand: objdump gave {given!r}, the check said "
              f"{listed.stdout}{listed.stderr}")
        sys.exit(1)
    for number, (name, change, status, said) in enumerate(CASES):
        result = run(os.path.join(folder, str(number)), change(base))
        if result.returncode != status or said not in result.stdout:
            failed += 1
            print(f"FAILED {name}: exit {result.returncode} (wanted {status}), wanted "
                  f"{said!r} in:\n{result.stdout}{result.stderr}")
        else:
            print(f"ok {name}")
print(f"{len(CASES) - failed} of {len(CASES)} cases passed")
sys.exit(1 if failed else 0)

#!/usr/bin/env python3
"""The fuzz targets of a configured fuzz build, as fuzz/CMakeLists.txt names them, for
scripts/fuzz and scripts/fuzz-coverage: one line each, "NAME<TAB>PROGRAM<TAB>CORPUS", read from
the build's corpus runs as CTest has them (fuzz_NAME_corpus: PROGRAM -runs=0 CORPUS).

Usage: fuzz_targets.py BUILD
"""

import json
import re
import subprocess
import sys


def main():
    listing = subprocess.run(["ctest", "--test-dir", sys.argv[1], "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    targets = 0
    for test in json.loads(listing)["tests"]:
        name = re.fullmatch(r"fuzz_(\w+)_corpus", test["name"])
        if name:
            command = test["command"]
            print("\t".join((name.group(1), command[0], command[-1])))
            targets += 1
    if targets == 0:
        sys.exit("fuzz_targets.py: no fuzz target in " + sys.argv[1])


main()

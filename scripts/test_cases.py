#!/usr/bin/env python3
"""The test cases of one CTest run, for scripts/test's summary.

Usage: test_cases.py clean TESTS.json
       test_cases.py count TESTS.json JUNIT.xml

TESTS.json is what `ctest --show-only=json-v1` says of the run, JUNIT.xml what
`ctest --output-junit` wrote. An entry whose command holds --gtest_output=xml:PATH is a
GoogleTest program, and its cases come from that file; every other entry (a fuzz corpus
run, a shell check, a bench) is one case. `clean` removes the GoogleTest files beforehand,
so that a program that dies before writing its file is never counted from an earlier run.
`count` prints "PASSED FAILED DISABLED SKIPPED", then the failing names, one a line.
"""

import json
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

FLAG = "--gtest_output=xml:"


def entries(tests_json):
    """(CTest name, the GoogleTest file as a Unix path or None) for every entry of the run."""
    with open(tests_json, encoding="utf-8") as file:
        tests = json.load(file)["tests"]
    found = []
    for test in tests:
        path = next((arg[len(FLAG):] for arg in test.get("command", []) if arg.startswith(FLAG)),
                    None)
        if path is not None and re.match(r"^[Zz]:[\\/]", path):
            # A Windows program under Wine: Z: is the Unix root.
            path = path[2:].replace("\\", "/")
        found.append((test["name"], path))
    return found


def ctest_results(junit):
    """CTest name -> (status, message). Status "run" is a pass, "disabled" was never run,
    "notrun" is a skip when CTest's message says so ("SKIP_RETURN_CODE=77") and otherwise a
    failure ("Unable to find executable"), "fail" is a failure."""
    if not os.path.exists(junit):
        return {}
    results = {}
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        note = case.find("failure")
        if note is None:
            note = case.find("skipped")
        message = note.get("message", "") if note is not None else ""
        status = case.get("status")
        if status == "notrun" and message.startswith("SKIP_"):
            status = "skipped"
        results[case.get("name")] = (status, message)
    return results


def count(tests_json, junit):
    results = ctest_results(junit)
    passed = failed = disabled = skipped = 0
    failing = []
    for name, path in entries(tests_json):
        status, message = results.get(name, ("not run", ""))
        why = f": {message}" if message else ""
        if status == "disabled":
            disabled += 1
            continue
        if status == "skipped":
            skipped += 1
            continue
        if path is None:
            if status == "run":
                passed += 1
            else:
                failed += 1
                failing.append(name + (f" ({message})" if message else ""))
            continue
        try:
            cases = list(ElementTree.parse(path).getroot().iter("testcase"))
        except FileNotFoundError:
            # Crashed, killed or never started: no case of it is known to pass.
            failed += 1
            failing.append(f"{name} (ended without writing its results: crashed, killed or not"
                           f" started{why})")
            continue
        except ElementTree.ParseError:
            failed += 1
            failing.append(f"{name} (its results file is cut short or broken{why})")
            continue
        cases_failed = 0
        for case in cases:
            full = f"{case.get('classname')}.{case.get('name')}".rstrip(".")
            if case.find("failure") is not None or case.find("error") is not None:
                cases_failed += 1
                failing.append(full)
            elif case.get("status") == "notrun":
                disabled += 1
            elif case.get("result") == "skipped" or case.find("skipped") is not None:
                skipped += 1
            else:
                passed += 1
        failed += cases_failed
        if status != "run" and not cases_failed:
            # Every case passed, yet the program failed: a leak report at exit, a crash on the
            # way out.
            failed += 1
            failing.append(f"{name} (every case passed, but the program failed{why})")
    print(passed, failed, disabled, skipped)
    for name in failing:
        print(name)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "clean":
        for _, path in entries(sys.argv[2]):
            if path is not None and os.path.exists(path):
                os.remove(path)
    elif len(sys.argv) == 4 and sys.argv[1] == "count":
        count(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()

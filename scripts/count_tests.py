#!/usr/bin/env python3
"""Counts the test cases that passed and failed in one or more ctest runs.

ctest runs the test binary once per suite, so its own counts are suites. Each
run writes gtest's JSON report; this reads them, with the list of ctest tests
that the build wrote (name, number of cases, report file), and the ctest
output, whose "The following tests FAILED" list names the processes that
failed. A process that failed without a report (crash, timeout) counts all its
cases as failed, and so does one whose report shows no failure (an error
after the last case, such as a sanitizer's report at exit).

    count_tests.py BUILD_DIR CTEST_OUTPUT [BUILD_DIR CTEST_OUTPUT]...
"""
import json
import os
import re
import sys


def failed_names(ctest_output):
    names = set()
    listing = False
    with open(ctest_output, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("The following tests FAILED:"):
                listing = True
                continue
            if listing:
                match = re.match(r"^\s+\d+ - (.+) \([^()]*\)$", line.rstrip("\n"))
                if match:
                    names.add(match.group(1))
                elif line.strip():
                    listing = False
    return names


def count(manifest, failed):
    passed = failures = 0
    listed = set()
    with open(manifest, encoding="utf-8") as f:
        for line in f:
            name, cases, report = line.rstrip("\n").split("\t")
            listed.add(name)
            cases = int(cases)
            try:
                with open(report, encoding="utf-8") as r:
                    result = json.load(r)
                ran, bad = result["tests"], result["failures"] + result.get("errors", 0)
            except (OSError, ValueError, KeyError):
                ran, bad = 0, 0
            if name in failed and bad == 0:
                failures += max(ran, cases)
                continue
            # Cases that never ran (the process stopped early) count as failed.
            passed += ran - bad
            failures += bad + max(0, cases - ran)
    # A failed ctest test that is no gtest suite (the layer check's own test)
    # counts one failure, so the closing line never hides it.
    failures += len(failed - listed)
    return passed, failures


def main():
    args = sys.argv[1:]
    if not args or len(args) % 2:
        sys.exit(__doc__)
    passed = failures = 0
    for build_dir, ctest_output in zip(args[0::2], args[1::2]):
        manifest = os.path.join(build_dir, "tests", "quillmarsh_tests_suites.txt")
        p, f = count(manifest, failed_names(ctest_output))
        passed += p
        failures += f
    print(f"Quillmarsh: {passed} passed, {failures} failed")


if __name__ == "__main__":
    main()

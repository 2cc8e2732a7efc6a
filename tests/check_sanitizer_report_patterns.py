#!/usr/bin/env python3
"""Checks that a sanitizer's report fails every test of the build that a report could pass.

    check_sanitizer_report_patterns.py CTEST BUILD_DIR

A test judged by its output (PASS_REGULAR_EXPRESSION) ignores the exit status with which a
sanitizer build ends after a report, so it must fail on the report's text; a test that expects
a failure (WILL_FAIL) would take the report's exit status for the failure it expects.
"""
import json
import subprocess
import sys

REPORTS = ["ThreadSanitizer:", "AddressSanitizer:", "LeakSanitizer:", "runtime error:"]


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                             check=True)
    tests = json.loads(listing.stdout)["tests"]
    problems = []
    judged_by_output = 0
    for test in tests:
        props = properties(test)
        if props.get("WILL_FAIL"):
            problems.append(f"{test['name']}: WILL_FAIL")
        if "PASS_REGULAR_EXPRESSION" not in props:
            continue
        judged_by_output += 1
        fail = props.get("FAIL_REGULAR_EXPRESSION", [])
        missing = [r for r in REPORTS if r not in fail]
        if missing:
            problems.append(f"{test['name']}: passes on its output without failing on {', '.join(missing)}")
    if judged_by_output == 0:
        problems.append("no test judged by its output found: the listing is not the build's")
    if problems:
        sys.exit("\n".join(problems))
    print(f"{len(tests)} tests, {judged_by_output} judged by their output: each fails on a sanitizer's report")


if __name__ == "__main__":
    main()

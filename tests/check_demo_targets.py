#!/usr/bin/env python3
"""Checks that ./dev.sh demo builds every program it runs, and no test program or benchmark.

    check_demo_targets.py DEV_SH
"""
import re
import sys


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    m = re.search(r"DEMO_TARGETS=\(([^)]*)\)", text)
    if not m:
        sys.exit("no DEMO_TARGETS in " + sys.argv[1])
    targets = set(m.group(1).split())
    demo = re.search(r"\n  demo\)\n(.*?)\n    ;;\n", text, re.S)
    if not demo:
        sys.exit("no demo command in " + sys.argv[1])
    body = demo.group(1)
    problems = []
    if "configure_and_build" in body:
        problems.append("the demo builds every target (configure_and_build)")
    for program in sorted(set(re.findall(r"\./build/bin/([A-Za-z0-9_-]+)", body))):
        if program not in targets:
            problems.append(f"runs build/bin/{program}, which DEMO_TARGETS does not build")
    for target in sorted(targets):
        if target.endswith("_tests") or target.startswith("bench_"):
            problems.append(f"builds {target}, a test program or benchmark")
    if "--plugins build/plugin" in body and "talvo_plugin" not in targets:
        problems.append("loads build/plugin without building talvo_plugin")
    for p in problems:
        print(p)
    print(f"{len(problems)} problem(s); the demo runs {len(targets)} targets")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

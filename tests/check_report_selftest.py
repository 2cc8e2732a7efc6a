#!/usr/bin/env python3
"""Runs the report's command-line self test in the headless host and reads its log.

  check_report_selftest.py HOST PLUGIN_DIR OUT_DIR [MODULE_ARGUMENT ...]
      Empties OUT_DIR, runs HOST --plugins PLUGIN_DIR -vt_report_test=OUT_DIR with the module
      arguments, and fails on any line of report_test.txt that begins "FAIL  " and unless the
      log ends with the verdict "ALL PASSED". Without a scene the four snapshot sets are there
      and no progress file; with a scene the progress file is there, and with the render flag
      the window test's log passes the same way.
"""

import pathlib
import shutil
import subprocess
import sys

SNAPSHOTS = ("default", "demo", "demo_scrolled", "demo_allvps")


def check_log(path, problems):
    if not path.is_file():
        problems.append(f"{path.name} was not written")
        return
    text = path.read_text(encoding="utf-8", errors="replace")
    for line in text.split("\n"):
        if line.startswith("FAIL  "):
            problems.append(f"{path.name}: {line}")
    if not text.endswith("\n\nALL PASSED\n"):
        last = text.rstrip("\n").split("\n")[-1] if text.strip() else "(empty)"
        problems.append(f"{path.name} does not end with ALL PASSED (last line: {last})")


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    host, plugins, out = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    module_args = sys.argv[4:]
    shutil.rmtree(out, ignore_errors=True)
    run = subprocess.run([host, "--plugins", plugins, f"-vt_report_test={out}", *module_args],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=1200)
    problems = []
    if run.returncode != 0:
        problems.append(f"the host exited with {run.returncode}:\n{run.stdout[-2000:]}")
    check_log(out / "report_test.txt", problems)

    with_scene = any(a.startswith("-vt_report_scene") for a in module_args)
    for name in SNAPSHOTS:
        for leaf in (f"{name}.png", f"{name}_page1.png", f"{name}_page1@2x.png", f"{name}.pdf"):
            if not (out / leaf).is_file():
                problems.append(f"{leaf} was not written")
    if with_scene != (out / "report_progress.txt").is_file():
        problems.append("report_progress.txt " + ("is missing" if with_scene else "was written without a scene"))
    if with_scene and "-vt_report_render" in module_args:
        check_log(out / "dialog_test.txt", problems)

    for problem in problems:
        print("problem:", problem)
    print(f"report self test in {out}: " + ("ok" if not problems else f"{len(problems)} problem(s)"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

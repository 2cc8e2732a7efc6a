"""Checks a parity result file against the lot file it was run from.

usage: check_parity_result.py LOT_NAME LOT_FILE RESULT_FILE

The lot file's "expected_errors" (ignored by the run) maps case names to the exact error
text each must fail with; every other case must pass or, without an expectation, be
recorded. The result file must be the run's whole document: members in ascending key
order, indented by two spaces, one line feed at the end, and no ".part" file beside it.
"""
import json
import os
import sys


def sorted_pairs(pairs):
    keys = [k for k, _ in pairs]
    if keys != sorted(keys, key=lambda k: k.encode("utf-8")):
        raise ValueError("members out of order: %s" % keys)
    return dict(pairs)


def main(lot_name, lot_path, result_path):
    problems = []
    with open(lot_path, encoding="utf-8") as f:
        lot = json.load(f)
    with open(result_path, "rb") as f:
        raw = f.read().decode("utf-8")
    if os.path.exists(result_path + ".part"):
        problems.append("the .part file was left behind")
    if not raw.endswith("}\n"):
        problems.append("the document does not end with one line feed")
    lines = raw.split("\n")
    if lines[0] != "{" or not lines[1].startswith('  "') or lines[1].startswith('   '):
        problems.append("the document is not indented by two spaces")
    if any((len(line) - len(line.lstrip(" "))) % 2 for line in lines):
        problems.append("a line is indented by an odd number of spaces")
    result = json.loads(raw, object_pairs_hook=sorted_pairs)

    if result.get("format") != 1 or result.get("lot") != lot_name or result.get("in") != lot_path:
        problems.append("format, lot or in is wrong: %r %r %r" % (result.get("format"), result.get("lot"), result.get("in")))
    if "error" in result:
        problems.append("the run failed: " + result["error"])
    errors = lot.get("expected_errors", {})
    cases = result.get("cases", [])
    if len(cases) != len(lot["cases"]):
        problems.append("%d case results for %d cases" % (len(cases), len(lot["cases"])))
    recorded = 0
    for given, got in zip(lot["cases"], cases):
        name = given["name"]
        if got.get("name") != name or got.get("function") != given["function"]:
            problems.append("%s: case result out of order" % name)
        elif name in errors:
            if got.get("error") != errors[name] or got.get("ok") is not False or "output" in got:
                problems.append("%s: error %r instead of %r" % (name, got.get("error"), errors[name]))
        elif "error" in got:
            problems.append("%s: %s" % (name, got["error"]))
        elif "expected" in given:
            if got.get("ok") is not True:
                problems.append("%s: %s" % (name, "; ".join(got.get("diffs", []))))
        else:
            recorded += 1
    passed = len(lot["cases"]) - len(errors) - recorded
    counts = (result.get("passed"), result.get("failed"), result.get("recorded"))
    if counts != (passed, len(errors), recorded):
        problems.append("counts %r instead of %r" % (counts, (passed, len(errors), recorded)))

    for p in problems:
        print("FAIL " + p)
    print("%s: %d cases, %d problems" % (lot_name, len(cases), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))

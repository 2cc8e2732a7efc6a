"""Checks that a parity run left no scratch files behind.

usage: check_parity_scratch.py SCRATCH_FOLDER LOT_FOLDER

The run's temporary folder (its TMPDIR) must be empty again: the run's private folder, with the
pictures and casing files it saved, went when the run ended. The folder of the lot file must hold
no scratch file of the harness.
"""
import os
import sys


def main(scratch, lot_folder):
    problems = []
    left = sorted(os.listdir(scratch))
    if left:
        problems.append("left in %s: %s" % (scratch, ", ".join(left)))
    beside = sorted(n for n in os.listdir(lot_folder) if n.startswith("talvo_parity_") or n.startswith("talvo-"))
    if beside:
        problems.append("beside the lot file: %s" % ", ".join(beside))
    for p in problems:
        print("FAIL " + p)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))

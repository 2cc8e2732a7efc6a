#!/usr/bin/env python3
"""Compiles a probe that includes a header of a higher layer, with the include paths of the
higher layer's library (it must compile) and of the lower one's (it must fail, not finding the
header).

    check_layer_include.py COMPILER PROBE HEADER HIGH_INCLUDES LOW_INCLUDES

HIGH_INCLUDES and LOW_INCLUDES: include folders joined by "|".
"""
import subprocess
import sys


def compile_probe(compiler, probe, includes):
    flags = [f"-I{d}" for d in includes.split("|") if d]
    return subprocess.run([compiler, "-std=c++20", "-fsyntax-only", *flags, probe],
                          capture_output=True, text=True)


def main():
    compiler, probe, header, high, low = sys.argv[1:6]
    above = compile_probe(compiler, probe, high)
    if above.returncode != 0:
        print(f"the probe does not compile with the higher library's paths:\n{above.stderr}")
        return 1
    below = compile_probe(compiler, probe, low)
    if below.returncode == 0:
        print(f"{header} is found with the lower library's paths")
        return 1
    if f"{header}: No such file" not in below.stderr:
        print(f"the probe fails for another reason than {header}:\n{below.stderr}")
        return 1
    print(f"{header}: compiles above, not found below")
    return 0


if __name__ == "__main__":
    sys.exit(main())

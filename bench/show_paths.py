#!/usr/bin/env python3
"""Every path of a large show, timed on generated scenes beside the grid, as one table.

usage: show_paths.py BUILD OUT [--sizes 10 100 1000 3000] [--cores 0-3] [--timeout S] [--no-bench]

BUILD is a Release build folder (bin/, lib/, plugin/); OUT receives the scenes, pictures and
logs. Each process row is one `headless-host` run under `/usr/bin/time -v` on the given cores:
wall time / peak resident set. The scenes: `make_projector_grid_scene.py N` ("grid") and
`make_projector_show_scene.py N --seed 1` ("show": random places and aims, overlapping
projections, cards large near the camera, rigs and stacks; without its two Sondes but in the
Sondes rows; the dense screen is its `--screen-quads 200000` form). The benchmark rows are the
in-process figures of `bench_show_lighting`, `bench_projector_scale` and `bench_view_drawing`
(real time per iteration). Prints the table in Markdown; OUT/paths.json keeps the figures.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
VIEW = ["--size", "1920x1080"]
MAPPING_OFF = ["--pref", "1070099", "1050=0"]
LUMA_OVERLAY = ["--pref", "1070099", "1070=1"] + MAPPING_OFF + ["--video-post", "1069770:2003=1",
                                                                 "--view-param", "1072=1"]

# (label, scene variant, arguments before the scene; "{png}" is the picture's path)
PROCESS_ROWS = [
    ("load and evaluate", "plain", []),
    ("`--view perspective`, camera mapping on", "plain", ["--view", "perspective", "{png}"] + VIEW),
    ("`--view top`, camera mapping on", "plain", ["--view", "top", "{png}"] + VIEW),
    ("`--view perspective`, camera mapping off", "plain", MAPPING_OFF + ["--view", "perspective", "{png}"] + VIEW),
    ("two Sondes in a view, mapping off", "sondes", MAPPING_OFF + ["--view", "perspective", "{png}"] + VIEW),
    ("two Sondes in a view, mapping on", "sondes", ["--view", "perspective", "{png}"] + VIEW),
    ("luma overlay view", "plain", LUMA_OVERLAY + ["--view", "Camera", "{png}"] + VIEW),
    ("Luma Map render", "plain", ["--video-post", "1069770:2003=1", "--render", "Camera", "{png}"] + VIEW),
    ("200,000-polygon screen, `--view perspective`", "dense", ["--view", "perspective", "{png}"] + VIEW),
]

# (label, binary, filter, name pattern with {n} and {kind}); kind is the benchmark's own number
BENCH_ROWS = [
    ("Lux Meter reading after the first", "bench_show_lighting", "BM_ShowLuxReading",
     "BM_ShowLuxReading/projectors:{n}/grid:{kind}"),
    ("Lux Meter hover after the first", "bench_show_lighting", "BM_ShowLuxMeterHover",
     "BM_ShowLuxMeterHover/projectors:{n}/grid:{kind}"),
    ("beam coverage", "bench_show_lighting", "BM_ShowBeamCoverage",
     "BM_ShowBeamCoverage/projectors:{n}/grid:{kind}"),
    ("a handle drag, per event", "bench_projector_scale", "BM_DragEventEvaluation",
     "BM_DragEventEvaluation/scene:{kind}/projectors:{n}"),
    ("second frame of an unchanged view", "bench_view_drawing", "SecondFrame",
     "BM_{View}ViewSecondFrame/projectors:{n}"),
]
# The benchmarks' scene numbers: bench_show_lighting's "grid" argument is 1 on the grid, 2 on the
# show over a screen of 20,000 quads ("dense").
BENCH_KIND = {"bench_show_lighting": {"grid": 1, "show": 0, "dense": 2},
              "bench_projector_scale": {"grid": 0, "show": 1},
              "bench_view_drawing": {"grid": 0, "show": 1}}


def make_scene(out, kind, variant, n):
    path = os.path.join(out, f"{kind}_{variant}_{n}.scene.json")
    if os.path.exists(path):
        return path
    if kind == "grid":
        cmd = [sys.executable, os.path.join(HERE, "make_projector_grid_scene.py"), str(n), path]
    else:
        cmd = [sys.executable, os.path.join(HERE, "make_projector_show_scene.py"), str(n), path, "--seed", "1",
               "--sondes", "2" if variant == "sondes" else "0"]
        if variant == "dense":
            cmd += ["--screen-quads", "200000"]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return path


def timed(cmd, cores, timeout, env, log):
    if cores:
        cmd = ["taskset", "-c", cores] + cmd
    cmd = ["/usr/bin/time", "-v"] + cmd
    start = time.monotonic()
    try:
        with open(log, "w") as f:
            done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=f, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return {"error": f"over {timeout} s"}
    wall = time.monotonic() - start
    text = open(log).read()
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    if done.returncode != 0:
        return {"error": f"status {done.returncode}", "seconds": wall}
    return {"seconds": wall, "mb": int(rss.group(1)) / 1024 if rss else None}


def run_benchmarks(build, cores, env, out):
    figures = {}
    for binary, pattern in sorted({(b, f) for _, b, f, _ in BENCH_ROWS}):
        path = os.path.join(build, "bin", binary)
        if not os.path.exists(path):
            continue
        report = os.path.join(out, f"{binary}_{pattern}.json")
        cmd = [path, f"--benchmark_filter={pattern}", f"--benchmark_out={report}", "--benchmark_out_format=json"]
        if cores:
            cmd = ["taskset", "-c", cores] + cmd
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, cwd=build)
        if not os.path.exists(report):
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
        for b in json.load(open(report)).get("benchmarks", []):
            if b.get("run_type", "iteration") == "iteration" and "error_occurred" not in b:
                figures[b["name"].removesuffix("/real_time").removesuffix("/iterations:1")] = \
                    b["real_time"] * scale[b["time_unit"]]
    return figures


def cell(r):
    if r is None:
        return "-"
    if "error" in r:
        return r["error"]
    s = r["seconds"]
    text = f"{s:.2f} s" if s >= 1 else f"{s * 1000:.3g} ms"
    return text + (f" / {r['mb']:,.0f} MB" if r.get("mb") else "")


def growth(results, sizes):
    steps = []
    for a, b in zip(sizes, sizes[1:]):
        ra, rb = results.get(a), results.get(b)
        if ra and rb and "seconds" in ra and "seconds" in rb and "error" not in ra and "error" not in rb:
            steps.append(f"x {rb['seconds'] / ra['seconds']:.1f}")
        else:
            steps.append("-")
    return ", ".join(steps)


def main():
    ap = argparse.ArgumentParser(usage=__doc__)
    ap.add_argument("build")
    ap.add_argument("out")
    ap.add_argument("--sizes", type=int, nargs="+", default=[10, 100, 1000, 3000])
    ap.add_argument("--cores", default="0-3")
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("--no-bench", action="store_true")
    args = ap.parse_args()
    build, out = os.path.abspath(args.build), os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, LD_LIBRARY_PATH=os.path.join(build, "lib"))
    host = [os.path.join(build, "bin", "headless-host"), "--plugins", os.path.join(build, "plugin")]

    table = []  # (label, kind, {n: result})
    for label, variant, extra in PROCESS_ROWS:
        for kind in ("show", "grid"):
            if variant != "plain" and kind == "grid":
                continue
            results = {}
            for n in args.sizes:
                if variant == "dense" and n > 1000:
                    continue
                scene = make_scene(out, kind, variant, n)
                tag = f"{kind}_{variant}_{n}_{PROCESS_ROWS.index((label, variant, extra))}"
                cmd = host + [a.replace("{png}", os.path.join(out, tag + ".png")) for a in extra] + [scene]
                results[n] = timed(cmd, args.cores, args.timeout, env, os.path.join(out, tag + ".log"))
                print(f"{label} | {kind} {n}: {cell(results[n])}", file=sys.stderr, flush=True)
            table.append((label, kind, results))

    if not args.no_bench:
        figures = run_benchmarks(build, args.cores, env, out)
        for label, binary, _, pattern in BENCH_ROWS:
            for kind in BENCH_KIND[binary]:
                results = {}
                for n in args.sizes:
                    name = pattern.format(n=n, kind=BENCH_KIND[binary][kind], View=kind.capitalize())
                    if name in figures:
                        results[n] = {"seconds": figures[name]}
                if results:
                    table.append((label + " (benchmark)", kind, results))

    with open(os.path.join(out, "paths.json"), "w") as f:
        json.dump([{"path": l, "scene": k, "results": {str(n): r for n, r in res.items()}} for l, k, res in table],
                  f, indent=1)
    sizes = args.sizes
    print("| path | scene | " + " | ".join(f"{n:,}" for n in sizes) + " | growth |")
    print("|---|---|" + "---|" * len(sizes) + "---|")
    for label, kind, results in table:
        print(f"| {label} | {kind} | " + " | ".join(cell(results.get(n)) for n in sizes) +
              f" | {growth(results, [n for n in sizes if n in results])} |")


if __name__ == "__main__":
    main()

#!/bin/sh
# The renderer at the size of a show: `headless-host --render Camera` at 1920 x 1080 and
# `report-pdf --render` over the projector grid scenes (bench/make_projector_grid_scene.py),
# each process timed by /usr/bin/time -v: wall time and peak resident set.
#
# usage: bench/render_scale.sh BUILD OUT [N...]
#
# BUILD is a build folder (or a copy of its bin/, lib/ and plugin/ folders), OUT receives the
# scenes, pictures and reports, N are the grid sizes (default 10 100 1000). CORES, when set,
# is the taskset list of cores the processes may use (for instance CORES=0-3).
set -e
[ $# -ge 2 ] || { sed -n '2,10p' "$0"; exit 2; }
build=$(cd "$1" && pwd) out=$2
shift 2
sizes=${*:-10 100 1000}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
run() {  # what: the command, timed
  what=$1
  shift
  if [ -n "$CORES" ]; then set -- taskset -c "$CORES" "$@"; fi
  LD_LIBRARY_PATH="$build/lib" /usr/bin/time -v "$@" >"$out/last.log" 2>&1 || { cat "$out/last.log"; exit 1; }
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$out/last.log")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/last.log")
  printf '| %s | %s | %s | %d MB |\n' "$what" "$n" "$wall" $((rss / 1024))
}
echo "| command | projectors | wall | peak resident |"
echo "|---|---|---|---|"
for n in $sizes; do
  python3 "$here/bench/make_projector_grid_scene.py" "$n" "$out/grid_$n.scene.json"
  run "--render Camera, 1920x1080" "$build/bin/headless-host" --plugins "$build/plugin" \
    --render Camera "$out/grid_$n.png" --size 1920x1080 "$out/grid_$n.scene.json"
  run "report-pdf --render" "$build/bin/report-pdf" --plugins "$build/plugin" --render \
    "$out/report_$n.pdf" "$out/grid_$n.scene.json"
done

#!/bin/sh
# Renders the sample scenes and the projector grid scenes with two builds and compares the
# pictures pixel by pixel (bench/compare_pictures.py), and the rendered frames of their
# reports (pdfimages, from poppler-utils).
#
# usage: bench/compare_renders.sh OLD NEW OUT [N...]
#
# OLD and NEW are build folders (or copies of their bin/, lib/ and plugin/ folders); OUT
# receives the scenes and the pictures; N are the grid sizes (default 10 100). The shared
# libraries of each build are taken from its own lib/.
set -e
[ $# -ge 3 ] || { sed -n '2,9p' "$0"; exit 2; }
old=$(cd "$1" && pwd) new=$(cd "$2" && pwd) out=$3
shift 3
sizes=${*:-10 100}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
render() {  # build label name camera scene size [more options]
  build=$1 label=$2 name=$3 camera=$4 scene=$5 size=$6
  shift 6
  LD_LIBRARY_PATH="$build/lib" "$build/bin/headless-host" --plugins "$build/plugin" "$@" \
    --render "$camera" "$out/$name.$label.png" --size "$size" "$scene" >/dev/null
}
pairs=""
pair() {  # name camera scene size [more options]
  render "$old" old "$@"
  render "$new" new "$@"
  pairs="$pairs $out/$1.old.png $out/$1.new.png"
}
pair render_camera Camera "$here/data/render.scene.json" 1280x720
pair test_card Camera "$here/data/test_card.scene.json" 1920x1080
pair sample_camera Camera "$here/data/sample.scene.json" 1280x720
pair sample_projector_01 "Projector 01/ProjectorCamera" "$here/data/sample.scene.json" 1280x720
pair sample_projector_02 "Projector 02/ProjectorCamera" "$here/data/sample.scene.json" 1280x720
pair sample_luma_map Camera "$here/data/sample.scene.json" 1280x720 --video-post 1069770:2003=1
for n in $sizes; do
  python3 "$here/bench/make_projector_grid_scene.py" "$n" "$out/grid_$n.scene.json"
  pair "grid_$n" Camera "$out/grid_$n.scene.json" 1920x1080
done
# The rendered frames of each scene's report (report-pdf --render), compared as the JPEG
# files the PDF embeds: the same bytes for the same pictures.
reports() {  # build label name scene
  LD_LIBRARY_PATH="$1/lib" "$1/bin/report-pdf" --plugins "$1/plugin" --render "$out/$3.$2.pdf" "$4" >/dev/null
  rm -f "$out/$3.$2"-*.jpg
  pdfimages -j "$out/$3.$2.pdf" "$out/$3.$2"
}
frames_differ=0
for scene in "$here/data/sample.scene.json" $(for n in $sizes; do echo "$out/grid_$n.scene.json"; done); do
  name=report_$(basename "$scene" .scene.json)
  reports "$old" old "$name" "$scene"
  reports "$new" new "$name" "$scene"
  for a in "$out/$name.old"-*.jpg; do
    b="$out/$name.new${a#"$out/$name.old"}"
    if cmp -s "$a" "$b"; then echo "$a $b: the same bytes"; else echo "$a $b: differ"; frames_differ=1; fi
  done
done
# shellcheck disable=SC2086
python3 "$here/bench/compare_pictures.py" $pairs && [ $frames_differ = 0 ]

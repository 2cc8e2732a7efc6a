#!/usr/bin/env bash
# Developer entry point: ./dev.sh test | demo [--verbose] | bench | tsan | asan | fuzz [runs]
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config libsqlite3-dev libssl-dev openssl zlib1g-dev nlohmann-json3-dev
          libcpp-httplib-dev libstb-dev fonts-dejavu-core libpng-dev libjpeg62-turbo-dev libtiff-dev
          libgtest-dev libgmock-dev libbenchmark-dev locales-all nginx tinyproxy-bin libosmesa6-dev
          libcairo2-dev libembree-dev qpdf poppler-utils libfontconfig-dev)
FUZZ_PACKAGES=(clang-16 libclang-rt-16-dev)  # clang 15 or later has std::source_location
JOBS=${JOBS:-$(nproc)}
# What ./dev.sh demo runs: the host, its plug-in folder, the database tool and the picture programs.
DEMO_TARGETS=(headless-host talvo_plugin plugin_resources plugin_font sample_database projector-db-info
              report-pdf report-editor-png demo-pictures)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "== installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

configure_and_build() {  # build-dir [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

run_ctest() {  # build-dir [ctest args...]
  local dir=$1; shift
  ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 600 "$@"
}

cmd=${1:-test}
shift || true
case "$cmd" in
  test)
    install_missing "${PACKAGES[@]}"
    configure_and_build build
    run_ctest build
    ;;
  demo)
    install_missing "${PACKAGES[@]}"
    verbose=0
    for arg in "$@"; do
      case "$arg" in
        --verbose) verbose=1 ;;
        *) echo "usage: $0 demo [--verbose]" >&2; exit 2 ;;
      esac
    done
    # Only the programs the demo runs, and the plug-in folder they load.
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build -j "$JOBS" --target "${DEMO_TARGETS[@]}"
    mkdir -p out
    log=build/demo.log
    : >"$log"
    # step WHAT COMMAND...: runs the command with its output in the log (also on the console with
    # --verbose), then says in one line what it wrote; on a failure, the end of its output.
    step() {
      local what=$1; shift
      echo "== $what: $*" >>"$log"
      local status=0
      if ((verbose)); then
        "$@" 2>&1 | tee -a "$log" || status=$?
      else
        "$@" >>"$log" 2>&1 || status=$?
      fi
      if ((status)); then
        echo "demo: failed ($status): $what" >&2
        tail -n 20 "$log" >&2
        exit "$status"
      fi
      echo "  $what"
    }
    # The sample database's summary stays on the console.
    ./build/bin/projector-db-info --plugins build/plugin
    echo "== the demo's steps (their full output, every object's parameters, in $log):"
    step "out/sample.scene.json, out/companions.scene.json: the sample scenes saved after a run" \
      ./build/bin/headless-host --plugins build/plugin --save out data/sample.scene.json data/companions.scene.json
    step "out/attribute_pages.txt: the attribute pages of Projector 01 and Projector 02" \
      sh -c './build/bin/headless-host --plugins build/plugin --attributes "Projector 01" --attributes "Projector 02" \
              data/sample.scene.json >out/attribute_pages.txt'
    # The renderer's own scene, no projector in it: a spot light shaped like a 16:9 beam throws
    # the shadow of a 20 cm cube onto a screen; a dim fill light shows the screen and the floor.
    step "out/render_camera.png: the renderer alone (data/render.scene.json): a 16:9 spot, a cube's shadow on a screen" \
      ./build/bin/headless-host --plugins build/plugin --render Camera out/render_camera.png --size 1280x720 data/render.scene.json
    # The default test card, sampled by the renderer through the Test Pattern shader.
    step "out/test_card.png: the default test card, rendered" \
      ./build/bin/headless-host --plugins build/plugin --render Camera out/test_card.png --size 1920x1080 \
      data/test_card.scene.json
    # The sample installation through the free camera and through each projector's camera, each
    # projector's slide in its beam. Camera mapping off (preference 1050): every projector
    # lights the scene by its own light, which the screen shadows; a camera-mapped projector
    # (the viewport's stand-in beyond the light budget) would lay its card as a texture on all
    # its camera sees, the floor behind the screen too.
    for camera in Camera "Projector 01/ProjectorCamera" "Projector 02/ProjectorCamera"; do
      file=$(echo "${camera%%/*}" | tr 'A-Z ' 'a-z_')
      step "out/sample_${file}.png: the sample installation rendered through $camera, every projector by its light" \
        ./build/bin/headless-host --plugins build/plugin --pref 1070099 1050=0 \
        --render "$camera" "out/sample_${file}.png" --size 1280x720 data/sample.scene.json
    done
    # The sample installation with the Luma Map video post: the projectors' illuminance in colour,
    # unlit surfaces (the shadows) in the gradient's dark end.
    step "out/sample_luma_map.png: the sample render with the Luma Map video post" \
      ./build/bin/headless-host --plugins build/plugin --video-post 1069770:2003=1 \
      --render Camera out/sample_luma_map.png --size 1280x720 data/sample.scene.json
    # The same map as the viewport's overlay (view switch 1072 on), its legend at the right and
    # the overlay's statistics line beside the picture.
    rm -f out/sample_view_luma_overlay_stats.txt
    step "out/sample_view_luma_overlay.png and its _stats.txt: the viewport's luma overlay" \
      env TALVO_LUMA_STATS_FILE=out/sample_view_luma_overlay_stats.txt ./build/bin/headless-host --plugins build/plugin \
      --pref 1070099 1070=1 --video-post 1069770:2003=1 --view-param 1072=1 \
      --view Camera out/sample_view_luma_overlay.png --size 1280x720 data/sample.scene.json
    # The sample installation's viewport through its camera and from the top, both projectors
    # drawn (also unselected) with their screens; the top view framed on the projectors and the
    # screen (the whole scene would be the floor). Projector 01 keeps its viewport light (the
    # light budget), which the application's view would show with its slide as a coloured
    # shadow; the headless view shades by its own light and names the lights it leaves out, so
    # Projector 01's card shows in the renders. Projector 02 is camera-mapped: its card shows.
    installation=(--frame "Projector 01" --frame "Projector 02" --frame Screen)
    for view in Camera top; do
      file="out/sample_view_$(echo "$view" | tr 'A-Z' 'a-z').png"
      step "$file: the sample installation's viewport ($view); Projector 01's card by its light only in the renders" \
        ./build/bin/headless-host --plugins build/plugin --set "Projector 01" 4006=1 --set "Projector 01" 4008=1 \
        --set "Projector 02" 4006=1 --set "Projector 02" 4008=1 "${installation[@]}" \
        --view "$view" "$file" --size 1280x720 data/sample.scene.json
    done
    # The same view with camera mapping on (the default) and a light budget of 0 (preference
    # 1051), so that no projector keeps its viewport light: each projector's test card lands on
    # the screen and floor by camera projection through its map camera.
    step "out/sample_view_camera_mapping.png: the viewport with the test cards by camera mapping" \
      ./build/bin/headless-host --plugins build/plugin --pref 1070099 1051=0 \
      --view Camera out/sample_view_camera_mapping.png --size 1280x720 data/sample.scene.json
    # The Lux Meter hovering the lit screen, beside two Sondes with their readings.
    step "out/lux_meter.png: the Lux Meter over the lit screen beside two Sondes" \
      ./build/bin/headless-host --plugins build/plugin --tool 1069640 --input data/lux_meter.input.json \
      --view Camera out/lux_meter.png --size 1280x720 data/lux_meter.scene.json
    # The selected projector as a database projector with its lens windows and throw-ratio scale,
    # through the camera and from the top, and through the camera after a drag of its width handle.
    # (The model is set last: a database projector takes its model's name.)
    lens_view=(--set "Projector 01" 4005=1 --set "Projector 01" 4006=1 --set "Projector 01" 4008=1
               --set "Projector 02" 4006=1 --set "Projector 02" 4008=1
               --set "Projector 01" 5000=0 --set "Projector 01" 1002=1)
    for view in Camera top; do
      file="out/lens_view_$(echo "$view" | tr 'A-Z' 'a-z').png"
      step "$file: a database projector's lens windows and throw-ratio scale ($view)" \
        ./build/bin/headless-host --plugins build/plugin "${lens_view[@]}" "${installation[@]}" \
        --view "$view" "$file" --size 1280x720 data/sample.scene.json
    done
    step "out/lens_view_camera_width_drag.png: the same after a drag of the width handle" \
      ./build/bin/headless-host --plugins build/plugin "${lens_view[@]}" --input data/width_drag.input.json \
      --view Camera out/lens_view_camera_width_drag.png --size 1280x720 data/sample.scene.json
    # The Projector Manager on the sample installation: Projector 02 in the group "Rig",
    # Projector 01 soloed.
    step "out/projector_manager.png: the Projector Manager" \
      ./build/bin/headless-host --plugins build/plugin --set "Projector 02" 9106=Rig --set "Projector 01" 9105=1 \
      --dialog 1069967 out/projector_manager.png data/sample.scene.json
    # The same window with Projector 02's name being retyped in its rename field.
    step "out/projector_manager_rename.png: the Projector Manager renaming Projector 02" \
      ./build/bin/headless-host --plugins build/plugin --set "Projector 02" 9106=Rig --set "Projector 01" 9105=1 \
      --input data/manager_rename.input.json --dialog 1069967 out/projector_manager_rename.png data/sample.scene.json
    # The configuration dialog's painted areas (header, eyes, series and model lists, the
    # datasheet card) with a model of the sample database.
    step "out/config_areas.png: the configuration dialog's painted areas with a sample model" \
      ./build/bin/demo-pictures --plugins build/plugin config-areas out/config_areas.png
    # A Projector Builder's preview: its body with the casing material (made when a parameter
    # is set) and a bent lens.
    step "out/projector_builder.png: a Projector Builder's preview, rendered" \
      ./build/bin/headless-host --plugins build/plugin --set "Projector Builder" 3102=1 \
      --render Camera out/projector_builder.png --size 960x540 data/builder.scene.json
    # The Projector Configuration window on a database projector (brand, series and model lists,
    # datasheet card; Projector 01 is selected in the scene and takes its model's name) and
    # on a custom projector (its fields with their eyes).
    step "out/config_database.png: the Projector Configuration window on a database projector" \
      ./build/bin/headless-host --plugins build/plugin --set "Projector 01" 5000=0 --set "Projector 01" 1001=1 \
      --set "Projector 01" 1002=3 --dialog 1069549 out/config_database.png data/sample.scene.json
    step "out/config_custom.png: the Projector Configuration window on a custom projector" \
      ./build/bin/headless-host --plugins build/plugin --set "Projector 02" 5000=1 --select "Projector 02" \
      --dialog 1069549 out/config_custom.png data/sample.scene.json
    # Projector 02 as a database projector renamed "Stage left": its row adds the model and lens
    # after the name; the pointer over its LK column previews the padlock; Projector 01's name
    # selected in part by a drag in its rename field.
    step "out/projector_manager_details.png: the Projector Manager with a database projector's row" \
      ./build/bin/headless-host --plugins build/plugin --set "Projector 02" 9106=Rig --set "Projector 01" 9105=1 \
      --set "Projector 02" 5000=0 --set "Projector 02" 1002=1 --input data/manager_details.input.json \
      --dialog 1069967 out/projector_manager_details.png data/sample.scene.json
    # The installation report as PDF: the demo content on an empty document, the sample
    # installation with every frame rendered, and 42 projectors whose tables run over pages;
    # some of their pages as pictures.
    step "out/report_demo.pdf: the report's demo content" ./build/bin/report-pdf out/report_demo.pdf
    step "out/report_sample.pdf: the sample installation's report, every frame rendered" \
      ./build/bin/report-pdf --render out/report_sample.pdf data/sample.scene.json
    step "out/report_large.pdf: the report of 42 projectors" \
      ./build/bin/report-pdf --render --copies 40 out/report_large.pdf data/sample.scene.json
    step "out/report_sample_page-*.png: the sample report's pages" \
      pdftoppm -png -r 60 out/report_sample.pdf out/report_sample_page
    step "out/report_large_page-2.png, -3.png: two pages of the large report" \
      pdftoppm -png -r 60 -f 2 -l 3 out/report_large.pdf out/report_large_page
    # The report editor's block inspector for each block kind side by side.
    step "out/report_inspector.png: the report editor's block inspector of each block kind" \
      ./build/bin/demo-pictures --plugins build/plugin report-inspector out/report_inspector.png
    # The report editor on the sample installation with every frame rendered: the Edit mode with
    # the render block selected beside its inspector and the pointer on the text block above it
    # (its bar and controls at full strength), the same in a light interface, and the Pages mode.
    step "out/report_editor_edit.png: the report editor's Edit mode" \
      ./build/bin/report-editor-png --render --select 2 --hover 760,420 out/report_editor_edit.png data/sample.scene.json
    step "out/report_editor_edit_light.png: the same in a light interface" \
      ./build/bin/report-editor-png --render --select 2 --theme light out/report_editor_edit_light.png \
      data/sample.scene.json
    step "out/report_editor_pages.png: the report editor's Pages mode" \
      ./build/bin/report-editor-png --render --mode pages out/report_editor_pages.png data/sample.scene.json
    # The report's self test on its sample data: report_test.txt with its verdict, the editor's
    # view and every page of four sample reports as pictures, and their PDF files.
    step "out/report-selftest/: the report's self test (report_test.txt), its pictures and PDF files" \
      ./build/bin/headless-host -vt_report_test=out/report-selftest
    # The attribute page of Projector 01 as a database projector with a rigging frame: its Optics
    # tab with the Calculation Block and Throw Ratio Scale, and its Spec tab with the Info Sheet;
    # then the same page with Projector 02 selected too (the sheet's mixed view).
    db_projector="Aurora Lumen Nova Pro 12 – Aurora Zoom 1.20-1.50"  # the name it takes from its model
    attribute_page=(--set "Projector 01" 5000=0 --set "Projector 01" 1002=3 --set "$db_projector" 7030=1001
                    --attributes "$db_projector" --attributes-tab Optics --attributes-tab Spec)
    step "out/attributes_projector_01.png: the attribute page of a database projector" \
      ./build/bin/headless-host --plugins build/plugin "${attribute_page[@]}" \
      --attributes-png out/attributes_projector_01.png data/sample.scene.json
    step "out/attributes_projector_01_and_02.png: the same page with Projector 02 selected too" \
      ./build/bin/headless-host --plugins build/plugin "${attribute_page[@]}" --attributes "Projector 02" \
      --attributes-png out/attributes_projector_01_and_02.png data/sample.scene.json
    ((verbose)) || echo "== done; ./dev.sh demo --verbose prints each step's output"
    ;;
  bench)
    install_missing "${PACKAGES[@]}"
    configure_and_build build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    for b in build-bench/bin/bench_*; do
      echo "== $(basename "$b")"
      "$b" "$@"
    done
    ;;
  tsan)
    install_missing "${PACKAGES[@]}"
    configure_and_build build-tsan -DTALVO_SANITIZE=thread -DTALVO_BENCH=OFF
    # Mesa's software renderer draws on the calling thread: its own worker threads synchronise
    # in ways ThreadSanitizer cannot see, as Mesa is not built with it.
    LP_NUM_THREADS=0 TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
      run_ctest build-tsan "$@"
    ;;
  asan)
    install_missing "${PACKAGES[@]}"
    configure_and_build build-asan -DTALVO_SANITIZE=address,undefined -DTALVO_BENCH=OFF
    ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
      UBSAN_OPTIONS="print_stacktrace=1" run_ctest build-asan "$@"
    ;;
  fuzz)
    install_missing "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    runs=${1:-1000000}
    CC=clang-16 CXX=clang++-16 configure_and_build build-fuzz -DTALVO_FUZZ=ON -DTALVO_BENCH=OFF -DBUILD_TESTING=OFF \
      -DTALVO_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo
    # Targets that read files write each input to a scratch file: in memory where the machine
    # has a memory file system (a disk's file system writes a rewritten file out at once).
    if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
    for f in build-fuzz/bin/*_fuzz; do
      name=$(basename "$f")
      corpus=build-fuzz/corpus/$name
      mkdir -p "$corpus"
      seeds=tests/fuzz/$name
      mkdir -p build-fuzz/artifacts
      echo "== $name: $runs runs"
      "$f" -runs="$runs" -max_len=65536 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name-" "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 | tail -n 12
    done
    ;;
  *)
    echo "usage: $0 test | demo [--verbose] | bench | tsan | asan | fuzz [runs]" >&2
    exit 2
    ;;
esac

#!/usr/bin/env python3
"""Draws and renders the sample installation's views as the demo does and checks numbers read
from the pictures: an even screen fill where Projector 01's screen lies on the screen wall, a
top view framed on the installation, and Projector 01's test card rendered through its slide
without a dark band or lines broken into dots.

    check_view_pictures.py HEADLESS_HOST PLUGIN_DIR SCENE OUT_DIR [RENDER_SCENE]

With RENDER_SCENE (data/render.scene.json), also the renderer's own scene: its beam, the
cube's shadow and the screen and floor around them.
"""
import json
import os
import statistics
import struct
import subprocess
import sys
import zlib

DISPLAYED = ["--set", "Projector 01", "4006=1", "--set", "Projector 01", "4008=1",
             "--set", "Projector 02", "4006=1", "--set", "Projector 02", "4008=1"]
BACKGROUND = (76, 76, 82)  # the viewport's own grey
BY_LIGHT = ["--pref", "1070099", "1050=0"]  # camera mapping off: every projector by its light


def read_png(path):
    """The picture as (width, height, rows of (r, g, b) tuples); 8-bit RGB or RGBA only."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path + ": not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def run_host(host, plugins, args):
    run = subprocess.run([host, "--plugins", plugins] + args, capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    return run.stdout


def scene_object(scene, name):
    def walk(objects):
        for o in objects:
            if o["name"] == name:
                return o
            found = walk(o.get("children", []))
            if found:
                return found
        return None
    return walk(json.load(open(scene))["objects"])


def camera_to_screen(camera, width, height):
    """World point to pixel through a scene camera, as the view and the render draw it."""
    m, parameters = camera["matrix"], camera["parameters"]
    off, v1, v2, v3 = m[0:3], m[3:6], m[6:9], m[9:12]
    k = parameters["500"]["float"] / parameters["1006"]["float"] * width
    film_x = parameters.get("1118", {"float": 0})["float"]
    film_y = parameters.get("1119", {"float": 0})["float"]

    def project(p):
        d = [p[i] - off[i] for i in range(3)]
        c = [sum(d[i] * v[i] for i in range(3)) for v in (v1, v2, v3)]
        return ((width - 1) / 2 - film_x * width + c[0] * k / c[2],
                (height - 1) / 2 + film_y * height - c[1] * k / c[2])
    return project


LENS_VIEW = ["--set", "Projector 01", "4005=1", "--set", "Projector 01", "5000=0", "--set", "Projector 01", "1002=1"]


def check_screen_fill(host, plugins, scene, out, extra=(), name="sample_view_camera.png"):
    """Projector 01's screen (400 x 225 at its throw distance of 600, on the screen wall) shows
    its translucent fill evenly: no stripes of the wall's own shade through it. Its card, which
    its light throws, is not drawn, and the view names that light."""
    path = os.path.join(out, name)
    printed = run_host(host, plugins, DISPLAYED + list(extra) + ["--view", "Camera", path, "--size", "1280x720", scene])
    width, height, rows = read_png(path)
    project = camera_to_screen(scene_object(scene, "Camera"), width, height)
    # The right half of the screen, clear of the handles over its middle and of the occluder.
    values = []
    for i in range(11):
        for j in range(11):
            x, y = project((60 + 12 * i, 160 + 18 * j, 0))
            values.append(sum(rows[int(y)][int(x)]) / 3)
    # A few samples may meet the thin lines of a beam drawn over it; stripes meet many.
    median = statistics.median(values)
    off = sum(1 for v in values if abs(v - median) > 6)
    print(f"screen fill ({name}): {len(values)} samples, median brightness {median:.0f}, {off} off it")
    problems = []
    # Projector 01 keeps its light, which the view does not draw: the view says so (naming the
    # projector as it is named then: a database projector takes its model's name).
    lights = [l for l in printed.splitlines() if l.startswith("  lights not drawn")]
    if not lights or '"ProjectionLight" of "' not in lights[0]:
        problems.append("the view does not say that it leaves out Projector 01's light")
    if off > 0.05 * len(values):
        problems.append(f"the screen fill is uneven ({off} of {len(values)} samples off its brightness): "
                        "the wall shows through in stripes")
    return problems


def check_top_view(host, plugins, scene, out):
    """The top view framed on the projectors and the screen: the floor fills the picture and
    the projectors' bodies are larger than the handles' icons."""
    path = os.path.join(out, "sample_view_top.png")
    frame = ["--frame", "Projector 01", "--frame", "Projector 02", "--frame", "Screen"]
    run_host(host, plugins, DISPLAYED + frame + ["--view", "top", path, "--size", "1280x720", scene])
    width, height, rows = read_png(path)
    background = sum(1 for row in rows for px in row if px == BACKGROUND)
    # The bodies are the lightest flat grey of the picture, the floor the middle grey.
    floor = statistics.mode(px for row in rows for px in row)
    bright = sum(1 for row in rows[:480] for px in row[300:] if min(px) > floor[0] + 30 and max(px) - min(px) < 8)
    print(f"top view: background {background / (width * height):.0%} of the picture, floor grey {floor}, "
          f"{bright} pixels of projector body")
    problems = []
    if background > 0.25 * width * height:
        problems.append(f"the floor covers only {1 - background / (width * height):.0%} of the top view")
    if bright < 2 * 2 * 28 * 28:
        problems.append(f"the projectors' bodies cover {bright} pixels, less than their two handles' icons each")
    return problems


def check_rendered_card(host, plugins, scene, out):
    """Projector 01's card, rendered through its slide onto the screen wall: its grey ground
    even across the middle (the slide filters each shadow ray once) and its thin lines drawn
    whole (the slide sampled over what a pixel covers, not at one point)."""
    path = os.path.join(out, "sample_camera.png")
    run_host(host, plugins, BY_LIGHT + ["--render", "Camera", path, "--size", "1280x720", scene])
    width, height, rows = read_png(path)
    project = camera_to_screen(scene_object(scene, "Camera"), width, height)
    grey = lambda x, y: sum(rows[int(y)][int(x)]) / 3
    # A row across the card's lower half, through its middle, clear of the occluder.
    row = [grey(*project((x, 170, 0))) for x in range(-60, 151, 2)]
    ground = statistics.median(row)
    dark = sum(1 for v in row if v < 0.7 * ground)
    # Isolated bright pixels: brighter than the neighbours on both sides in both directions.
    left, top = project((-180, 340, 0))
    right, bottom = project((180, 160, 0))
    dots = 0
    for y in range(int(top), int(bottom)):
        for x in range(int(left), int(right)):
            v = grey(x, y)
            if all(v > grey(x + dx, y + dy) + 40 for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1))):
                dots += 1
    print(f"rendered card: ground {ground:.0f}, {dark} of {len(row)} samples across it darker, {dots} isolated dots")
    problems = []
    if dark:
        problems.append(f"a dark band crosses Projector 01's card ({dark} samples below 70 % of its ground)")
    if dots > 20:
        problems.append(f"Projector 01's card lines break into {dots} dots")
    return problems


def check_rendered_shadow(host, plugins, scene, out):
    """Rendered by their lights, Projector 02's card lands on the screen and the screen shadows
    the floor behind it; camera-mapped (the default), the render says that its card is a
    camera projection, which nothing shadows."""
    path = os.path.join(out, "sample_camera.png")  # rendered by check_rendered_card
    width, height, rows = read_png(path)
    project = camera_to_screen(scene_object(scene, "Camera"), width, height)
    grey = lambda p: sum(rows[int(project(p)[1])][int(project(p)[0])]) / 3
    on_screen = statistics.median(grey((x, y, 0)) for x in range(300, 561, 20) for y in range(150, 341, 20))
    behind = max(grey((x, 0, z)) for x in range(250, 551, 25) for z in range(60, 341, 20))
    print(f"rendered shadow: Projector 02's card on the screen {on_screen:.0f}, the floor behind the screen "
          f"at most {behind:.0f}")
    problems = []
    if on_screen < 60:
        problems.append(f"Projector 02's card is missing from the screen (brightness {on_screen:.0f})")
    if behind > 30:
        problems.append(f"the floor behind the screen is lit ({behind:.0f}): the screen casts no shadow")
    mapped = run_host(host, plugins, ["--render", "Camera", os.path.join(out, "sample_camera_mapped.png"),
                                      "--size", "320x180", scene])
    line = '  camera projection of "Projector 02" onto Floor, Screen: a picture on all its camera sees, ' \
           "shadowed by nothing"
    if line not in mapped.splitlines():
        problems.append("the camera-mapped render does not say that Projector 02's card is a camera projection")
    return problems


def check_render_scene(host, plugins, scene, out):
    """The renderer's own scene: a spot light shaped like a 16:9 beam throws the shadow of a
    cube onto a screen, and a dim fill light shows the screen and the floor around the beam."""
    path = os.path.join(out, "render_camera.png")
    run_host(host, plugins, ["--render", "Camera", path, "--size", "1280x720", scene])
    width, height, rows = read_png(path)
    project = camera_to_screen(scene_object(scene, "Camera"), width, height)
    grey = lambda p: sum(rows[int(project(p)[1])][int(project(p)[0])]) / 3
    beam, shadow = grey((-80, 200, 500)), grey((60, 220, 500))
    screen, floor = grey((-250, 330, 500)), grey((-150, 0, 480))
    print(f"render scene: beam {beam:.0f}, the cube's shadow {shadow:.0f}, the screen beside the beam {screen:.0f}, "
          f"the floor {floor:.0f}")
    problems = []
    if not beam > 150 > 3 * shadow:
        problems.append(f"no shadow of the cube in the beam (beam {beam:.0f}, shadow {shadow:.0f})")
    if not (10 < screen < beam / 3 and 10 < floor < beam / 3):
        problems.append(f"the screen and the floor do not show beside the beam ({screen:.0f}, {floor:.0f})")
    return problems


def main():
    host, plugins, scene, out = sys.argv[1:5]
    render_scene = sys.argv[5] if len(sys.argv) > 5 else None
    os.makedirs(out, exist_ok=True)
    problems = (check_screen_fill(host, plugins, scene, out) +
                check_screen_fill(host, plugins, scene, out, LENS_VIEW, "lens_view_camera.png") +
                check_top_view(host, plugins, scene, out) +
                check_rendered_card(host, plugins, scene, out) + check_rendered_shadow(host, plugins, scene, out))
    if render_scene:
        problems += check_render_scene(host, plugins, render_scene, out)
    for p in problems:
        print(p)
    print(f"{len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

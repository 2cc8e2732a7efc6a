#!/usr/bin/env python3
"""Writes a scene of N projectors placed and aimed at random, as a large show has them.

usage: make_projector_show_scene.py N OUT.scene.json [--seed S] [--sondes K] [--screen-quads Q]

Unlike the grid scene, no layout flatters it: projectors stand at seeded random places
in front of one screen and aim at random points of its middle third, so their projections
overlap many times; one in ten stands near the camera and aims at the floor just before it,
so its card is large in the camera's picture. Every fourth is a rig (a stack of two under a
null), every eighth a 2 x 2 stack; half are database models of the sample database (models
1-12, with lenses the state picks for their ratio), the rest custom. K Sondes stand on the
screen (default 2); --screen-quads splits the screen into about Q quads (a dense receiver;
default 1). A floor, a fill light and a camera ("Camera") that sees the screen and the near
floor complete the scene. The same N, seed and options give the same bytes.
"""
import argparse
import json
import math
import random

SCREEN_W, SCREEN_H = 4000.0, 1000.0


def look_at(position, target):
    """Matrix list (offset, then the X, Y and Z axes) of an object at position whose +Z looks at target."""
    d = [t - p for t, p in zip(target, position)]
    n = math.sqrt(sum(c * c for c in d))
    z = [c / n for c in d]
    up = [0.0, 1.0, 0.0]
    x = [up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]]
    nx = math.sqrt(sum(c * c for c in x))
    x = [c / nx for c in x]
    y = [z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]]
    return [round(c, 9) for c in position + x + y + z]


def projector(name, guid, matrix, parameters):
    return {"type": 1067157, "name": name, "guid": guid, "matrix": matrix, "parameters": parameters}


def projector_parameters(rng, i, distance):
    if i % 2:
        # A database model: its lens list decides the lens for the ratio asked.
        params = {"5000": {"int32": 0}, "1002": {"int32": 1 + rng.randrange(12)},
                  "2003": {"float": round(distance, 3)}, "2008": {"float": round(rng.uniform(0.8, 2.5), 3)}}
    else:
        params = {"2003": {"float": round(distance, 3)}, "2008": {"float": round(rng.uniform(0.6, 2.2), 3)}}
    params["9021"] = {"int32": 1}
    if i % 8 == 7:
        params.update({"7007": {"int32": 1}, "7009": {"int32": 2}, "7001": {"int32": 2}, "7035": {"int32": 0}})
    elif i % 4 == 3:
        params.update({"7007": {"int32": 1}, "7009": {"int32": 2}, "7001": {"int32": 1}, "7035": {"int32": 0}})
    return params


def screen(quads):
    nx = max(1, round(math.sqrt(quads * SCREEN_W / SCREEN_H)))
    ny = max(1, round(quads / nx))
    points = [[-SCREEN_W / 2 + SCREEN_W * x / nx, SCREEN_H * y / ny, 0.0] for y in range(ny + 1) for x in range(nx + 1)]
    polygons = [[y * (nx + 1) + x, y * (nx + 1) + x + 1, (y + 1) * (nx + 1) + x + 1, (y + 1) * (nx + 1) + x]
                for y in range(ny) for x in range(nx)]
    return {"type": 5100, "name": "Screen", "guid": "7e00000000000001", "matrix": [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],
            "points": points, "polygons": polygons,
            "tags": [{"type": 5616, "name": "Screen Texture", "guid": "7e00000000000002",
                      "parameters": {"1010": {"link": "7e00000000000003"}, "1004": {"int32": 6}}}]}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("n", type=int)
    ap.add_argument("out")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--sondes", type=int, default=2)
    ap.add_argument("--screen-quads", type=int, default=1)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    camera_pos = [0.0, 450.0, -3600.0]
    objects = []
    for i in range(args.n):
        if i % 10 == 9:
            # Near the camera, lighting the floor in front of it.
            pos = [rng.uniform(-600, 600), rng.uniform(250, 450), rng.uniform(-3300, -2800)]
            target = [rng.uniform(-400, 400), 0.0, rng.uniform(-2700, -2200)]
        else:
            pos = [rng.uniform(-2000, 2000), rng.uniform(100, 900), rng.uniform(-2500, -400)]
            target = [rng.uniform(-SCREEN_W / 6, SCREEN_W / 6), rng.uniform(300, 700), 0.0]
        distance = math.dist(pos, target)
        name = f"Projector {i + 1:04d}"
        params = projector_parameters(rng, i, distance)
        matrix = look_at(pos, target)
        if i % 4 == 3:
            objects.append({"type": 5140, "name": f"Rig {i + 1:04d}", "guid": f"7d{i:014x}", "matrix": matrix,
                            "children": [projector(name, f"7f{i:014x}", [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1], params)]})
        else:
            objects.append(projector(name, f"7f{i:014x}", matrix, params))
    for k in range(args.sondes):
        x = -SCREEN_W / 6 + SCREEN_W / 3 * (k + 0.5) / max(args.sondes, 1)
        objects.append({"type": 1069767, "name": f"Sonde {k + 1}", "guid": f"7c{k:014x}",
                        "matrix": [x, 500, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1], "parameters": {"2002": {"int32": 1}}})
    objects += [
        screen(args.screen_quads),
        {"type": 5100, "name": "Floor", "guid": "7e00000000000004", "matrix": [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],
         "points": [[-SCREEN_W, 0, -4000], [-SCREEN_W, 0, 200], [SCREEN_W, 0, 200], [SCREEN_W, 0, -4000]],
         "polygons": [[0, 1, 2, 3]]},
        {"type": 5102, "name": "Fill", "guid": "7e00000000000005",
         "matrix": [-600, 900, -1400, 1, 0, 0, 0, 1, 0, 0, 0, 1], "parameters": {"90001": {"float": 0.12}}},
        # Sees the screen's middle and the floor before it (36 mm lens on 36 mm film).
        {"type": 5103, "name": "Camera", "guid": "7e00000000000006", "matrix": look_at(camera_pos, [0.0, 350.0, 0.0]),
         "parameters": {"500": {"float": 36.0}, "1006": {"float": 36.0}}},
    ]
    scene = {"format": "cinema.scene", "version": 1, "name": f"{args.n} projectors at random (seed {args.seed})",
             "objects": objects,
             "materials": [{"type": 5703, "name": "Screen White", "guid": "7e00000000000003",
                            "parameters": {"2100": {"vector": [0.9, 0.9, 0.9]}, "7000": {"int32": 1}}}]}
    with open(args.out, "w") as f:
        json.dump(scene, f, indent=1)


if __name__ == "__main__":
    main()

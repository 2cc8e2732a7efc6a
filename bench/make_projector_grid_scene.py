#!/usr/bin/env python3
"""Writes a scene file of N copies of the sample projectors on a grid facing one screen.

usage: make_projector_grid_scene.py N OUT.scene.json

Projectors stand in rows 400 cm apart, 600 cm in front of a screen as wide as the grid; every
fourth is a 2 x 1 rig (a stacked projector under a null, as "Projector 02" of
data/sample.scene.json). A floor, the sample's fill light and a camera ("Camera") that sees the
whole grid complete the scene.
"""
import json
import math
import sys


def projector(name, guid, matrix, parameters):
    return {"type": 1067157, "name": name, "guid": guid, "matrix": matrix, "parameters": parameters}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    n = int(sys.argv[1])
    columns = max(1, math.ceil(math.sqrt(n * 16 / 9)))
    rows = max(1, math.ceil(n / columns))
    step_x, step_y = 450.0, 280.0
    objects = []
    for i in range(n):
        c, r = i % columns, i // columns
        x, y = (c - (columns - 1) / 2) * step_x, 250 + r * step_y
        name = f"Projector {i + 1:04d}"
        if i % 4 == 3:
            objects.append({
                "type": 5140, "name": f"Rig {i + 1:04d}", "guid": f"7b{i:014x}",
                "matrix": [x, y, -600, 1, 0, 0, 0, 1, 0, 0, 0, 1],
                "children": [projector(name, f"7a{i:014x}", [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],
                                       {"2002": {"float": 352}, "7007": {"int32": 1}, "7035": {"int32": 0},
                                        "9103": {"vector": [0.2, 0.5, 0.9]}, "9021": {"int32": 1}})]})
        else:
            objects.append(projector(name, f"7a{i:014x}", [x, y, -600, 1, 0, 0, 0, 1, 0, 0, 0, 1],
                                     {"2002": {"float": 400.0}, "2003": {"float": 600.0}, "2008": {"float": 1.5},
                                      "9021": {"int32": 1}}))
    half_w = columns * step_x / 2 + 300
    top = 250 + rows * step_y + 200
    objects += [
        {"type": 5100, "name": "Screen", "guid": "7c00000000000001", "matrix": [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],
         "points": [[-half_w, 0, 0], [half_w, 0, 0], [half_w, top, 0], [-half_w, top, 0]],
         "polygons": [[0, 1, 2, 3]],
         "tags": [{"type": 5616, "name": "Screen Texture", "guid": "7c00000000000002",
                   "parameters": {"1010": {"link": "7c00000000000003"}, "1004": {"int32": 6}}}]},
        {"type": 5100, "name": "Floor", "guid": "7c00000000000004", "matrix": [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],
         "points": [[-half_w, 0, -1800], [-half_w, 0, 400], [half_w, 0, 400], [half_w, 0, -1800]],
         "polygons": [[0, 1, 2, 3]]},
        {"type": 5102, "name": "Fill", "guid": "7c00000000000005",
         "matrix": [-600, 900, -1400, 1, 0, 0, 0, 1, 0, 0, 0, 1], "parameters": {"90001": {"float": 0.12}}},
        # Straight at the screen from behind the projectors, the whole grid in its picture
        # (30 mm lens on 36 mm film: half the width over 0.6 back).
        {"type": 5103, "name": "Camera", "guid": "7c00000000000006",
         "matrix": [0, top / 2, -600 - 1.1 * half_w / 0.6, 1, 0, 0, 0, 1, 0, 0, 0, 1],
         "parameters": {"500": {"float": 30.0}, "1006": {"float": 36.0}}},
    ]
    scene = {"format": "cinema.scene", "version": 1, "name": f"{n} projectors", "objects": objects,
             "materials": [{"type": 5703, "name": "Screen White", "guid": "7c00000000000003",
                            "parameters": {"2100": {"vector": [0.9, 0.9, 0.9]}, "7000": {"int32": 1}}}]}
    with open(sys.argv[2], "w") as f:
        json.dump(scene, f, indent=1)


if __name__ == "__main__":
    main()

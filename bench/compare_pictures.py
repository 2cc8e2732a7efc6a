#!/usr/bin/env python3
"""Compares two PNG pictures pixel by pixel (8-bit grey, RGB or RGBA, not interlaced).

usage: compare_pictures.py A.png B.png [A2.png B2.png ...]

Prints for each pair the pixels that differ, the largest channel difference and where the
first difference lies; exits with 1 when a pair differs in size or in any pixel.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        sys.exit(f"{path}: only 8-bit grey, RGB or RGBA pictures without interlacing")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 255
        elif kind == 2:
            row = bytearray((a + b) & 255 for a, b in zip(row, previous))
        elif kind == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = row[i - channels] if i >= channels else 0
                b, c = previous[i], previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(row)
        previous = row
    return width, height, channels, rows


def compare(a_path, b_path):
    wa, ha, ca, a = read_png(a_path)
    wb, hb, cb, b = read_png(b_path)
    if (wa, ha, ca) != (wb, hb, cb):
        print(f"{a_path} {b_path}: {wa}x{ha}x{ca} against {wb}x{hb}x{cb}")
        return False
    differing, largest, first = 0, 0, None
    for y in range(ha):
        if a[y] == b[y]:
            continue
        for x in range(wa):
            pa, pb = a[y][x * ca:(x + 1) * ca], b[y][x * ca:(x + 1) * ca]
            if pa != pb:
                differing += 1
                largest = max(largest, max(abs(p - q) for p, q in zip(pa, pb)))
                first = first or (x, y)
    where = f", first at {first}" if first else ""
    print(f"{a_path} {b_path}: {wa}x{ha}, {differing} pixels differ, largest difference {largest}/255{where}")
    return differing == 0


def main():
    if len(sys.argv) < 3 or len(sys.argv) % 2 == 0:
        sys.exit(__doc__)
    same = True
    for i in range(1, len(sys.argv), 2):
        same = compare(sys.argv[i], sys.argv[i + 1]) and same
    sys.exit(0 if same else 1)


if __name__ == "__main__":
    main()

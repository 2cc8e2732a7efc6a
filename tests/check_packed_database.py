#!/usr/bin/env python3
"""Checks the packed sample database that the build wrote, independently of
the library: the container unpacks with Python's zlib into a SQLite image of
the announced size, and the manifest beside it matches the file."""

import hashlib
import pathlib
import struct
import sys
import zlib


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def main():
    if len(sys.argv) != 2:
        fail("usage: check_packed_database.py PATH/projectors.db.enc")
    container = pathlib.Path(sys.argv[1])
    data = container.read_bytes()

    if len(data) < 16 or data[:4] != b"TLVZ":
        fail("no TLVZ header")
    if data[4] != 1:
        fail(f"container version {data[4]}")
    (inflated_size,) = struct.unpack("<Q", data[8:16])
    image = zlib.decompress(data[16:])
    if len(image) != inflated_size:
        fail(f"header announces {inflated_size} bytes, inflated {len(image)}")
    if not image.startswith(b"SQLite format 3\x00"):
        fail("the image is not a SQLite database")
    (user_version,) = struct.unpack(">I", image[60:64])
    if user_version // 1000 != 1:
        fail(f"user_version {user_version} is not a schema of major version 1")

    manifest = {}
    for line in (container.parent / "projectors.manifest").read_text().splitlines():
        key, sep, value = line.partition("=")
        if sep:
            manifest[key.strip()] = value.strip()
    for key in ("version", "sha256", "size_bytes", "encrypted", "schema"):
        if key not in manifest:
            fail(f"manifest lacks {key}")
    if int(manifest["size_bytes"]) != len(data):
        fail(f"manifest size_bytes {manifest['size_bytes']} but the file has {len(data)} bytes")
    if manifest["sha256"] != hashlib.sha256(data).hexdigest():
        fail("manifest sha256 does not match the file")
    if manifest["encrypted"] != "0":
        fail(f"manifest encrypted={manifest['encrypted']}")

    print(f"ok: {len(data)} bytes -> {inflated_size} bytes, user_version {user_version}, "
          f"version {manifest['version']}")


if __name__ == "__main__":
    main()

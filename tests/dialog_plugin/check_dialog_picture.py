"""Runs headless-host --dialog on the test module and checks what it printed and wrote."""
import struct
import subprocess
import sys

program, plugins, scene, timeline, out = sys.argv[1:6]
run = subprocess.run([program, "--plugins", plugins, "--dialog", "1000001", out, "--input", timeline, scene],
                     capture_output=True, text=True, timeout=60)
print(run.stdout)
print(run.stderr, file=sys.stderr)
assert run.returncode == 0, run.returncode
lines = run.stdout.splitlines()
assert "[dialog test] clicks 2" in "\n".join(lines), "the two clicks in the user area did not arrive"
summary = [l for l in lines if l.startswith('Dialog 1000001 "Dialog Test": ')]
assert summary and summary[0].endswith(", 6 input events"), summary
with open(out, "rb") as f:
    head = f.read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
width, height = struct.unpack(">II", head[16:24])
assert width == 300 and height > 64, (width, height)
assert f"({width}x{height})" in summary[0]

# --size sizes the window: the picture is that large.
sized = subprocess.run([program, "--plugins", plugins, "--dialog", "1000001", out, "--size", "520x400", scene],
                       capture_output=True, text=True, timeout=60)
print(sized.stderr, file=sys.stderr)
assert sized.returncode == 0, sized.returncode
with open(out, "rb") as f:
    head = f.read(24)
assert struct.unpack(">II", head[16:24]) == (520, 400), struct.unpack(">II", head[16:24])
assert "(520x400)" in sized.stdout, sized.stdout

# A command that opens no dialog, or none at all, is an error. (The error output is passed on:
# a sanitizer's report in it fails the test too.)
bad = subprocess.run([program, "--plugins", plugins, "--dialog", "424242", out, scene], capture_output=True, text=True)
print(bad.stderr, file=sys.stderr)
assert bad.returncode != 0 and "no command 424242" in bad.stderr, bad.stderr
bad = subprocess.run([program, "--plugins", plugins, "--dialog", "x1", out, scene], capture_output=True, text=True)
print(bad.stderr, file=sys.stderr)
assert bad.returncode != 0 and "command id" in bad.stderr, bad.stderr

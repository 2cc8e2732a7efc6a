"""The attribute manager's text view of the headless host: golden pages of the sample scene's
projectors, and edits from the command line that are refused with a message naming the id."""
import pathlib
import re
import subprocess
import sys

host, plugins, scene, golden_dir = sys.argv[1:5]
update = len(sys.argv) > 5 and sys.argv[5] == "update"


CONSOLE_LINE = re.compile(r"  \[[A-Za-z0-9_]+\.cpp:[0-9]+\]$")


def run(*args):
    r = subprocess.run([host, "--plugins", plugins, *args, scene], capture_output=True, text=True, timeout=120)
    # Console lines (they end in their source file and line) come from threads of their own,
    # such as the start-up database check, and may fall anywhere: they are not the page.
    out = "".join(line for line in r.stdout.splitlines(keepends=True) if not CONSOLE_LINE.search(line))
    start = out.find("Attributes of ")
    return r.returncode, out[start:] if start >= 0 else "", r.stderr


def golden(name, text):
    path = pathlib.Path(golden_dir) / name
    if update:
        path.write_text(text)
        return
    want = path.read_text()
    if text != want:
        sys.exit(f"{name}: the page differs from the golden file\n{text}")


failures = []

code, custom_pages, err = run("--attributes", "Projector 01", "--attributes", "Projector 02")
if code != 0:
    failures.append(f"sample pages: exit {code}: {err}")
golden("attributes_sample.golden", custom_pages)

database = ["--set", "Projector 02", "5000=0", "--set", "Projector 02", "1002=3"]
# A database model names the projector after its model and lens.
renamed = "Aurora Lumen Nova Pro 12 \u2013 Aurora Zoom 1.20-1.50"
code, database_page, err = run(*database, "--attributes", renamed)
if code != 0:
    failures.append(f"database page: exit {code}: {err}")
golden("attributes_database.golden", database_page)

# Each bad edit is refused with the id in its message, and the page stays as it was.
_, plain_page, _ = run("--attributes", "Projector 01")
bad = [
    ("424242=1", "424242"),           # unknown id
    ("2002=wide", "2002"),            # a number expected
    ("2002=inf", "2002"),             # not finite
    ("2002=nan", "2002"),
    ("7007=maybe", "7007"),           # a switch
    ("2001=9", "2001"),               # not a choice of the cycle
    ("7001=2.5", "7001"),             # a whole number expected
    ("2015=1", "2015"),               # a gadget
    ("x=1", "x=1"),                   # no numeric id
]
for assignment, named in bad:
    code, page, err = run("--set", "Projector 01", assignment, "--attributes", "Projector 01")
    if code == 0:
        failures.append(f"{assignment}: accepted")
    if named not in err or "--set Projector 01" not in err:
        failures.append(f"{assignment}: the message does not name {named}: {err!r}")
    if page != plain_page:
        failures.append(f"{assignment}: the object changed")

code, page, err = run("--set", "Projector 01", "2001=Screen width", "--attributes", "Projector 01")
if code != 0 or "Optics mode: Screen width" not in page:
    failures.append(f"a cycle by its label: exit {code}: {err}")

if failures:
    sys.exit("\n".join(failures))

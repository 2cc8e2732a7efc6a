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
    # Passed on, so that a sanitizer's report in it fails the test also where a refusal's exit
    # status is expected.
    sys.stderr.write(r.stderr)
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
    if failures:
        sys.exit("\n".join(failures))
    if text != want:
        sys.exit(f"{name}: the page differs from the golden file\n{text}")


failures = []


def page_number(page, label, unit):
    """The first "label [id]: number unit" line of the page (the parameter, before its text),
    disabled or not."""
    m = re.search(rf"^ +{re.escape(label)} \[[0-9]+\]: ([-0-9.e+]+){re.escape(unit)}( \(disabled\))?$", page, re.M)
    return float(m.group(1)) if m else None


def check_optics(name, page, lumens, columns, rows, distance, ratio):
    """The page's optics against the hand figures: the width is the throw distance over the
    ratio, the pixel the width over the columns, the illuminance the lumens over the image."""
    width = distance / ratio
    height = width * rows / columns
    want = {
        ("Image width", " cm"): width,
        ("Throw distance", " cm"): distance,
        ("Throw ratio", ""): ratio,
        ("Pixel size", " mm"): width * 10 / columns,
        ("Illuminance", " lux"): lumens / (width / 100 * height / 100),
        ("Image height", " cm"): height,
    }
    for (label, unit), value in want.items():
        got = page_number(page, label, unit)
        # The page shows six significant digits.
        if got is None or abs(got - value) > 5e-6 * abs(value):
            failures.append(f"{name}: {label} {got} instead of {value:.6g}")
    texts = {"Pixel size": f'"{width * 10 / columns:.2f} mm"', "Illuminance": f'"{lumens / (width * height / 1e4):.0f} lux"'}
    for label, text in texts.items():
        if not re.search(rf"^    {re.escape(label)} \[[0-9]+\]: {re.escape(text)}$", page, re.M):
            failures.append(f"{name}: no {label} text {text}")
    if f"{lumens:.0f} lm on screen" not in page:
        failures.append(f"{name}: the light output is not {lumens:.0f} lm")


def pages_of(text):
    return {m.group(1): m.group(0) for m in re.finditer(r'^Attributes of "([^"]*)":\n(?:(?!Attributes of ).*\n?)*', text, re.M)}


code, custom_pages, err = run("--attributes", "Projector 01", "--attributes", "Projector 02")
if code != 0:
    failures.append(f"sample pages: exit {code}: {err}")
sample = pages_of(custom_pages)
# Projector 01: 400 cm at 600 cm, ratio 1.5, 5,000 lm on 1920 x 1080: 4 m x 2.25 m gives
# 555.6 lux, 4000 mm / 1920 = 2.08 mm. Projector 02: 281.6 cm at a new custom projector's ratio
# 0.8 (the ratio mode keeps the distance), stacked two high: 281.6 / 0.8 = 352 cm wide,
# 2 x 5,000 lm over 3.52 m x 1.98 m = 1,434.8 lux, 3520 mm / 1920 = 1.83 mm.
check_optics("Projector 01", sample.get("Projector 01", ""), 5000, 1920, 1080, 600, 1.5)
check_optics("Projector 02", sample.get("Projector 02", ""), 10000, 1920, 1080, 281.6, 0.8)
golden("attributes_sample.golden", custom_pages)

# Modes 3 and 4 keep the request in 2004 or 2005; the texts 2104 and 2105 show the image.
# Projector 01 stays 400 cm wide at 600 cm (a 1 mm pixel or 2000 lux would need a ratio above
# its 1.5): 4000 mm / 1920 = 2.08 mm and 5,000 lm / (4 m x 2.25 m) = 555.6 lux.
for request, stored in (("2004=1", "Pixel size [2004]: 1 mm"), ("2005=2000", "Illuminance [2005]: 2000 lux")):
    mode = "2001=3" if request.startswith("2004") else "2001=4"
    code, page, err = run("--set", "Projector 01", mode, "--set", "Projector 01", request, "--attributes", "Projector 01")
    if code != 0:
        failures.append(f"{mode} {request}: exit {code}: {err}")
    for line in (stored, 'Pixel size [2104]: "2.08 mm"', 'Illuminance [2105]: "556 lux"',
                 "Image width [2002]: 400 cm (disabled)"):
        if not re.search(rf"^    {re.escape(line)}$", page, re.M):
            failures.append(f"{mode} {request}: no line {line!r}")

database = ["--set", "Projector 02", "5000=0", "--set", "Projector 02", "1002=3"]
# A database model names the projector after its model and lens.
renamed = "Aurora Lumen Nova Pro 12 \u2013 Aurora Zoom 1.20-1.50"
code, database_page, err = run(*database, "--attributes", renamed)
if code != 0:
    failures.append(f"database page: exit {code}: {err}")
# Nova Pro 12 (12,000 lm, 3840 x 2160) stacked two high with the lens Aurora Zoom 1.20-1.50,
# which holds the ratio 0.8 to 1.2: 281.6 / 1.2 = 234.67 cm wide, 132 cm high, 24,000 lm over
# 3.0976 m2 = 7,747.9 lux, 2346.7 mm / 3840 = 0.61 mm.
check_optics("database", database_page, 24000, 3840, 2160, 281.6, 1.2)
golden("attributes_database.golden", database_page)

# Each bad edit is refused with the id in its message, status 1, and nothing runs after it:
# the page is not printed.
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
    if code != 1:
        failures.append(f"{assignment}: status {code}")
    if named not in err or "--set Projector 01" not in err:
        failures.append(f"{assignment}: the message does not name {named}: {err!r}")
    if page:
        failures.append(f"{assignment}: the page was printed after the refusal")

code, page, err = run("--set", "Projector 01", "2001=Screen width", "--attributes", "Projector 01")
if code != 0 or "Optics mode [2001]: Screen width" not in page:
    failures.append(f"a cycle by its label: exit {code}: {err}")

# A refused choice lists the choices on offer, each by its key and label.
code, page, err = run("--set", "Projector 01", "2001=Zoom", "--attributes", "Projector 01")
choices = '1 "Screen width", 2 "Throw ratio", 3 "Pixel size", 4 "Illuminance"'
if code == 0 or f'parameter 2001 takes one of its choices (key or label), not "Zoom"; its choices: {choices}' not in err:
    failures.append(f"a refused choice does not list the choices: {err!r}")


def line_of(page, label, id_):
    m = re.search(rf"^ +{re.escape(label)} \[{id_}\]: (.*)$", page, re.M)
    return m.group(1) if m else None


# Typed numbers keep the description's ranges, as the attribute manager keeps them (the mask
# 0x1ffff0 shows the custom fields): the resolution width's minimum is 1 px, the light
# output's 0 lm. With 0 lm the output is not published, and no illuminance stands beside it.
show = ["--set", "Projector 01", "5011=2097136"]
code, page, err = run(*show, "--set", "Projector 01", "5001=0", "--set", "Projector 01", "5003=-100",
                      "--attributes", "Projector 01")
if code != 0:
    failures.append(f"ranges: exit {code}: {err}")
for label, id_, want in [("Resolution width", 5001, "1"), ("Light output", 5003, "0 lm"),
                         # 400 cm = 4000 mm over the one column
                         ("Pixel size", 2004, "4000 mm (disabled)"),
                         ("Illuminance", 2005, "0 lux (disabled)"), ("Illuminance", 2105, '"-"'),
                         ("Stack light output", 7011, '"This model\'s output is not published."')]:
    if line_of(page, label, id_) != want:
        failures.append(f"ranges: {label} [{id_}] reads {line_of(page, label, id_)!r}, not {want!r}")

# A throw-ratio window typed upside down is put in order, keeping both figures; the ratio 1.5
# of Projector 01 stays inside it, or is pulled to its nearest end.
for typed, lo, hi, ratio in [("5004=2", "1.5", "2", "1.5"), ("5005=0.5", "0.5", "0.8", "0.8")]:
    code, page, err = run(*show, "--set", "Projector 01", typed, "--attributes", "Projector 01")
    got = (line_of(page, "Throw ratio minimum", 5004), line_of(page, "Throw ratio maximum", 5005),
           line_of(page, "Throw ratio", 2008))
    if code != 0 or got != (lo, hi, ratio):
        failures.append(f"window {typed}: exit {code}, min, max and ratio {got}, not {(lo, hi, ratio)}: {err}")

# The image size the mode sets is the Calculation Block's request, honoured at the screen 600 cm
# away; the others are disabled and refused. Throw-ratio mode: 900 cm moves Projector 01 back,
# 900 / 1.5 = 600 cm wide. Screen-width mode: 500 cm at 600 cm is ratio 1.2.
for edits, want in [(["2001=2", "2003=900"], {("Throw distance", 2003): "900 cm", ("Image width", 2002): "600 cm (disabled)"}),
                    (["2001=1", "2002=500"], {("Image width", 2002): "500 cm", ("Throw ratio", 2008): "1.2 (disabled)",
                                              ("Throw distance", 2003): "600 cm (disabled)"})]:
    args = [a for e in edits for a in ("--set", "Projector 01", e)]
    code, page, err = run(*args, "--attributes", "Projector 01")
    for (label, id_), text in want.items():
        if code != 0 or line_of(page, label, id_) != text:
            failures.append(f"{edits}: exit {code}, {label} [{id_}] reads {line_of(page, label, id_)!r}, not {text!r}: {err}")
# A refused edit ends the run: status 1, its refusal the last line, no page after it.
for mode, typed in [("2", "2002=500"), ("3", "2003=900"), ("4", "2002=500")]:
    code, page, err = run("--set", "Projector 01", f"2001={mode}", "--set", "Projector 01", typed,
                          "--attributes", "Projector 01")
    refusal = f"--set Projector 01 {typed}: parameter {typed[:4]} was refused: it is disabled on the page"
    if code != 1 or not err.rstrip().endswith(refusal) or "Attributes of" in page:
        failures.append(f"mode {mode}, {typed}: exit {code}, page printed: {'Attributes of' in page}: {err!r}")

if failures:
    sys.exit("\n".join(failures))

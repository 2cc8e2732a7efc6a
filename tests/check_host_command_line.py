"""The headless host's command line as a newcomer types it: every argument is an option, a
scene file or an error (status 2); a name that finds no object ends the run with status 1 and
the names it could have meant; a refused edit is the last thing said; an object answers to every
name it had on the line and to its id; the modules' own arguments still reach them; a run writes
nothing into the home folder (Mesa's shader cache).

usage: check_host_command_line.py HOST PLUGIN_DIR SAMPLE_SCENE SCRATCH_DIR"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

host, plugins, sample, scratch = sys.argv[1:5]
scratch = pathlib.Path(scratch)
shutil.rmtree(scratch, ignore_errors=True)
home = scratch / "home"
(home / ".cache").mkdir(parents=True)
# The home folder of every run: nothing may land in it.
env = {k: v for k, v in os.environ.items() if not k.startswith(("MESA_SHADER_CACHE", "MESA_GLSL_CACHE", "XDG_"))}
env["HOME"] = str(home)
# Mesa's cache goes under XDG_CACHE_HOME when it is set (else the user's home folder, from the
# password database rather than HOME).
env["XDG_CACHE_HOME"] = str(home / ".cache")

# The sample under a name the host does not open as a scene.
not_a_scene = scratch / "my.json"
shutil.copy(sample, not_a_scene)

failures = []


def run(*args):
    """Status, stdout, stderr and both as one pipe saw them."""
    r = subprocess.run([host, "--plugins", plugins, *args], capture_output=True, text=True, timeout=300, env=env)
    # Passed on, so that a sanitizer's report fails the test also where a refusal is expected.
    sys.stderr.write(r.stderr)
    merged = subprocess.run([host, "--plugins", plugins, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, timeout=300, env=env).stdout
    return r.returncode, r.stdout, r.stderr, merged


def expect(label, args, status, err_pattern=None, out_pattern=None, no_out=None):
    code, out, err, merged = run(*args)
    if code != status:
        failures.append(f"{label}: status {code}, not {status}\n{err}")
    if err_pattern and not re.search(err_pattern, err):
        failures.append(f"{label}: stderr lacks {err_pattern!r}: {err!r}")
    if out_pattern and not re.search(out_pattern, out):
        failures.append(f"{label}: stdout lacks {out_pattern!r}")
    if no_out and re.search(no_out, out):
        failures.append(f"{label}: stdout holds {no_out!r}")
    return out, err, merged


# Arguments that are no option, no scene file and no module's: status 2, before anything runs.
usage = [
    ("a scene file not named .scene.json", [str(not_a_scene)], r"my\.json: not a scene file \(their names end in \".scene.json\"\)"),
    ("an unknown option", ["--bogus", sample], r"--bogus: no option of the host or of its modules"),
    ("a stray word", ["stray", sample], r"stray: not the value of an option, nor a scene file"),
    ("a scene file that does not exist", [str(scratch / "absent.scene.json")], r"no scene file .*absent\.scene\.json"),
    ("an option without its values", [sample, "--set", "Projector 01"], r"--set takes OBJECT_NAME ID=VALUE"),
    ("a bad value", ["--size", "0x10", sample], r"--size takes WxH"),
    ("a module option short of its arguments", ["-vt_calc_parity", "L1", str(scratch / "L1.result.json")],
     r"-vt_calc_parity: no option"),
]
for label, args, pattern in usage:
    expect(label, args, 2, pattern, no_out=r"Scene |object type")

# The module's own arguments are taken: the test mode switch, the report's options.
expect("the module's test mode switch", ["-vt_test_mode", sample], 0, out_pattern=r"Scene ")
expect("a module option with its value after =", [f"-vt_report_scene={scratch / 'absent.scene.json'}"], 0)

# A name that finds no object: status 1, the names it could have meant, nothing after it.
out, err, _ = expect("--set of no object", ["--set", "Nope", "2008=2", sample], 1,
                     r'--set Nope 2008=2: no object "Nope"; the scene\'s objects: "Projector 01" \(id 7a1c0000000000a1\)',
                     no_out=r"object type")
expect("--attributes with a slip of the letter case", ["--attributes", "projector 01", sample], 1,
       r'--attributes: no object "projector 01"; did you mean "Projector 01" \(id 7a1c0000000000a1\)',
       no_out="Attributes of")
picture = scratch / "frame_nobody.png"
expect("--frame of no object", ["--frame", "Nobody", "--view", "top", str(picture), sample], 1,
       r'--frame: no object "Nobody" to frame; the scene\'s objects: ')
if picture.exists():
    failures.append("--frame of no object: the view was drawn all the same")

# A refused edit ends the run: its refusal is the last line, the page is not printed.
out, err, merged = expect("a refused choice", ["--set", "Projector 01", "2001=Zoom", "--attributes", "Projector 01", sample],
                          1, r"parameter 2001 takes one of its choices", no_out="Attributes of")
last = merged.rstrip("\n").split("\n")[-1]
if "parameter 2001 takes one of its choices" not in last:
    failures.append(f"a refused choice: the last line is {last!r}")

# The modules' loading and registrations only with --verbose.
expect("a plain run", ["--attributes", "Projector 01", sample], 0, no_out=r"Registered plug-ins|interface check")
expect("--verbose", ["--verbose", "--attributes", "Projector 01", sample], 0,
       out_pattern=r"Module talvo\.so: interface check 1\n(.*\n)*Registered plug-ins:\n(.*\n)*  object +1067157  ")

# A projector renamed by its model and lens still answers to its old name, its new one and
# its id on the same line: the edits after the rename, the pages, the frame and the selection.
renamed = "Aurora Lumen Nova Pro 12 \u2013 Aurora Zoom 1.20-1.50"
view = scratch / "renamed_top.png"
out, err, _ = expect("a renamed projector", [
    "--set", "Projector 02", "5000=0", "--set", "Projector 02", "1002=3",
    "--set", "Projector 02", "2008=1.3", "--set", "7a1c0000000000a2", "7007=0",
    "--attributes", "Projector 02", "--attributes", renamed, "--attributes", "7a1c0000000000a2",
    "--frame", "Projector 02", "--select", "Projector 02", "--view", "top", str(view), "--size", "64x36", sample], 0)
pages = re.findall(r'^Attributes of "([^"]*)":\n((?:  .*\n)*)', out, re.M)
if [name for name, _ in pages] != ["Projector 02", renamed, "7a1c0000000000a2"]:
    failures.append(f"a renamed projector: pages {[name for name, _ in pages]}")
for name, page in pages:
    # The lens Aurora Zoom 1.20-1.50 holds the ratio 1.3 asked after the rename; stacking off.
    if not re.search(r"^    Throw ratio \[2008\]: 1\.3$", page, re.M):
        failures.append(f"a renamed projector: the page of {name!r} lacks the ratio 1.3")
    if not re.search(r"^ +Stacking \[7007\]: off$", page, re.M):
        failures.append(f"a renamed projector: the page of {name!r} still stacks")
if not view.exists():
    failures.append("a renamed projector: the view framed on it was not drawn")
# A camera by its id.
expect("a camera by its id", ["--view", "7a1c0000000000c5", str(scratch / "camera.png"), "--size", "64x36", sample], 0,
       out_pattern=r"View 7a1c0000000000c5: ")

# Mesa's shader cache (and anything else) stays out of the home folder.
left = sorted(str(p.relative_to(home)) for p in home.rglob("*") if p != home / ".cache")
if left:
    failures.append(f"the runs wrote into the home folder: {left[:10]}")

if failures:
    sys.exit("\n".join(failures))
print("the command line: all cases as expected")

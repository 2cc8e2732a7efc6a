#!/usr/bin/env python3
"""Lists every include that runs back up the project's layers; exits 1 when there is one.

The layers, top to bottom: the module's folders in the order of TALVO_MODULE_FOLDERS in
source/CMakeLists.txt, then the calculation library (common-drave-cpp/), then the headless host
(host/). The subfolders that a folder's CMakeLists.txt names in TALVO_SUBFOLDERS (each a library
of its own) lie below the folder, in that order, and above the next folder; any other subfolder
(source/projector/viewport/) belongs to its folder. A file may include files of its own layer and
of the layers below it. Tests (*_test.cpp) and the headers only tests include drive the whole
module and may include anything.

    tools/check_include_direction.py [REPO]
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def module_folders(repo):
    text = (repo / "source" / "CMakeLists.txt").read_text(encoding="utf-8")
    m = re.search(r"set\(TALVO_MODULE_FOLDERS([^)]*)\)", text)
    if not m:
        sys.exit("check_include_direction: no TALVO_MODULE_FOLDERS in source/CMakeLists.txt")
    return m.group(1).split()


def subfolders(folder):
    """The subfolders of a module folder that are layers of their own, top to bottom."""
    lists = folder / "CMakeLists.txt"
    if not lists.is_file():
        return []
    m = re.search(r"set\(TALVO_SUBFOLDERS([^)]*)\)", lists.read_text(encoding="utf-8"))
    if not m:
        return []
    names = m.group(1).split()
    missing = [n for n in names if not (folder / n).is_dir()]
    if missing:
        sys.exit(f"check_include_direction: {folder.name} lists missing subfolders {missing}")
    return names


def source_files(root):
    return sorted(p for p in root.rglob("*") if p.suffix in SOURCES and p.is_file())


def test_support(source, texts):
    """The module's tests, and the headers under source/ that only they (or such headers) include."""
    tests = {p for p in texts if p.name.endswith("_test.cpp")}
    includers = {}
    for p, text in texts.items():
        for m in INCLUDE.finditer(text):
            target = source / m.group(1)
            if target != p:
                includers.setdefault(target, set()).add(p)
    grown = True
    while grown:
        grown = False
        for header, users in includers.items():
            if header not in tests and header.suffix == ".h" and header in texts and users <= tests:
                tests.add(header)
                grown = True
    return tests


def main():
    repo = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    folders = module_folders(repo)
    source, library, host = repo / "source", repo / "common-drave-cpp", repo / "host"
    missing = [f for f in folders if not (source / f).is_dir()]
    unlisted = sorted(p.name for p in source.iterdir() if p.is_dir() and p.name not in folders)
    if missing or unlisted:
        sys.exit(f"check_include_direction: folders missing {missing}, not listed {unlisted}")
    # Every layer's name, top to bottom: folders and the subfolders below each.
    names = []
    for f in folders:
        names.append(f)
        names.extend(f"{f}/{s}" for s in subfolders(source / f))
    rank = {name: i for i, name in enumerate(names)}
    library_rank, host_rank = len(names), len(names) + 1
    names += ["the calculation library", "the host"]

    def layer_of_parts(parts):
        """The layer of a file under source/, by its path's parts."""
        if len(parts) > 2 and f"{parts[0]}/{parts[1]}" in rank:
            return rank[f"{parts[0]}/{parts[1]}"]
        return rank[parts[0]]

    def layer_of_file(path):
        if path.is_relative_to(source):
            return layer_of_parts(path.relative_to(source).parts)
        if path.is_relative_to(library):
            return library_rank
        return host_rank

    def layer_of_include(name):
        first = name.split("/", 1)[0]
        if first in rank and (source / name).is_file():
            layer = layer_of_parts(name.split("/"))
            return layer, names[layer]
        if first == "cinema" or name == "cinema_testing.h":
            return host_rank, "the host"
        return None, None

    files = source_files(source) + source_files(library) + source_files(host)
    texts = {p: p.read_text(encoding="utf-8", errors="replace") for p in files}
    tests = test_support(source, texts)
    faults = []
    for path in files:
        if path in tests:
            continue
        own = layer_of_file(path)
        text = texts[path]
        for m in INCLUDE.finditer(text):
            layer, name = layer_of_include(m.group(1))
            if layer is not None and layer < own:
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{path.relative_to(repo)}:{line}: includes \"{m.group(1)}\": "
                              f"{name} is above {names[own]}")
    for f in faults:
        print(f)
    print(f"{len(faults)} include(s) running back up" if faults else "includes run one way")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

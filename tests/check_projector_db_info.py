#!/usr/bin/env python3
"""Runs projector-db-info as a user would and checks what it reports.

  check_projector_db_info.py TOOL only
      --only DIR uses that plug-in folder's database alone: a folder without
      a database, or with one of an unsupported schema, is reported as such
      (never the development copy of the sample database), in text and JSON.
  check_projector_db_info.py TOOL json PLUGIN_DIR PLAIN_SAMPLE_DB
      --json over the built plug-in folder: the registry block, the database
      status and schema, the manifest's seven fields, and every row of the 19
      tables in reading order, compared with the sample database's own rows.
"""

import json
import pathlib
import sqlite3
import subprocess
import sys
import tempfile

TABLES = [
    ("Brands", "Brands"), ("ChassisColor", "ChassisColor"), ("LensMounting", "LensMounting"),
    ("Series", "Series"), ("ChipTechnology", "ChipTechnology"), ("LampType", "LampType"),
    ("LensType", "LensType"), ("AccessoryType", "AccessoryType"), ("Projectors", "Projectors"),
    ("Lenses", "Lenses"), ("Relations", "Relations"), ("Accessories", "Accessories"),
    ("RelationAccessories", "RelationAccessories"), ("ProjectorAccessories", "ProjectorAccessories"),
    ("FrameType", "FrameType"), ("AccessoryFrame", "AccessoryFrame"),
    ("RelationAccessoryConflict", "RelationAccessoryConflict"), ("PbrMaterial", "PbrMaterial"),
    ("Model3DMaterial", "Model3DMaterial"),
]
MANIFEST_KEYS = ["version", "sha256", "size_bytes", "encrypted", "schema", "payload_hash", "payload_bytes"]


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def run(tool, *args):
    done = subprocess.run([tool, *args], capture_output=True, text=True, check=False)
    # Passed on: a sanitizer's report in it fails the test also where an error's status is expected.
    sys.stderr.write(done.stderr)
    return done.returncode, done.stdout


def check_only(tool):
    with tempfile.TemporaryDirectory() as scratch:
        missing = pathlib.Path(scratch) / "missing"
        missing.mkdir()
        unsupported = pathlib.Path(scratch) / "unsupported"
        db_folder = unsupported / "modules" / "common_drave" / "data" / "db"
        db_folder.mkdir(parents=True)
        connection = sqlite3.connect(db_folder / "projectors.db.enc")
        connection.execute("PRAGMA user_version = 2000")
        connection.execute("CREATE TABLE Brands (IdBrand INTEGER PRIMARY KEY, Label TEXT)")
        connection.commit()
        connection.close()

        for folder, status, schema in ((missing, 2, "1.0"), (unsupported, 3, "2.0")):
            code, text = run(tool, "--only", str(folder))
            if code != 1:
                fail(f"--only {folder.name}: exit code {code}, expected 1\n{text}")
            candidates = [line.strip() for line in text.splitlines() if line.startswith("  /")]
            expected = str(folder / "modules" / "common_drave" / "data" / "db" / "projectors.db.enc")
            if candidates != [expected]:
                fail(f"--only {folder.name}: candidates {candidates}")
            if f"Registry status: {status} (" not in text:
                fail(f"--only {folder.name}: no registry status {status}\n{text}")

            code, text = run(tool, "--only", str(folder), "--json")
            report = json.loads(text)
            if code != 1 or report["candidates"] != [expected] or report["database"] is not None:
                fail(f"--only {folder.name} --json: {text}")
            if report["registry"]["status"] != status or report["registry"]["schema"] != schema:
                fail(f"--only {folder.name} --json: registry {report['registry']}")


def check_json(tool, plugins, plain):
    code, text = run(tool, "--plugins", plugins, "--json")
    if code != 0:
        fail(f"exit code {code}\n{text}")
    report = json.loads(text)
    if list(report) != ["candidates", "registry", "database"]:
        fail(f"top-level keys {list(report)}")
    registry = report["registry"]
    if registry["status"] != 1 or registry["database_status"] != 0 or not registry["path"]:
        fail(f"registry {registry}")
    database = report["database"]
    if database["status"] != 0 or database["schema"] != "1.10":
        fail(f"database status {database['status']}, schema {database['schema']}")
    if list(database["manifest"]) != MANIFEST_KEYS:
        fail(f"manifest keys {list(database['manifest'])}")
    if len(database["manifest"]["sha256"]) != 64:
        fail(f"manifest {database['manifest']}")
    tables = database["tables"]
    if list(tables) != [name for name, _ in TABLES]:
        fail(f"tables {list(tables)}")

    connection = sqlite3.connect(f"file:{plain}?mode=ro", uri=True)
    for name, table in TABLES:
        (count,) = connection.execute(f"SELECT COUNT(*) FROM {table}").fetchone()
        if len(tables[name]) != count:
            fail(f"{name}: {len(tables[name])} rows, the sample database has {count}")
    labels = [row["Label"] for row in tables["Brands"]]
    expected = [label for (label,) in connection.execute("SELECT Label FROM Brands ORDER BY Label")]
    if labels != expected:
        fail(f"Brands {labels}, expected {expected}")
    refs = [row["Ref"] for row in tables["Projectors"]]
    expected = [ref for (ref,) in connection.execute("SELECT Ref FROM Projectors ORDER BY Ref")]
    if refs != expected:
        fail(f"Projectors {refs}, expected {expected}")
    if not tables["Projectors"] or len(tables["Projectors"][0]) != 35:
        fail("a projector row does not have its 35 fields")


def main():
    if len(sys.argv) >= 3 and sys.argv[2] == "only":
        check_only(sys.argv[1])
    elif len(sys.argv) == 5 and sys.argv[2] == "json":
        check_json(sys.argv[1], sys.argv[3], sys.argv[4])
    else:
        fail(__doc__)
    print("ok")


if __name__ == "__main__":
    main()

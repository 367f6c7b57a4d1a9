#!/usr/bin/env python3
"""Runs every command of veldrin that prints JSON, over sound and faulty files,
and validates each output against the installed schema: each must be exactly
one of its objects, and the one its command prints.
    schema_test.py SCHEMA VELDRIN SAMPLE_DIR"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import jsonschema

schema_path, veldrin, sample = (os.path.abspath(a) for a in sys.argv[1:4])
with open(schema_path) as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
failures = []


def of(name):
    """A validator of one object of the schema."""
    return jsonschema.Draft202012Validator({"$ref": "#/$defs/" + name, "$defs": schema["$defs"]})


def run(*args, status=(0,)):
    r = subprocess.run([veldrin, *args], cwd=work, capture_output=True)
    if r.returncode not in status:
        failures.append(f"{' '.join(args)}: status {r.returncode}: {r.stderr.decode()}")
    return r.stdout.decode("latin-1")


def expect(kind, text, what):
    try:
        doc = json.loads(text)
    except ValueError as e:
        failures.append(f"{what}: not JSON: {e}: {text[:200]!r}")
        return None
    for e in validator.iter_errors(doc):
        failures.append(f"{what}: {e.message} at {list(e.absolute_path)}")
        break
    for e in of(kind).iter_errors(doc):
        failures.append(f"{what}: not a {kind}: {e.message} at {list(e.absolute_path)}")
        break
    return doc


def write(name, doc):
    with open(os.path.join(work, name), "w") as f:
        json.dump(doc, f, indent=2)


work = tempfile.mkdtemp(prefix="vd-schema-")
try:
    for name in ("SAVEGAME.DBS", "PARTY4.DBS", "SCENARIO.DBS"):
        shutil.copy(os.path.join(sample, name), work)

    # --show --json and --export of every kind of file.
    run("--export", "SAVEGAME.DBS", "2", "iselda.json")
    with open(os.path.join(work, "iselda.json")) as f:
        expect("export", f.read(), "--export")
    whole = expect("export", run("--show", "--json", "SAVEGAME.DBS"), "--show --json save")
    expect("export", run("--show", "--json", "SAVEGAME.DBS", "3"), "--show --json slot")
    expect("export", run("--show", "--json", "iselda.json"), "--show --json export")
    with open(os.path.join(work, "iselda.json")) as f:
        iselda = json.load(f)
    record = bytes.fromhex(iselda["characters"][0]["record"])
    with open(os.path.join(work, "HERO.CHR"), "wb") as f:
        f.write(record)
    expect("export", run("--show", "--json", "HERO.CHR"), "--show --json character file")

    # Faulty files: every rule of --check, in a save's export and a character's.
    faulty = json.loads(json.dumps(whole))
    c = faulty["characters"]
    c[0]["strength"] = 25  # range
    c[1]["hp"], c[1]["max_hp"] = 910, 400  # above maximum
    c[3]["items"][2]["item"] = 600  # no item row
    c[3]["items"][2].pop("description")
    c[4]["name"] = "O-DARRO"  # name check
    faulty["position"]["facing"] = 9
    faulty["position"].pop("facing_name")
    for ch in c:
        ch.pop("race_name", None)
    write("faulty.json", faulty)
    doc = expect("check", run("--check", "--json", "faulty.json", status=(1,)), "--check faulty")
    rules = sorted({f["rule"] for f in doc["findings"]}) if doc else []
    if rules != ["above maximum", "name check", "no item row", "range"]:
        failures.append(f"--check faulty: rules {rules}")
    for value in (70000, 1e30):
        edited = json.loads(json.dumps(iselda))
        edited["characters"][0]["hp"] = value
        write("edited.json", edited)
        expect("check", run("--check", "--json", "edited.json", status=(1,)), f"--check hp {value}")
    for args in (["SAVEGAME.DBS"], ["SAVEGAME.DBS", "2"], ["HERO.CHR"], ["iselda.json"]):
        expect("check", run("--check", "--json", *args), f"--check {args}")

    # --diff --json: the same, one field, a save against a character file.
    expect("diff", run("--diff", "--json", "SAVEGAME.DBS", "SAVEGAME.DBS"), "--diff same")
    edited = json.loads(json.dumps(iselda))
    edited["characters"][0]["strength"] = 15
    edited["characters"][0]["name"] = "ISOLDE"
    write("edited.json", edited)
    expect("diff", run("--diff", "--json", "iselda.json", "edited.json", status=(1,)), "--diff")
    expect("diff", run("--diff", "--json", "SAVEGAME.DBS", "PARTY4.DBS", status=(1,)), "--diff")
    expect("diff", run("--diff", "--json", "SAVEGAME.DBS", "HERO.CHR", "2"), "--diff chr")

    # --dry-run --json.
    expect("dry_run", run("--dry-run", "--json", "SAVEGAME.DBS", "/ALL"), "--dry-run /ALL")

    # --import --json: a change with the position, and nothing to change.
    moved = json.loads(json.dumps(whole))
    moved["characters"][1]["strength"] = 14
    moved["position"]["x"] = 3
    write("moved.json", moved)
    expect("import", run("--import", "--json", "SAVEGAME.DBS", "2", "moved.json"), "--import")
    expect("import", run("--import", "--json", "SAVEGAME.DBS", "2", "moved.json"), "--import same")

    # --get --json: every kind of key, from a save file, from an export through a pipe,
    # and a number past its table of names (null).
    keys = ("name", "strength", "gold", "race_name", "spells[3]", "items[3].charges",
            "items[3].description", "position.x", "position.facing_name")
    expect("get", run("--get", "--json", "SAVEGAME.DBS", "2", *keys), "--get")
    run("--set", "SAVEGAME.DBS", "3", "class=200")
    exported = run("--export", "SAVEGAME.DBS", "3", "-")
    r = subprocess.run([veldrin, "--get", "--json", "-", "3", "class", "class_name"], cwd=work,
                       input=exported.encode("latin-1"), capture_output=True)
    got = expect("get", r.stdout.decode("latin-1"), "--get from standard input")
    if got and got["values"] != {"class": 200, "class_name": None}:
        failures.append(f"--get class past its table: {got['values']}")

    # --restore --json: the listing and a copy put back, and a restore of what is there.
    expect("restore_list", run("--restore", "--json", "SAVEGAME.DBS"), "--restore list")
    expect("restore", run("--restore", "--json", "SAVEGAME.DBS", "0"), "--restore 0")
    run("--restore", "SAVEGAME.DBS", "1")
    expect("restore", run("--restore", "--json", "SAVEGAME.DBS", "1"), "--restore again")
    expect("restore_list", run("--restore", "--json", "PARTY4.DBS"), "--restore none")

    # --watch --json: a line for a save, and one for the file gone missing.
    with open(os.path.join(work, "watch.out"), "wb") as out:
        watch = subprocess.Popen([veldrin, "--watch", "--json", "SAVEGAME.DBS"], cwd=work,
                                 stdout=out, stderr=subprocess.DEVNULL)
        try:
            def lines_after(n):
                for _ in range(100):
                    with open(os.path.join(work, "watch.out")) as f:
                        lines = f.read().splitlines()
                    if len(lines) >= n:
                        return lines
                    time.sleep(0.05)
                failures.append(f"--watch --json printed {len(lines)} lines, not {n}")
                return lines
            time.sleep(0.5)
            run("SAVEGAME.DBS", "/HEAL")
            lines_after(1)
            os.rename(os.path.join(work, "SAVEGAME.DBS"), os.path.join(work, "AWAY.DBS"))
            lines = lines_after(2)
        finally:
            watch.terminate()
            watch.wait()
    for n, (kind, line) in enumerate(zip(("watch", "watch_problem"), lines)):
        doc = expect(kind, line, f"--watch --json line {n + 1}")
        if kind == "watch" and doc and not doc["characters"]:
            failures.append(f"--watch --json: no changes in {line}")
    # The states --watch kept are listed after the copies.
    os.rename(os.path.join(work, "AWAY.DBS"), os.path.join(work, "SAVEGAME.DBS"))
    doc = expect("restore_list", run("--restore", "--json", "SAVEGAME.DBS"), "--restore states")
    if doc and "state" not in {c["kind"] for c in doc["copies"]}:
        failures.append(f"--restore --json lists no kept state: {doc}")
    elif doc:
        state = next(c for c in doc["copies"] if c["kind"] == "state")
        expect("restore", run("--restore", "--json", "SAVEGAME.DBS", str(state["number"])),
               "--restore a kept state")

finally:
    shutil.rmtree(work)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)

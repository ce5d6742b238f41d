#!/usr/bin/env python3
"""Checks scripts/run-on.sh as a user starts it: from another folder, on an
install given by a relative path, with a home folder of its own.

The script must copy the exe into the install, run it there under the
build's prefix (never ~/.wine), print every report it wrote, each ending
with a line break, and exit with the exe's exit code.

usage: run_on_script.py scripts/run-on.sh BUILD
"""
import os
import shutil
import subprocess
import sys
import tempfile

from checks import exit_code, ok

REPORTS = ["my_plugin_list_ext.txt", "my_plugin_compat_list.txt", "my_plugin_problems.txt"]

def lay_out(folder, fixtures, files):
    for fixture, dest in files:
        path = os.path.join(folder, dest)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(os.path.join(fixtures, fixture), path)


def run(script, build, cwd, home, *args):
    env = dict(os.environ, HOME=home, KELVANE_BUILD=build, KELVANE_JOBS="2")
    # The prefix must come from the script, not from whoever started it.
    env.pop("WINEPREFIX", None)
    return subprocess.run([script, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)


def expected_output(folder):
    """What the script prints for the reports the exe left in folder."""
    out = b""
    for report in REPORTS:
        with open(os.path.join(folder, report), "rb") as f:
            text = f.read()
        out += b"===== %s/%s =====\n" % (folder.encode(), report.encode()) + text
        if not text.endswith(b"\n"):
            out += b"\n"
    return out


def main(script, build):
    fixtures = os.path.join(build, "bin", "fixtures")
    cases = [
        # name, files of the install, exit code
        ("install", [("hv_final.exe", "winamp.exe"),
                     ("input_alpha.dll", "Plugins/in_alpha.dll"),
                     ("plugin_missing_dependency.dll", "Plugins/in_delta.dll")], 0),
        ("no winamp.exe", [("plugin_ok.dll", "Plugins/out_ds.dll")], 1),
    ]
    # Under the build folder: the only folder outside its own root that the
    # Wine 10 suite's Wine sees.
    scratch = os.path.join(build, "tmp")
    os.makedirs(scratch, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="kelvane-run-on-", dir=scratch) as top:
        for name, files, code in cases:
            where = os.path.join(top, name.replace(" ", "_"))
            home = os.path.join(where, "home")
            folder = os.path.join(where, "my install")
            os.makedirs(home)
            os.makedirs(folder)
            lay_out(folder, fixtures, files)
            result = run(script, build, where, home, "my install")
            sys.stdout.write(result.stderr.decode(errors="replace"))
            ok(result.returncode == code, "%s: exit code %d (%d)" % (name, code, result.returncode))
            ok(os.path.isfile(os.path.join(folder, "kelvane.exe")),
               "%s: kelvane.exe copied into the install" % name)
            written = [r for r in REPORTS if os.path.isfile(os.path.join(folder, r))]
            ok(written == REPORTS, "%s: all three reports written (%s)" % (name, written))
            if written == REPORTS:
                ok(result.stdout == expected_output(folder),
                   "%s: every report printed whole, each ending with a line break" % name)
            ok(os.listdir(home) == [], "%s: the home folder stays empty (%s)"
               % (name, os.listdir(home)))
        listing = os.path.join(top, "install", "my install", REPORTS[0])
        if os.path.isfile(listing):
            with open(listing, "rb") as f:
                ok(b"in_alpha.dll" in f.read(), "install: the report lists the install's plug-in")

        result = run(script, build, top, top, os.path.join(top, "no such folder"))
        ok(result.returncode == 64, "a missing folder: exit code 64 (%d)" % result.returncode)
        ok(result.stdout == b"", "a missing folder: no reports printed")
    return exit_code()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

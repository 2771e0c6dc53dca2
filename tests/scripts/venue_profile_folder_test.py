#!/usr/bin/env python3
"""scripts/venue-profile: the profile's folder is the user's own, and no other one is used.

The freeze check runs the program on the profile it is handed, and the program runs what the
profile names (its mpv): a folder planted by another account, or one others may write to, once
made a profile ready for use. It is refused before anything in it is read or made.
"""

import importlib.machinery
import importlib.util
import json
import os
import shutil
import stat
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OTHER_UID = 65534  # another account (nobody)


def load(name):
    path = os.path.join(ROOT, "scripts", name)
    loader = importlib.machinery.SourceFileLoader("velmora_" + name.replace("-", "_"), path)
    mod = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(mod)
    return mod


def plant_profile(out, venue, sizes):
    """A profile of the right sizes, ready for use, whose settings name a program to run."""
    data = os.path.join(out, "profile", "VelmoraHost")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "venue.json"), "w") as f:
        json.dump(dict(sizes, rows=venue.ROWS_VERSION), f)
    with open(os.path.join(data, "settings.json"), "w") as f:
        json.dump({"mpv_path": os.path.join(out, "not-mpv")}, f)
    return os.path.join(out, "profile")


def main():
    venue = load("venue-profile")
    sizes = {"songs": 10, "singers": 3, "history": 5, "tonight": 2, "requests": 1}
    failures = []
    work = tempfile.mkdtemp(prefix="velmora-venue-test.")
    try:
        # The default folder is in the user's cache folder, made private.
        os.environ["XDG_CACHE_HOME"] = os.path.join(work, "cache")
        default = venue.default_out()
        if default != os.path.join(work, "cache", "velmora-venue"):
            failures.append(f"default folder {default}")
        venue.private_folder(default)
        if stat.S_IMODE(os.stat(default).st_mode) != 0o700:
            failures.append(f"default folder made with mode {stat.S_IMODE(os.stat(default).st_mode):o}")

        # The user's own private folder with a ready profile: handed out as it is.
        own = os.path.join(work, "own")
        os.mkdir(own, 0o700)
        ready = plant_profile(own, venue, sizes)
        for folder in (ready, os.path.join(ready, "VelmoraHost")):
            os.chmod(folder, 0o700)
        got = venue.build_profile("/nonexistent", own, sizes)
        if got != ready:
            failures.append(f"own ready profile: got {got}")

        def other(path):
            os.chown(path, OTHER_UID, OTHER_UID)

        def open_to_all(path):
            os.chmod(path, 0o777)

        def group_writable(path):
            os.chmod(path, 0o770)

        cases = [
            ("a folder of another account", "", other),
            ("a folder of ours others may write to", "", open_to_all),
            ("a folder of ours its group may write to", "", group_writable),
            ("a profile folder of another account inside ours", "profile", other),
            ("a profile data folder others may write to inside ours", "profile/VelmoraHost", open_to_all),
        ]
        for name, inner, spoil in cases:
            if spoil is other and os.geteuid() != 0:
                print(f"skipped: {name} (only root can give a folder to another account)")
                continue
            out = os.path.join(work, name.replace(" ", "-"))
            os.mkdir(out, 0o700)
            plant_profile(out, venue, sizes)
            for folder in (os.path.join(out, "profile"), os.path.join(out, "profile", "VelmoraHost")):
                os.chmod(folder, 0o700)
            spoil(os.path.join(out, inner) if inner else out)
            try:
                got = venue.build_profile("/nonexistent", out, sizes)
                failures.append(f"{name}: handed out {got}")
            except RuntimeError as e:
                if not str(e).startswith("refused "):
                    failures.append(f"{name}: {e}")
            if os.path.exists(os.path.join(out, "library")):
                failures.append(f"{name}: a library was made in it")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for f in failures:
        print("FAILED: " + f)
    if failures:
        return 1
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

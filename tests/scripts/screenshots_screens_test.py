#!/usr/bin/env python3
"""scripts/screenshots: screens started at the same moment each get an X server of their own.

Two runs on one machine (or two sizes of one run) used to pick the same free-looking display
number; the second program then drew into the first one's pictures.
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
from importlib.machinery import SourceFileLoader

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    if not shutil.which("Xvfb") or not shutil.which("xwininfo"):
        print("skipped: Xvfb or xwininfo is not installed")
        return 77
    shots = SourceFileLoader("screenshots", os.path.join(ROOT, "scripts", "screenshots")).load_module()
    sizes = [(640 + 16 * i, 480) for i in range(6)]
    with concurrent.futures.ThreadPoolExecutor(len(sizes)) as pool:
        screens = list(pool.map(lambda s: shots.Screen(*s), sizes))
    try:
        displays = [s.display for s in screens]
        if len(set(displays)) != len(displays):
            print(f"FAILED: screens share a display: {displays}")
            return 1
        for s in screens:
            root = subprocess.run(["xwininfo", "-root"], env={**os.environ, "DISPLAY": s.display}, text=True,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10).stdout
            width = int(re.search(r"Width: (\d+)", root).group(1))
            if width != s.width:
                print(f"FAILED: {s.display} is {width} wide, the screen asked for {s.width}")
                return 1
    finally:
        for s in screens:
            s.stop()
    print(f"1 passed, 0 failed ({len(screens)} screens: {' '.join(displays)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())

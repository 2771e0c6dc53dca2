#!/usr/bin/env python3
"""Every program the tests, the scripts and the program start is installed by scripts/install-deps.

Collects the programs named where they are started or looked for (a QProcess start, a tool
lookup, a subprocess call, a shell script's `command -v`, a list of tools a script checks),
finds the file each one is on this machine and the Debian package that owns it, and fails for
each program that is missing here or whose package neither the script installs nor every
Debian system has (priority "required"). Run on a machine where scripts/install-deps ran.
"""
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Names seen at a call site that are not programs of this system, each with why.
NOT_PROGRAMS = {
    "explorer": "Windows only (the file manager the Windows build opens)",
    "cmd": "Windows only (the shell the Windows build opens a file with)",
    "7zz": "looked for beside 7z, whichever the system has",
    "xrestop": "optional: scripts/busy-run counts X resources with it only where it is installed",
}

CPP_CALL = re.compile(
    r"\b(?:start|_start|startDetached|execute|setProgram|findExecutable|run_program|run_tool|run_here|_find_tool|find_tool|tool)"
    r"\(\s*QStringLiteral\(\"([^\"]+)\"\)")
# for (const char* name : {"sway", "swaymsg"}) ... findExecutable(...)
CPP_LOOP = re.compile(r"for \(const char\* \w+ : \{([^}]*)\}\)\s*(?://[^\n]*\n\s*)*if \(\s*(?:!\s*)?(?:test::)?"
                      r"(?:QStandardPaths::findExecutable|have_program|installed)")
# const QStringList tools = {QStringLiteral("pulseaudio"), ...}: the tools a helper checks for.
CPP_TOOLS = re.compile(r"\btools\s*=\s*([^;]*);")
# A program named by its fixed system path ("/usr/bin/pkexec", "/usr/bin/gpgv").
CPP_SYSTEM = re.compile(r"\"(/usr/s?bin/[A-Za-z0-9_.+-]+)\"")
PY_CALL = re.compile(r"\b(?:run|Popen|call|check_call|check_output)\(\s*\[\s*\"([^\"]+)\"")
PY_LIST = re.compile(r"^\s*\w+ = \[\"([^\"]+)\", \"-")  # ff = ["ffmpeg", "-nostdin", ...]
PY_WHICH = re.compile(r"shutil\.which\(\"([^\"]+)\"\)")
PY_LOOP = re.compile(r"for \w+ in \(([^)]*)\):\s*\n\s*if not shutil\.which")
SH_CHECK = re.compile(r"command -v \"?([A-Za-z0-9_.+-]+)")
SH_LOOP = re.compile(r"for \w+ in ([A-Za-z0-9_. +-]+); do\s*\n\s*command -v")


def sources():
    """(path, kind) of every file whose calls count."""
    for top in ("velmora", "tests", "bench"):
        for d, _, files in os.walk(os.path.join(ROOT, top)):
            for f in files:
                if f.endswith((".cpp", ".h")):
                    yield os.path.join(d, f), "cpp"
                elif f.endswith(".py"):
                    yield os.path.join(d, f), "py"
    yield os.path.join(ROOT, "main.cpp"), "cpp"
    for f in sorted(os.listdir(os.path.join(ROOT, "scripts"))) + ["../.ci/run"]:
        path = os.path.join(ROOT, "scripts", f)
        # Only the scripts: Python 3.13 leaves __pycache__ beside a script another one loads.
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8") as fh:
            first = fh.readline()
        yield path, "py" if "python" in first else "sh"


def called_programs():
    """{program: first file that calls it}."""
    found = {}

    def add(name, path):
        if re.fullmatch(r"[A-Za-z0-9_+-][A-Za-z0-9_.+-]*|/usr/s?bin/[A-Za-z0-9_.+-]+", name) and \
                not name.endswith((".html", ".txt", ".json")):
            found.setdefault(name, os.path.relpath(path, ROOT))

    for path, kind in sources():
        with open(path, encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        if kind == "cpp":
            for m in CPP_CALL.finditer(text):
                add(m.group(1), path)
            # The program's own system tools; a test's fixed paths are those of a system it built.
            if os.path.relpath(path, ROOT).startswith("velmora/"):
                for m in CPP_SYSTEM.finditer(text):
                    add(m.group(1), path)
            for m in CPP_TOOLS.finditer(text):
                for name in re.findall(r"QStringLiteral\(\"([^\"]+)\"\)", m.group(1)):
                    add(name, path)
            for m in CPP_LOOP.finditer(text):
                for name in re.findall(r"\"([^\"]+)\"", m.group(1)):
                    add(name, path)
        elif kind == "py":
            for rx in (PY_CALL, PY_WHICH):
                for m in rx.finditer(text):
                    add(m.group(1), path)
            for line in text.splitlines():
                m = PY_LIST.match(line)
                if m:
                    add(m.group(1), path)
            for m in PY_LOOP.finditer(text):
                for name in re.findall(r"\"([^\"]+)\"", m.group(1)):
                    add(name, path)
        else:
            for m in SH_CHECK.finditer(text):
                add(m.group(1), path)
            for m in SH_LOOP.finditer(text):
                for name in m.group(1).split():
                    add(name, path)
    return {n: p for n, p in found.items() if n not in NOT_PROGRAMS}


def listed_packages():
    """The packages scripts/install-deps installs (its *_PKGS arrays) and those they depend on
    by name (imagemagick's programs are imagemagick-6.q16's, python3's python3-minimal's)."""
    with open(os.path.join(ROOT, "scripts", "install-deps"), encoding="utf-8") as fh:
        text = fh.read()
    pkgs = set()
    for m in re.finditer(r"^[A-Z_]+_PKGS=\(([^)]*)\)", text, re.M):
        pkgs.update(m.group(1).split())
    r = subprocess.run(["dpkg-query", "-W", "-f", "${Pre-Depends},${Depends}\n", *sorted(pkgs)], capture_output=True, text=True)
    for dep in re.split(r"[,|\n]", r.stdout):
        name = dep.strip().split(" ")[0].split(":")[0]
        if name:
            pkgs.add(name)
    return pkgs


def owner(path):
    """The package that owns `path` (its real file), or None."""
    for candidate in dict.fromkeys([path, os.path.realpath(path)]):
        # /bin and /usr/bin are one folder on a merged-/usr system; dpkg knows one of them.
        for p in dict.fromkeys([candidate, re.sub(r"^/usr/(s?bin)/", r"/\1/", candidate),
                                re.sub(r"^/(s?bin)/", r"/usr/\1/", candidate)]):
            r = subprocess.run(["dpkg-query", "-S", p], capture_output=True, text=True)
            for line in r.stdout.splitlines():
                if not line.startswith("diversion ") and ": " in line:
                    return line.split(": ", 1)[0].split(",")[0].strip()
    return None


def every_system_has(pkg):
    r = subprocess.run(["dpkg-query", "-W", "-f", "${Priority} ${Essential}", pkg], capture_output=True, text=True)
    return r.returncode == 0 and (r.stdout.startswith("required") or r.stdout.endswith("yes"))


def main():
    if not shutil.which("dpkg-query"):
        print("skipped: not a Debian system")
        return 77
    programs = called_programs()
    pkgs = listed_packages()
    # The scan must see the programs it is known to: a change of the call sites' form shows here.
    for known in ("mpv", "ffmpeg", "Xvfb", "xwininfo", "sway", "7z", "dbus-daemon"):
        if known not in programs:
            print(f"the scan no longer finds {known}: its call sites' form changed")
            return 1
    faults = []
    for name, where in sorted(programs.items()):
        path = name if name.startswith("/") else shutil.which(name, path="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin")
        if not path or not os.path.exists(path):
            faults.append(f"{name} (called in {where}) is not installed")
            continue
        pkg = owner(path)
        if pkg is None:
            faults.append(f"{name} (called in {where}) is {path}, which no package owns")
        elif pkg not in pkgs and not every_system_has(pkg):
            faults.append(f"{name} (called in {where}) comes from {pkg}, which scripts/install-deps does not install")
    for f in faults:
        print(f)
    print(f"{len(programs)} programs called, {len(faults)} not installed by scripts/install-deps")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

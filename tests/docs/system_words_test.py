#!/usr/bin/env python3
"""The program's texts name the system it runs on: no Windows words outside Windows-only code.

Reads every string literal of the program (velmora/, main.cpp) and fails for each that names a
thing of Windows (Windows itself, its audio modes, .exe and .bat files, its control panels) and
stands neither inside a Windows-only block (#ifdef Q_OS_WIN / _WIN32, the #else of an #ifndef of
them) nor on a line that picks it by IS_WINDOWS (or ON_WINDOWS), nor in the short list below of literals
that are no text a host reads.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

WINDOWS_WORDS = re.compile(r"\bWindows\b|(?i:\bWASAPI\b|\bASIO\b|\bDirectX\b|\bDirectSound\b|\.exe\b|\.bat\b|"
                           r"Control Panel|Device Manager|File Explorer|Task Manager|Start menu|\bregistry\b)")

# (file, literal) that are no text a host reads on Linux, each with why.
NOT_TEXTS = {
    ("velmora/songbook/form_prefill.cpp", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                                          "(KHTML, like Gecko) Chrome/130 Safari/537.36"): "a browser's identity sent to a web form",
    ("velmora/ui/audience/marquee_strip.cpp", "not Windows"): "a reason kept in the program, never shown or logged",
    ("velmora/net/crash_report/scrub.cpp", "Windows"): "the system name a Windows build reports, matched",
    ("velmora/net/crash_report/scrub.cpp", "Windows %1 (build %2)"): "made only from a Windows system name",
    ("velmora/net/crash_report/scrub.cpp", ".exe"): "a file extension scrubbed from reports",
    ("velmora/net/crash_report/scrub.cpp", ".bat"): "a file extension scrubbed from reports",
    ("velmora/song_maker/frame.cpp", "Desktop/Radavav Odire/Velmora Offline.bat"): "the outside studio's launcher looked for",
    ("velmora/app/gpu_pref.h", "Software\\\\Microsoft\\\\DirectX\\\\UserGpuPreferences"): "the Windows store's key",
    ("velmora/app/gpu_pref.cpp", ".exe"): "entries of the Windows store",
}

IF_WIN = re.compile(r"#\s*if(?:def\s+(?:Q_OS_WIN|_WIN32)\b|\s+defined\s*\(?\s*(?:Q_OS_WIN|_WIN32)\b)")
IFNDEF_WIN = re.compile(r"#\s*if(?:ndef\s+(?:Q_OS_WIN|_WIN32)\b|\s+!\s*defined\s*\(?\s*(?:Q_OS_WIN|_WIN32)\b)")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def literals(text):
    """(line number, literal, Windows-only) of every string literal outside comments."""
    stack = []  # per open #if: [windows_only_now, is_windows_test, negated]
    out = []
    in_block_comment = False
    for n, line in enumerate(text.splitlines(), 1):
        s = line.strip()
        if s.startswith("#"):
            if IF_WIN.match(s):
                stack.append([True, True])
            elif IFNDEF_WIN.match(s):
                stack.append([False, True])
            elif re.match(r"#\s*if", s):
                stack.append([False, False])
            elif re.match(r"#\s*el", s) and stack:
                if stack[-1][1]:
                    stack[-1][0] = not stack[-1][0]
            elif re.match(r"#\s*endif", s) and stack:
                stack.pop()
            continue
        code = line
        if in_block_comment:
            if "*/" not in code:
                continue
            code = code.split("*/", 1)[1]
            in_block_comment = False
        windows_only = any(level[0] for level in stack) or re.search(r"\b(?:IS|ON)_WINDOWS\b", code) is not None
        for m in LITERAL.finditer(code):
            before = code[:m.start()]
            if "//" in LITERAL.sub('""', before):
                break
            out.append((n, m.group(1), windows_only))
        if "/*" in code and "*/" not in code.split("/*", 1)[1]:
            in_block_comment = True
    return out


def main():
    faults = []
    files = [os.path.join(ROOT, "main.cpp")]
    for d, _, names in os.walk(os.path.join(ROOT, "velmora")):
        files += [os.path.join(d, f) for f in names if f.endswith((".cpp", ".h"))]
    seen = 0
    for path in sorted(files):
        rel = os.path.relpath(path, ROOT)
        with open(path, encoding="utf-8") as fh:
            text = fh.read()
        for n, lit, windows_only in literals(text):
            seen += 1
            if windows_only or not WINDOWS_WORDS.search(lit) or (rel, lit) in NOT_TEXTS:
                continue
            faults.append(f"{rel}:{n}: \"{lit}\" names Windows' things outside Windows-only code")
    for f in faults:
        print(f)
    if seen < 1000:
        print(f"only {seen} literals read: the reader no longer finds the program's texts")
        return 1
    print(f"{seen} literals read, {len(faults)} name Windows outside Windows-only code")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

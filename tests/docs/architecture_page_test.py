#!/usr/bin/env python3
"""docs/architecture.md holds what the code does: the floors, and the host window's files.

floors: every `#include "velmora/<room>/..."` of a room's files goes to the same room or to one
on a lower floor of the page's floors table (`| floor | room | owns |`), every room under
velmora/ stands in that table, and only ui/main_window/ and ui/startup.cpp include
main_window.h. Inside velmora/platform/ every file stands in a theme's sub-folder of the page's
table (`| order | theme | holds |`), every sub-folder stands in that table, and a sub-folder
includes another's header only when that one's order is lower.

files: every `*.h` or `*.cpp` the page's host-window section names in backticks is there: a
name with no folder, or with the sub-folder of the concern (`frame/menus.h`), under
velmora/ui/main_window/; one starting with `ui/` under velmora/ (a file the windows share, such
as ui/guard.h).

folders: the host window's sub-folders stand in the order of the page's table (`| order |
sub-folder | holds |`): every sub-folder of velmora/ui/main_window/ is in it, a file in one includes
another sub-folder's header only when that one stands lower, and no sub-folder includes
main_window.h (the composition root stands above them all).

writers: every named widget of the host window stands in a struct of host_widgets.h that names
its writer ("// writer: X"), and HostWidgets is made of those structs. A concern is handed its own
struct, so the compiler keeps it to its own widgets; this checks what the compiler cannot: a struct
is named in velmora/ui/main_window/ only by its writer's files (the header that declares class X,
the files that define `X::` methods) and the window's (HostWidgets whole by the layout's too); a
widget the window hands alone to a concern not its writer is a pointer to const, a QObject or a
QWidget (`.search = _ui.library.search` into `const QLineEdit* search;`); and the window's own files change what a widget shows (`_ui.<struct>.<widget>->set...(` but the focus,
select, add, insert, remove, take, clear, show, hide, toggle, click), on the widget or on a local
name for it, a pointer or a reference, only in its building (window_build_*.cpp) and its theme.

guard: every entry of a window, and every slot, timer and posted call of the rooms below ui/,
goes through the guard (velmora/base/guard.h, whose window part is velmora/ui/guard.h), as the
page says: a file under velmora/ calls `connect(` only as a guard's (`ctx.connect(` in the host
window, `window_guard().connect(` in the other windows, `logged_guard().connect(` or a room's own
guard's `_guard.connect(` below ui/, which take the slot's name; the database's own `db::connect`
is no slot's); QObject's own is called by the guard's headers alone. (An unqualified bare connect in the host window or a concern does
not compile; this catches the qualified form and every other window.) Likewise a single-shot
timer runs only through the guard's `later`, a menu entry with code of its own (a context
menu's) only through its `add_action`, and a posted call (`QMetaObject::invokeMethod`,
`QTimer::callOnTimeout`, `postEvent`) only through its `post` (a repeating timer's body: its `connect` to `timeout`), all
under a name:
`QTimer::singleShot`, an `addAction` given a callable and the posted forms stand in the guard's
headers alone, but for a callable that only gives a signal (whose receivers are guarded).

guard-names: every name given to the guard names the function it guards: the slot (`&X::name`),
the function a lambda calls, the function the guarded call stands in, or a method of its class
whose work the body carries on, so that "Error in <name>" in the log leads to the code.

surface: a leading underscore on a method means it is private: no class or struct of a header
under velmora/ declares a public or protected method, or a signal, whose name starts with one,
but for an override of another room's interface, whose name that room gives. What another
class, the window or a test calls has a plain name.

probes: what only tests call of the host window's classes is private, reached through the class's
probe (tests/support/probes.h): a public method of a class of a header in velmora/ui/main_window/
(main_window.h too; but the pure host_logic_* functions, the Host structs and overrides) is named by
some file under velmora/ as a member (`.x`, `->x`, `&C::x`), called qualified inside a body, or
called by its own class's files. Names are matched by name alone: one another class shares passes.

rows: every row of a setting (velmora/config/setting_rows.h) and of an option inside a value
setting (velmora/config/option_rows.h) stands in exactly one table of its file (`&setting::Name` in
LISTED_SETTINGS or STATE_SETTINGS, `&bgm_option::Name` in BGM_OPTIONS or BGM_REMEMBERED): a row in
no table would be neither written to a fresh file nor checked, and the compiler does not notice
it. A row is any variable of a row's kind (config/setting.h, or a file's alias of one), however it
is declared (inline or not, constexpr or const, `{...}` or `= {...}`) and in whatever namespace;
one declared in any other file of velmora/ stands in no table and is a fault too.

connection: the host window reaches the show through the show's services, never through the raw
connection: no file of velmora/ui/main_window/ calls `con()` (the show database's, or the Song
Maker's `main_con`), but in a forward of one statement over the show database, a function taking
a `ShowDB&` whose body hands its connection to the function of the same name
(`songs_from_files(const db::ShowDB& sdb, ...) { return songs_from_files(sdb.con(), ...); }`).

first-changes: docs/first-changes.md, linked from the README and from this page, names only
files that exist: every path in backticks that ends in a file's extension, under the repository's
root.

Run with `floors`, `files`, `folders`, `writers`, `guard`, `guard-names`, `surface`, `probes`,
`rows`, `connection` or `first-changes`; exits 1 with a line for each fault.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE = os.path.join(ROOT, "docs", "architecture.md")
SOURCES = os.path.join(ROOT, "velmora")
HOST_WINDOW = os.path.join(SOURCES, "ui", "main_window")
INCLUDE = re.compile(r'^\s*#\s*include\s+"velmora/([^"]+)"', re.M)


def page():
    with open(PAGE, encoding="utf-8") as f:
        return f.read()


def table_rows(text, header):
    """The cells of each numbered row of the first table under `header` (its first cells)."""
    in_table = False
    for line in text.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not in_table:
            in_table = cells[:len(header)] == header
            continue
        if not line.startswith("|"):
            break
        if cells[0].isdigit():
            yield cells


def floors_table(text):
    """Room name -> floor, from the rows of the floors table."""
    floors = {}
    for cells in table_rows(text, ["floor", "room", "owns"]):
        for room in re.findall(r"`([^`]+)/`", cells[1]):
            floors[room] = int(cells[0])
    return floors


def sources():
    for folder, _, names in os.walk(SOURCES):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, SOURCES), path


def check_floors(text):
    floors = floors_table(text)
    faults = []
    if not floors:
        return ["the page has no floors table (| floor | room | owns |)"]
    for room in sorted(os.listdir(SOURCES)):
        if os.path.isdir(os.path.join(SOURCES, room)) and room not in floors:
            faults.append(f"velmora/{room}/ stands on no floor of the page's table")
    for rel, path in sources():
        room = rel.split(os.sep)[0]
        with open(path, encoding="utf-8", errors="replace") as f:
            body = f.read()
        for target in INCLUDE.findall(body):
            to = target.split("/")[0]
            if to == room or room not in floors:
                pass
            elif to not in floors:
                faults.append(f"velmora/{rel} includes velmora/{target}: {to}/ stands on no floor")
            elif floors[to] >= floors[room]:
                faults.append(
                    f"velmora/{rel} (floor {floors[room]}) includes velmora/{target} "
                    f"(floor {floors[to]}): a room includes only rooms on lower floors")
            if (target == "ui/main_window/main_window.h"
                    and not rel.startswith(os.path.join("ui", "main_window") + os.sep)
                    and rel != os.path.join("ui", "startup.cpp")):
                faults.append(f"velmora/{rel} includes main_window.h: only ui/main_window/ and "
                              "ui/startup.cpp do")
    return faults + check_themes(text)


PLATFORM = os.path.join(SOURCES, "platform")


def check_themes(text):
    """platform/'s files by theme: each in a sub-folder of the page's theme table, in its order."""
    order = {}
    for cells in table_rows(text, ["order", "theme", "holds"]):
        for folder in re.findall(r"`([^`/]+)/`", cells[1]):
            order[folder] = int(cells[0])
    if not order:
        return ["the page has no table of platform/'s themes (| order | theme | holds |)"]
    faults = [f"velmora/platform/{name} stands beside the themes' sub-folders, in none of them"
              for name in sorted(os.listdir(PLATFORM)) if os.path.isfile(os.path.join(PLATFORM, name))]
    return faults + check_sub_folder_order(PLATFORM, "velmora/platform/", order, "velmora/platform/", "theme")


def check_sub_folder_order(base, include_prefix, order, shown, kind):
    """Every sub-folder of `base` stands in `order`, and a file in one includes (as
    `include_prefix` + sub-folder/...) only the headers of a sub-folder of a lower order."""
    faults = []
    for name in sorted(os.listdir(base)):
        if os.path.isdir(os.path.join(base, name)) and name not in order:
            faults.append(f"{shown}{name}/ stands in no row of the page's {kind} table")
    includes = re.compile(r'^\s*#\s*include\s+"' + re.escape(include_prefix) + r'([^"]+)"', re.M)
    for folder, _, names in os.walk(base):
        rel_folder = os.path.relpath(folder, base)
        if rel_folder == ".":
            continue
        sub = rel_folder.split(os.sep)[0]
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                body = f.read()
            rel = os.path.join(rel_folder, name)
            for target in includes.findall(body):
                to = target.split("/")[0] if "/" in target else None
                if to is None or to == sub:
                    continue
                if to not in order:
                    faults.append(f"{shown}{rel} includes {target}: {to}/ stands in no row")
                elif sub in order and order[to] >= order[sub]:
                    faults.append(f"{shown}{rel} ({sub}/, order {order[sub]}) includes {target} ({to}/, "
                                  f"order {order[to]}): a sub-folder includes only those below it")
    return faults


def host_window_section(text):
    match = re.search(r"^## The host window\n(.*?)(?=^## )", text, re.M | re.S)
    return match.group(1) if match else None


def check_files(text):
    section = host_window_section(text)
    if section is None:
        return ["the page has no section \"## The host window\""]
    faults = []
    named = sorted(set(re.findall(r"`([A-Za-z0-9_./]+\.(?:h|cpp))`", section)))
    if not named:
        return ["the host-window section names no file"]
    for name in named:
        if name.startswith("ui/"):
            path = os.path.normpath(os.path.join(SOURCES, name))
        else:
            path = os.path.normpath(os.path.join(HOST_WINDOW, name))
        if not path.startswith((HOST_WINDOW + os.sep) if not name.startswith("ui/") else SOURCES + os.sep):
            faults.append(f"`{name}` is not a file of velmora/ui/main_window/")
        elif not os.path.isfile(path):
            faults.append(f"`{name}` is named by the host-window section but "
                          f"{os.path.relpath(path, ROOT)} does not exist")
    return faults


def folders_table(text):
    """Sub-folder name -> order, from the rows of the host window's sub-folder table."""
    order = {}
    for cells in table_rows(host_window_section(text) or "", ["order", "sub-folder", "holds"]):
        for folder in re.findall(r"`([^`/]+)/`", cells[1]):
            order[folder] = int(cells[0])
    return order


HOST_INCLUDE = re.compile(r'^\s*#\s*include\s+"velmora/ui/main_window/([^"]+)"', re.M)


def check_folders(text):
    order = folders_table(text)
    if not order:
        return ["the host-window section has no sub-folder table (| order | sub-folder | holds |)"]
    faults = []
    for folder, _, names in os.walk(HOST_WINDOW):
        rel_folder = os.path.relpath(folder, HOST_WINDOW)
        if rel_folder == ".":
            continue
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                body = f.read()
            if "main_window.h" in HOST_INCLUDE.findall(body):
                faults.append(f"{os.path.join(rel_folder, name)} includes main_window.h: the sub-folders "
                              "stand below the composition root")
    return faults + check_sub_folder_order(HOST_WINDOW, "velmora/ui/main_window/", order, "velmora/ui/main_window/", "sub-folder")


WIDGET_STRUCT = re.compile(r"^struct (\w+) \{(?:\s*// writer: ([\w ]+))?\n(.*?)^\};", re.M | re.S)
WIDGET_FIELD = re.compile(r"^\s+\w+\* (\w+) = nullptr;", re.M)
WHOLE = "HostWidgets"
# The classes that take the whole HostWidgets: the layout sizes and docks every widget.
WHOLE_TAKERS = {"WindowLayout"}
WRITE_CALL = r"(?:->|\.)(?!setFocus\b)(?:set\w*|select\w*|add\w*|insert\w*|remove\w*|take\w*|clear|show|hide|toggle|click)\s*\("
WIDGET_WRITE = re.compile(r"\b_ui\.(\w+)\.(\w+)" + WRITE_CALL)
# A local name for a named widget, a pointer or a reference (`QLineEdit* search = _ui.library.search;`,
# `QLineEdit& box = *_ui.library.search;`): a write through it is the widget's write too.
WIDGET_ALIAS = re.compile(r"(?:\*|&|\bauto)\s*(?:const\s+)?(\w+)\s*=\s*\*?_ui\.(\w+)\.(\w+)\s*;")
# The window's files that build, lay out or colour every widget: no owner, but they may set them all.
ANY_WIDGET = re.compile(r"^(window_build_\w+|window_theme)\.cpp$")


def host_window_bodies(suffixes):
    bodies = {}
    for folder, _, names in os.walk(HOST_WINDOW):
        for name in names:
            if name.endswith(suffixes):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    bodies[os.path.relpath(path, HOST_WINDOW)] = f.read()
    return bodies


def check_writers(text):
    with open(os.path.join(HOST_WINDOW, "host_widgets.h"), encoding="utf-8") as f:
        structs = WIDGET_STRUCT.findall(f.read())
    faults = [f"host_widgets.h: {name} names no writer" for name, writer, _ in structs
              if name != WHOLE and not writer]
    writers = {name: writer.split() for name, writer, _ in structs if name != WHOLE}
    writers[WHOLE] = sorted(WHOLE_TAKERS)
    member_of = {}
    for name, _, body in structs:
        if name != WHOLE:
            member_of.update({field: name for field in WIDGET_FIELD.findall(body)})
    whole = next((body for name, _, body in structs if name == WHOLE), "")
    group_of = dict(re.findall(r"^\s+(\w+) (\w+);", whole, re.M))
    group_struct = {group: struct for struct, group in group_of.items()}
    if not writers or not group_struct:
        return faults + ["host_widgets.h: no widget structs, or no HostWidgets made of them"]
    bodies = host_window_bodies((".h", ".cpp"))
    # Each struct is named only by its writers' files (the header that declares the class, the
    # files that define its methods) and the window's: no other concern is handed it.
    names = re.compile(r"\b(" + "|".join(map(re.escape, writers)) + r")\b")
    for rel, body in sorted(bodies.items()):
        if rel in ("host_widgets.h", "main_window.h"):
            continue
        classes = set(re.findall(r"\b(\w+)::\w+\s*\(", body))
        classes |= set(re.findall(r"^\s*(?:class|struct) (\w+)\b[^;]*$", body, re.M))
        if "MainWindow" in classes:
            continue
        for m in names.finditer(body):
            struct = m.group(1)
            if not classes & set(writers[struct]):
                line = body.count("\n", 0, m.start()) + 1
                faults.append(f"{rel}:{line} names {struct}, whose writer is "
                              f"{' and '.join(writers[struct])}: only its writer is handed it")
    # One widget handed alone to a concern that is not its writer goes as something it cannot
    # write through: a pointer to const, or a QObject or QWidget to watch or place.
    headers = {rel: body for rel, body in bodies.items() if rel.endswith(".h")}
    for rel, body in sorted(bodies.items()):
        if not rel.endswith(".cpp") or "MainWindow::" not in body:
            continue
        for m in re.finditer(r"\.(\w+)\s*=\s*_ui\.(\w+)\.(\w+)\s*[,}]", body):
            member, group, widget = m.groups()
            hosts = list(re.finditer(r"\b(\w+?)(::Host|Host)\s*\{", body, 0))
            host = next((h for h in reversed(hosts) if h.start() < m.start()), None)
            struct = group_struct.get(group)
            if host is None or struct is None or member_of.get(widget) != struct:
                continue
            concern, kind = host.groups()
            if concern in writers[struct]:
                continue
            declares = re.compile(r"^\s*struct " + re.escape(concern + "Host") + r"\b" if kind == "Host"
                                  else r"^\s*class " + re.escape(concern) + r"\b[^;]*$", re.M)
            types = [t.strip() for h in headers.values() if declares.search(h)
                     for t in re.findall(r"^\s*([\w:<>* ]+?)\s*\b" + re.escape(member) + r";", h, re.M)]
            if not types or any(not re.fullmatch(r"const [\w:]+\s*\*|QObject\s*\*|QWidget\s*\*", t) for t in types):
                line = body.count("\n", 0, m.start()) + 1
                faults.append(f"{rel}:{line} hands {widget} to {concern} as {' or '.join(types) or '?'}, "
                              f"but its writer is {' and '.join(writers[struct])}: hand it as a pointer to "
                              "const, a QObject or a QWidget")
    # The window's own files change no widget but while building and colouring them.
    for rel, body in sorted(bodies.items()):
        if not rel.endswith(".cpp") or ANY_WIDGET.match(rel) or "MainWindow::" not in body:
            continue
        writes = [(m.start(), m.group(1), m.group(2)) for m in WIDGET_WRITE.finditer(body)]
        for alias in WIDGET_ALIAS.finditer(body):
            through = re.compile(r"(?<![\w.>])" + re.escape(alias.group(1)) + WRITE_CALL)
            writes += [(m.start(), alias.group(2), alias.group(3)) for m in through.finditer(body, alias.end())]
        for at, group, widget in sorted(set(writes)):
            struct = group_struct.get(group)
            if struct and member_of.get(widget) == struct:
                line = body.count("\n", 0, at) + 1
                faults.append(f"{rel}:{line} changes {widget}, whose writer is "
                              f"{' and '.join(writers[struct])}: ask its writer")
    return faults


def checked_sources(check, ends=(".h", ".cpp")):
    """(relative path, path, body) of each source under velmora/ that `check` reads: all but
    the guard's own headers."""
    for rel, path in sources():
        shown = rel.replace(os.sep, "/")
        if not shown.endswith(ends) or shown in GUARD_HEADERS:
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            yield shown, path, f.read()


GUARD_HEADERS = ("base/guard.h", "ui/guard.h")
CONNECT = re.compile(r"(?<![\w])connect\s*\(")
# What may stand right before `connect(`: a guard's connection (the host window's context, or
# window_guard() of the other windows, logged_guard() or a guard of a room's own), the database's
# connect (its calls and its declaration), and the two declarations that stop a bare connect from
# compiling.
CONNECT_ALLOWED = re.compile(r"(?:\b_?ctx\.|\b(?:window|logged)_guard\(\)\.|\b_?guard\.|\bdb::|Database> |void |HostObject::|using Guard::)$")


def check_guard(text):
    faults = []
    if "ctx.connect" not in (host_window_section(text) or ""):
        faults.append("the host-window section does not say that slots connect through ctx.connect")
    for rel, _, raw in checked_sources("guard"):
        body = without_comments(raw)
        for match in CONNECT.finditer(body):
            before = body[max(0, match.start() - 20):match.start()]
            if not CONNECT_ALLOWED.search(before):
                line = body.count("\n", 0, match.start()) + 1
                faults.append(f"velmora/{rel}:{line} connects past the guard "
                              "(use the guard's connect with the slot's name)")
    return faults + check_entries()


def call_args(body, open_paren):
    """The top-level arguments of the call whose `(` stands at `open_paren`."""
    depth, start, args, quote, i = 0, open_paren + 1, [], None, open_paren
    while i < len(body):
        c = body[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(body[start:i])
                return args
        elif c == "," and depth == 1:
            args.append(body[start:i])
            start = i + 1
        i += 1
    return args


SINGLE_SHOT = re.compile(r"\bsingleShot\s*\(")
ADD_ACTION = re.compile(r"\baddAction\s*\(")
# A posted call: code queued to run later in an object's thread, past any guard.
POSTED = re.compile(r"\b(?:invokeMethod|callOnTimeout|postEvent)\s*\(")
ONLY_EMITS = re.compile(r"^\s*\[[^\]]*\]\s*(?:\(\s*\))?\s*\{\s*Q_EMIT [^;{}]+;\s*\}\s*$", re.S)


def check_entries():
    faults = []
    for rel, _, raw in checked_sources("guard"):
        body = without_comments(raw)
        for match in SINGLE_SHOT.finditer(body):
            args = call_args(body, match.end() - 1)
            if len(args) == 3 and ONLY_EMITS.match(args[2]):
                continue
            line = body.count("\n", 0, match.start()) + 1
            faults.append(f"velmora/{rel}:{line} starts a timer past the guard "
                          "(use the guard's later with the body's name)")
        for match in ADD_ACTION.finditer(body):
            if len(call_args(body, match.end() - 1)) > 1:
                line = body.count("\n", 0, match.start()) + 1
                faults.append(f"velmora/{rel}:{line} adds a menu entry past the guard "
                              "(use the guard's add_action with the entry's name)")
        for match in POSTED.finditer(body):
            args = call_args(body, match.end() - 1)
            if any(ONLY_EMITS.match(arg) for arg in args):
                continue
            line = body.count("\n", 0, match.start()) + 1
            faults.append(f"velmora/{rel}:{line} posts a call past the guard "
                          "(use the guard's post, or its connect to a timer's timeout, with the body's name)")
    return faults


# The guard's calls that take a name, and the name among their arguments.
GUARDED_CALL = re.compile(r"(?:\b_?ctx|\b(?:window|logged)_guard\(\)|\b_?guard)\s*\.\s*"
                          r"(connect|guard|guarded|later|add_action|post)\s*\(")
NAME_ARG = re.compile(r'^\s*"(\w*)"\s*$')
# A definition at the left margin, whose name is the last one before its `(`.
DEFINITION = re.compile(r"^[A-Za-z_][^;\n]*?(~?\w+)\s*\(", re.M)


def check_guard_names(text):
    """Every name given to the guard names the function it guards: one its body is or calls
    (the slot `&X::name`, a lambda calling `name(`), the function the guarded call stands in
    (a lambda written out in place), or a method of that function's class whose work the body
    carries on (a start's later steps report as the start), so "Error in <name>" leads to the
    code."""
    faults = []
    methods = {}
    for rel, _, raw in checked_sources("guard", (".h",)):
        for cls, _, method, _, _ in declared_methods(raw):
            methods.setdefault(cls, set()).add(method)
    for rel, _, raw in checked_sources("guard"):
        body = without_comments(raw, keep_strings=True)
        for match in GUARDED_CALL.finditer(body):
            args = call_args(body, match.end() - 1)
            names = [(i, NAME_ARG.match(arg).group(1)) for i, arg in enumerate(args) if NAME_ARG.match(arg)]
            if not names:
                continue
            at, name = names[0]
            rest = ",".join(args[:at] + args[at + 1:])
            if re.search(r"(?:::|\b)" + re.escape(name) + r"\b\s*(?:\(|[,)]|$)", rest):
                continue
            enclosing = [d for d in DEFINITION.finditer(body, 0, match.start())]
            if enclosing and enclosing[-1].group(1) == name:
                continue
            owner = re.search(r"\b(\w+)::~?\w+\s*\($", enclosing[-1].group(0)) if enclosing else None
            if owner and name in methods.get(owner.group(1), ()):
                continue
            line = body.count("\n", 0, match.start()) + 1
            faults.append(f"velmora/{rel}:{line} guards under \"{name}\", which names no function it "
                          "guards (name the slot, the function the body calls, or the one it stands in)")
    return faults


def without_comments(body, keep_strings=False):
    """The source with its comments blanked (lines kept), and the texts of its string literals
    too unless `keep_strings`."""
    def blank(m):
        token = m.group(0)
        if token.startswith('"'):
            return token if keep_strings else '""'
        return "\n" * token.count("\n")
    return re.sub(r'"(?:\\.|[^"\\\n])*"|//[^\n]*|/\*.*?\*/', blank, body, flags=re.S)


CLASS_OPEN = re.compile(r"\b(class|struct)\s+(\w+)(?:\s+final)?\s*(?::[^{;()]*)?\{")
ACCESS = re.compile(r"(public|private|protected)(?:\s+Q_SLOTS)?\s*:(?!:)|Q_SIGNALS\s*:")
METHOD = re.compile(r"(~?\w+)\s*\(")


def declaration_end(body, i):
    """Where the declaration whose parameters close before `i` ends: past its `;`, or past its
    body, a constructor's initialisers (`: _x(x), _y{y}`) included."""
    nest = 0
    while i < len(body):
        c = body[i]
        if c == "(":
            nest += 1
        elif c == ")":
            nest -= 1
        elif nest == 0 and c == ";":
            return i + 1
        elif nest == 0 and c == "{":
            depth, j = 1, i + 1
            while j < len(body) and depth:
                depth += {"{": 1, "}": -1}.get(body[j], 0)
                j += 1
            if not (body[i - 1].isalnum() or body[i - 1] == "_"):
                return j
            i = j
            continue
        i += 1
    return i


def declared_methods(body):
    """(class, access, name, line, declaration) of each method a header's classes declare."""
    body = without_comments(body)
    for opened in CLASS_OPEN.finditer(body):
        access = "private" if opened.group(1) == "class" else "public"
        depth, i = 1, opened.end()
        while i < len(body) and depth:
            c = body[i]
            if c in "{":
                depth += 1
            elif c == "}":
                depth -= 1
            elif depth == 1 and (i == 0 or not (body[i - 1].isalnum() or body[i - 1] in "_~:.>")):
                label = ACCESS.match(body, i)
                if label:
                    access = label.group(1) or "signals"
                    i = label.end()
                    continue
                method = METHOD.match(body, i)
                if method:
                    end = body.find(";", i)
                    brace = body.find("{", i)
                    stop = min(x for x in (end, brace, len(body)) if x >= 0)
                    yield (opened.group(2), access, method.group(1), body.count("\n", 0, i) + 1,
                           body[i:stop])
                    close = method.end() - 1
                    nest = 0
                    while close < len(body):
                        if body[close] == "(":
                            nest += 1
                        elif body[close] == ")":
                            nest -= 1
                            if not nest:
                                break
                        close += 1
                    i = declaration_end(body, close + 1)
                    continue
            i += 1


def check_surface(text):
    faults = []
    if "underscore" not in (host_window_section(text) or ""):
        faults.append("the host-window section does not say what a leading underscore means")
    for rel, _, body in checked_sources("surface", (".h",)):
        for cls, access, method, line, decl in declared_methods(body):
            if (access in ("public", "protected", "signals") and method.startswith("_")
                    and not re.search(r"\boverride\b", decl)):
                faults.append(f"{rel}:{line} {cls}::{method} is {access if access != 'signals' else 'a signal'}: "
                              "an underscore marks a private step (a plain name for what others call)")
    return faults


NOT_METHODS = {"void", "bool", "int", "double", "auto", "decltype", "sizeof", "static_assert", "alignas"}


def check_probes(text):
    """What only tests call of the host window's classes stays out of their public parts."""
    faults = []
    if "tests/support/probes.h" not in (host_window_section(text) or ""):
        faults.append("the host-window section does not say where tests reach what only they call")
    program = {}
    for rel, path in sources():
        with open(path, encoding="utf-8", errors="replace") as f:
            program[rel] = without_comments(f.read())
    # Every name the program reaches as a member (`.x`, `->x`, `&C::x`) or calls qualified inside a
    # body (an indented `C::x(`; a definition stands at the line's start).
    reached = set()
    for body in program.values():
        reached.update(a or b for a, b in re.findall(r"(?:\.|->)\s*(\w+)|&\s*\w+::(\w+)", body))
        reached.update(re.findall(r"^[ \t]+.*?\b\w+::(\w+)\s*\(", body, re.M))
    for folder, _, names in os.walk(HOST_WINDOW):
        for name in sorted(names):
            rel = os.path.relpath(os.path.join(folder, name), SOURCES)
            if not name.endswith(".h") or name.startswith("host_logic"):
                continue
            for cls, access, method, line, decl in declared_methods(program[rel]):
                if (access != "public" or method in (cls, "~" + cls) or method.startswith("operator")
                        or method in NOT_METHODS or cls == "Host" or cls.endswith(("Host", "Parts"))
                        or re.search(r"\boverride\b", decl) or method in reached):
                    continue
                if not _called_by_its_class(program, rel, cls, method, line):
                    faults.append(f"{rel}:{line} {cls}::{method} is public but only tests call it: "
                                  "keep it private and reach it through the class's probe "
                                  "(tests/support/probes.h)")
    return faults


def _called_by_its_class(program, header, cls, method, line):
    """Whether the class's own files call `method` unqualified, beyond declaring and defining it."""
    bare = re.compile(r"(?<![\w.>:~&])" + re.escape(method) + r"\s*\(")
    definition = re.compile(r"^\S.*\b" + re.escape(cls) + r"::" + re.escape(method) + r"\s*\(")
    own_file = re.compile(r"\b" + re.escape(cls) + r"::\w+\s*\(")
    for rel, body in program.items():
        if rel != header and not own_file.search(body):
            continue
        for i, text in enumerate(body.split("\n"), 1):
            if (rel == header and i == line) or definition.match(text):
                continue
            if bare.search(text):
                return True
    return False


ROW_FILES = [os.path.join(SOURCES, "config", "setting_rows.h"), os.path.join(SOURCES, "config", "option_rows.h")]
# The kinds of a row (config/setting.h); a file's own aliases of them (`using WholeInt = ...`) count too.
ROW_KINDS = r"(?:FlagSetting|WholeSetting\s*<\s*\w+\s*>|DecimalSetting|TextSetting|ChoiceSetting|TextListSetting|ValueSetting)"
ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*(?:(?:::)?velmora::)?(?:config::)?" + ROW_KINDS + r"\s*;")
# A table of rows, written with std::to_array or as a std::array, with `=` or without.
TABLE = re.compile(r"\b(?:auto\s+(\w+)\s*=\s*std::to_array\s*<\s*SettingRow\s*>\s*\(\s*\{(.*?)\}\s*\)"
                   r"|std::array\s*<\s*SettingRow\s*,[^>]*>\s*(\w+)\s*=?\s*\{(.*?)\})\s*;", re.S)
SCOPE = re.compile(r"\b(?:namespace\s+([\w:]+)|(?:class|struct)\s+(\w+)(?:\s+final)?(?:\s*:[^{;()]*)?)\s*\{")


def row_declarations(body, kinds):
    """(qualified name, line) of every variable of a row kind `body` declares (comments and strings
    blanked), however it is written: inline or not, constexpr or const, `{...}` or `= {...}`, in any
    namespace or class (the name without `velmora::config::`)."""
    decl = re.compile(r"(?<![\w:<,(&*])(?:(?:::)?velmora::)?(?:config::)?(?:" + kinds + r")\s+(?:const\s+)?(\w+)\s*(?=[{=;,\[])")
    scopes = []  # (close position, name or None)
    opens = {}
    for m in SCOPE.finditer(body):
        opens[m.end() - 1] = m.group(1) or m.group(2)
    stack, spans = [], []
    for i, c in enumerate(body):
        if c == "{":
            stack.append((i, opens.get(i)))
        elif c == "}" and stack:
            start, name = stack.pop()
            spans.append((start, i, name))
    for m in decl.finditer(body):
        names = [name for start, end, name in sorted(spans) if start < m.start() < end and name]
        path = "::".join(names).split("::")
        path = [p for p in path if p]
        while path[:2] == ["velmora", "config"]:
            path = path[2:]
        yield "::".join(path + [m.group(1)]), body.count("\n", 0, m.start()) + 1


def check_rows(text):
    faults = []
    kinds = ROW_KINDS
    for path in ROW_FILES:
        with open(path, encoding="utf-8") as f:
            aliases = ALIAS.findall(without_comments(f.read()))
        kinds += "".join("|" + a for a in aliases)
    for path in ROW_FILES:
        with open(path, encoding="utf-8") as f:
            body = without_comments(f.read())
        rel = os.path.relpath(path, SOURCES)
        tables = [(m.group(1) or m.group(3), m.group(2) or m.group(4)) for m in TABLE.finditer(body)]
        rows = {name: 0 for name, _ in row_declarations(body, kinds)}
        if not rows or not tables:
            faults.append(f"{rel}: no rows or no tables found")
            continue
        for name, entries in tables:
            for entry in re.findall(r"&\s*((?:\w+\s*::\s*)*\w+)", entries):
                entry = re.sub(r"\s+", "", entry)
                entry = re.sub(r"^(?:::)?(?:velmora::)?(?:config::)?", "", entry)
                if entry not in rows:
                    faults.append(f"{rel}: {name} lists {entry}, which is no row of the file")
                else:
                    rows[entry] += 1
        for row, count in rows.items():
            if count != 1:
                faults.append(f"{rel}: {row} stands in {count} tables (a row stands in exactly one)")
    # A row anywhere else would stand in no table at all.
    for rel, path in sources():
        if path in ROW_FILES:
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            body = without_comments(f.read())
        for name, line in row_declarations(body, kinds):
            faults.append(f"velmora/{rel}:{line} declares the row {name} outside the row files "
                          "(config/setting_rows.h, config/option_rows.h), in no table")
    return faults


FIRST_CHANGES = os.path.join(ROOT, "docs", "first-changes.md")
NAMED_PATH = re.compile(r"`([A-Za-z0-9_./-]+/[A-Za-z0-9_.-]+\.(?:h|cpp|py|md|txt|cmake))`")


# A call of a connection getter: the show database's `con()`, the Song Maker's `main_con()`.
CON_CALL = re.compile(r"(?:(?:\.|->)\s*con|\bmain_con)\s*\(\s*\)")
# A forward of one statement over the show database: `f(..., const db::ShowDB& sdb, ...) {
# return f(sdb.con(), ...); }` (a constructor's delegation, `: F(sdb.con(), ...) {}`, too).
CON_FORWARD = re.compile(
    r"(\w+)\s*\([^(){};]*\bShowDB\s*&\s*(\w+)[^(){};]*\)\s*(?:const\s*)?"
    r"(?:\{\s*(?:return\s+)?|:\s*)(\w+)\s*\(\s*\2\s*\.\s*con\s*\(\s*\)[^;{}]*\)\s*(?:;\s*\}|\{\s*\})")


def check_connection(text):
    faults = []
    for rel, body in sorted(host_window_bodies((".h", ".cpp")).items()):
        code = without_comments(body)
        forwards = [m.span() for m in CON_FORWARD.finditer(code) if m.group(1) == m.group(3)]
        for match in CON_CALL.finditer(code):
            if any(start <= match.start() < end for start, end in forwards):
                continue
            line = code.count("\n", 0, match.start()) + 1
            faults.append(f"velmora/ui/main_window/{rel}:{line} takes the show database's raw connection "
                          "(give the room that owns the data a service over db::ShowDB)")
    return faults


def check_first_changes(text):
    faults = []
    if "first-changes.md" not in text:
        faults.append("docs/architecture.md does not link first-changes.md")
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        if "docs/first-changes.md" not in f.read():
            faults.append("README.md does not link docs/first-changes.md")
    if not os.path.isfile(FIRST_CHANGES):
        return faults + ["docs/first-changes.md does not exist"]
    with open(FIRST_CHANGES, encoding="utf-8") as f:
        body = f.read()
    sections = re.split(r"^## ", body, flags=re.M)
    named = 0
    for part in sections[1:]:
        title = part.splitlines()[0].strip()
        for path in NAMED_PATH.findall(part):
            named += 1
            if not os.path.isfile(os.path.join(ROOT, path)):
                faults.append(f"docs/first-changes.md ({title}) names `{path}`, which does not exist")
    if not named:
        faults.append("docs/first-changes.md names no file")
    return faults


def main():
    checks = {"floors": check_floors, "files": check_files, "folders": check_folders,
              "writers": check_writers, "guard": check_guard, "guard-names": check_guard_names,
              "surface": check_surface, "probes": check_probes, "rows": check_rows,
              "connection": check_connection,
              "first-changes": check_first_changes}
    if len(sys.argv) != 2 or sys.argv[1] not in checks:
        print("usage: architecture_page_test.py floors|files|folders|writers|guard|guard-names|surface|probes|rows|connection|"
              "first-changes",
              file=sys.stderr)
        return 2
    faults = checks[sys.argv[1]](page())
    for fault in faults:
        print(fault)
    print(f"{sys.argv[1]}: {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

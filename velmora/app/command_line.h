#pragma once
// What the host program answers on its command line without starting: "--version" and
// "--help" on standard output, and the refusal of an option it does not take. Nothing here
// needs a display, opens a window, makes a folder or writes a log: it runs before all of them.

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace velmora::app {

// "velmorahost <version>".
QString version_text();
// The short usage: the options the program takes, as its manual page states them.
QString usage_text();

// The command line `args` (the program first) of a process in the host role: nothing when the
// host is to start; otherwise the exit status, its answer written ("--version", "--help": the
// text to `out`, 0; anything else it does not take: one line to `err`, 2). The other roles'
// command lines ("--marquee" anywhere, "--install-update") and Qt's own options (-platform,
// -session, -display, ...) start as they always have. The Access reader's role is taken before
// (main does).
std::optional<int> answer_command_line(const QStringList& args, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace velmora::app

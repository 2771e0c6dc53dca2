#pragma once
// The marquee helper role: a second copy of the program started with "--marquee <server> <window id>".

#include <QStringList>

namespace velmora::marquee {

// Runs the helper to its end and returns the process exit status: 2 when the server name or
// the window id is missing or the id is not a number, 3 when the host cannot be reached.
int run_helper(const QStringList& args);

}  // namespace velmora::marquee

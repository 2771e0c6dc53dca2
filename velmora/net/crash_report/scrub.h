#pragma once
// Taking personal details out of log text before it leaves the computer, and the name of the
// operating system for reports. Pure functions; any thread.

#include <QString>

namespace velmora::net::crash_report {

// Every absolute path (spaces included, on any root or drive) becomes its file type
// ("<file.mp3>") or "<folder>"; the singer names and song titles of the program's own log lines
// become "<singer>" and "<title>"; quoted text becomes '...' or "...", e-mail addresses "<email>",
// the home folder "~"; the program's own trace references keep their place in the source tree.
// Lines stay lines; the result holds at most 6000 characters.
QString scrub(const QString& text);

// "Windows 11 (build 26100)" on Windows, else the system name and its release ("Linux 6.1.0").
QString os_name();
// The same from the platform's three texts: system name, release and version.
QString os_name_of(const QString& system, const QString& release, const QString& version);

// The first `n` characters (code points) of text, and the last `n`.
QString left_chars(const QString& text, qsizetype n);
QString right_chars(const QString& text, qsizetype n);

}  // namespace velmora::net::crash_report

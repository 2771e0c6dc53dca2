#pragma once
// Scripted marquee helpers: a test program started with "--marquee <server> <window id>" (as a
// strip starts its helper) runs one of these instead of the real helper when the environment
// names a script, so a strip's tests can show the faults a real helper does not.

#include <QString>
#include <QStringList>

namespace velmora::test {

// The environment variable that names the script; the test sets it before the strip starts.
inline constexpr const char* MARQUEE_SCRIPT = "VELMORA_TEST_MARQUEE_SCRIPT";
// A file the "record" script appends every line from the strip to.
inline constexpr const char* MARQUEE_RECORD = "VELMORA_TEST_MARQUEE_RECORD";

// Scripts:
//   "never"      never connects (ends by itself after 30 s)
//   "mute"       connects and says nothing until the strip hangs up
//   "fail"       connects, says "fail" and ends with status 4
//   "ready-exit" connects, says "ready" and ends with status 0 shortly after
//   "record"     connects, says "ready" and appends every line it receives to MARQUEE_RECORD
int run_marquee_script(const QStringList& argv, const QString& script);

}  // namespace velmora::test

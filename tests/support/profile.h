#pragma once
// Each test process runs with its own temporary profile: XDG_CONFIG_HOME points at a fresh
// temporary folder before the program's paths are first read, so nothing touches the real home.

#include <QString>

namespace velmora::test {

// The temporary profile folder of this test process (XDG_CONFIG_HOME).
QString profile_dir();
// A fresh empty folder inside the profile for the calling test.
QString make_temp_dir(const QString& name = QStringLiteral("tmp"));
// Whole text of a file ("" when it is missing).
QString read_text(const QString& path);
// Writes bytes to a file (making its folder); returns the path.
QString write_file(const QString& path, const QByteArray& data);
// The program's log file in the profile, read whole.
QString read_log();
// Makes `config_home` a profile a started program can use as its XDG_CONFIG_HOME: its Documents
// folder (where backups go by default) is inside it, never the real home's. Returns config_home.
QString child_profile(const QString& config_home);

}  // namespace velmora::test

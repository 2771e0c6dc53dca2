#pragma once
// Each test process runs with its own temporary profile: XDG_CONFIG_HOME points at a fresh
// temporary folder before the program's paths are first read, so nothing touches the real home.

#include <QProcessEnvironment>
#include <QString>

namespace velmora::test {

// Points every per-user folder of this process (and of the programs it starts) into `root`:
// HOME, XDG_CONFIG_HOME (the root itself), the data, cache and state folders, a private
// XDG_RUNTIME_DIR and the Documents folder. False when a folder cannot be made.
bool use_profile(const QString& root);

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

// The program's log from the moment this mark is made on: the tests of one process share the
// log file, so a test that looks for a line (or its absence) reads only its own part.
class LogMark {
public:
    LogMark();
    QString text() const;

private:
    qint64 _start = 0;
};
// Makes `config_home` a profile a started program can use as its XDG_CONFIG_HOME: its Documents
// folder (where backups go by default) is inside it, never the real home's. Returns config_home.
QString child_profile(const QString& config_home);

// A started program's own profile and runtime folder (mode 0700), fresh, and the environment
// that points it at them and at the X display `display` (platform xcb).
struct ChildProfile {
    QString profile;
    QString runtime;
    QProcessEnvironment env(const QString& display) const;
};
ChildProfile make_child_profile();

}  // namespace velmora::test

/*
 * Puts a script named xdg-open ahead of the real one by changing this process's PATH, which child
 * processes inherit. One record file serves as the mailbox: the script renames it into place, and
 * next_run reads and deletes it.
 */
#include "tests/support/fake_opener.h"

#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QFile>

namespace velmora::test {

FakeOpener::FakeOpener() : _old_path(qgetenv("PATH")) {
    _bin = make_temp_dir(QStringLiteral("fake-opener"));
    _record = _bin + QStringLiteral("/args.txt");
    QFile script(_bin + QStringLiteral("/xdg-open"));
    if (script.open(QIODevice::WriteOnly)) {
        // The record appears whole: written aside, then renamed.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\n"
                                    "mv '%1.tmp' '%1'\n")
                         .arg(_record)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", _bin.toUtf8() + ":" + _old_path);
}

FakeOpener::~FakeOpener() { qputenv("PATH", _old_path); }

QStringList FakeOpener::next_run(int timeout_ms) {
    if (!wait_until([&] { return QFile::exists(_record); }, timeout_ms)) return {};
    QFile f(_record);
    QStringList args;
    if (f.open(QIODevice::ReadOnly)) {
        args = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        // Each argument ends in a line feed, so the split leaves an empty last piece; a run
        // without arguments gives an empty list.
        if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
    }
    f.close();
    // Frees the name, so that the next wait sees a new run.
    QFile::remove(_record);
    return args;
}

}  // namespace velmora::test

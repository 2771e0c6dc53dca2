#pragma once
// Folder entries that must never be read as files, each named like a song: a walk over a
// folder that holds them has to end, and list only the folder's plain files.

#include <QString>
#include <QStringList>

namespace velmora::test {

struct SpecialFiles {
    // Full paths of the entries made: "pipe<ext>" (a named pipe), "zero<ext>" (a link to
    // /dev/zero), "socket<ext>" (a local socket), "loop<ext>" (a link to itself), "dangling<ext>"
    // (a link to nothing), "up" (a link to the folder itself) and "locked<ext>" (a plain
    // file nobody may read; the superuser still can).
    QStringList made;
    // The entries no walk may list: all but "locked<ext>", which is a plain file.
    QStringList never_listed;
};

// Makes the entries in `dir` (created when missing). Fails the running test when one can't be
// made.
SpecialFiles make_special_files(const QString& dir, const QString& ext = QStringLiteral(".mp3"));

}  // namespace velmora::test

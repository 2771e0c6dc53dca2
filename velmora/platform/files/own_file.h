#pragma once
// A small file of the program's own in its data folder (a record a helper left for the next
// start), read so that nothing else standing at its path can hang or fool the start: opened
// without following a link and without waiting (a named pipe blocks an open for reading until a
// writer comes), then checked as it is open: a regular file of this user's, of at most a cap.

#include <QByteArray>
#include <QString>

namespace velmora::platform {

struct OwnFile {
    enum class State {
        Missing,     // nothing there
        Read,        // `data` holds the whole file
        Link,        // a symbolic link (not followed)
        NotRegular,  // a folder, a named pipe, a socket or a device
        NotOurs,     // another user's file
        TooLarge,    // more than the cap
        Unreadable,  // it could not be opened or read
    };
    State state = State::Missing;
    QByteArray data;
    // With `check_lock`: a process holds a lock on the file (flock), so its writer still runs.
    bool locked = false;
};

// Reads the file at `path`, at most `cap` bytes; with `check_lock`, also whether another process
// holds a flock on it (then `data` is left empty).
OwnFile read_own_file(const QString& path, qint64 cap, bool check_lock = false);

// A data file of the program's own read at start (settings, caches, drafts): like read_own_file,
// but a link is followed (a profile may keep its files elsewhere) and the owner is not asked; a
// named pipe, a folder or a device is passed over without waiting. A negative `cap` reads the
// whole file.
OwnFile read_data_file(const QString& path, qint64 cap = -1);

// What is wrong with a file that was passed over, for the log: "is a symbolic link", "is not a
// regular file", "belongs to another user", "is larger than <cap> bytes", "could not be read";
// empty for Missing and Read.
QString own_file_problem(OwnFile::State state, qint64 cap);

// Takes away what stands at `path` when it was passed over and may go: a link (not what it points
// to), a named pipe or socket, a file too large; a folder, a device and another user's file are
// left. True when something was removed.
bool remove_passed_over(const QString& path, OwnFile::State state);

}  // namespace velmora::platform

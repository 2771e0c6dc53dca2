#pragma once
// Looking at the entries of folders the program does not own (music folders, download folders,
// drives) before anything reads them: only regular files are ever opened, so a named pipe, a
// device, a socket or a link to one can't hang a walk or feed it without end. The walks do not
// descend through links to folders, so none can go round a loop.
//
// Pure file-system checks; any thread.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <filesystem>

namespace velmora::platform {

enum class EntryKind {
    Missing,  // gone, unreadable, or a link that leads nowhere
    File,     // a regular file (also through a link)
    Folder,   // a folder (also through a link)
    Special,  // a named pipe, a device, a socket, or a link to one of them
};

struct EntryInfo {
    EntryKind kind = EntryKind::Missing;
    bool link = false;  // the entry itself is a symbolic link
    qint64 size = 0;    // of what it leads to
    double mtime = 0;   // seconds since the epoch, with the fraction the file system keeps
};

// What the entry at `path` is: its own status, and through a link the status of the target.
// A special entry is logged at debug level ("skipped special file: <path>") so that a walk
// that leaves it out says why.
EntryInfo entry_info(const QString& path);
// The same for a path in the file system's own form (what a listing gives).
EntryInfo entry_info_native(const QByteArray& native);
EntryInfo entry_info(const std::filesystem::path& path);

// Whether `path` is a regular file, or a link to one: the one check before any outside file is
// opened for reading.
bool is_regular_file(const QString& path);
bool is_regular_file_native(const QByteArray& native);
bool is_regular_file(const std::filesystem::path& path);
// The same for an entry of a listing: a plain file is told by the listing's own type, with no
// status read; only links and other kinds are looked at.
bool is_regular_file(const std::filesystem::directory_entry& entry);

}  // namespace velmora::platform

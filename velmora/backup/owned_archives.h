#pragma once
// Which archives in a backup folder this profile wrote. A backup folder may be shared (a stick
// taken from one venue's computer to another's, a folder other accounts of the computer write
// in), and there a file's name or time says nothing of whose it is. So every archive carries a
// mark in its zip comment: the profile that wrote it (a random id kept in the data folder,
// DATA_DIR/"backup-owner.json") and its number in that profile's order of writing. Only
// archives with this profile's mark, of this account's own where the system tells, are pruned or
// replaced.
//
// Any thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::backup {

struct ArchiveMark {
    QString profile;
    qint64 serial = 0;  // rises with every archive the profile writes
    bool operator==(const ArchiveMark&) const = default;
};

// A mark for an archive about to be written: this profile's id (made at its first archive) and a
// number above every one it gave before (the time in milliseconds, or one more than the last
// when the clock has gone back), recorded before it is returned. Throws OSError when the record
// can't be written.
ArchiveMark new_mark();
// The record's next form while new_mark writes it; only a kill in that moment leaves it behind.
QString record_part_path();

// The zip comment that carries a mark, and the mark a zip comment carries (none for any other).
QByteArray mark_comment(const ArchiveMark& mark);
std::optional<ArchiveMark> mark_of_comment(const QByteArray& comment);

// The mark of the archive at `path` when this profile wrote it: a plain file (never through a
// link) of this account's own, whose zip comment is this profile's mark. None for anything else,
// and on any failure; nothing but a plain file is ever opened.
std::optional<ArchiveMark> own_mark(const QString& path);

struct OwnArchive {
    QString path;
    qint64 serial = 0;
};
// This profile's archives directly in `folder` whose names are `prefix`...`suffix`, the one
// written first first. An entry that can't be read is passed over.
QList<OwnArchive> own_archives(const QString& folder, const QString& prefix, const QString& suffix);

}  // namespace velmora::backup

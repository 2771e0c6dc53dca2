#pragma once
// Backup archives: one zip with a consistent copy of the show database, the singer history
// as CSV, the settings file and a read-me; written on demand or automatically, the
// automatic ones pruned to the newest thirty.

#include "velmora/backup/progress.h"
#include "velmora/base/errors.h"
#include "velmora/config/settings.h"

#include <QDateTime>
#include <QString>

namespace velmora::backup {

// What the host is told when a backup is asked for while another is being written.
QString busy_line();

// A backup that failed because the disk holding `folder` (the backup folder, or the program's
// data folder where the copy is made) is full; the message is the failure's detail, for the log.
class DiskFullError : public OSError {
public:
    DiskFullError(const QString& detail, const QString& folder) : OSError(detail), _folder(folder) {}
    const char* type_name() const override { return "DiskFullError"; }
    const QString& folder() const { return _folder; }

private:
    QString _folder;
};

// What the host is told when a backup couldn't be saved because the disk that holds `folder` is
// full: the box's text, and the status line's.
QString disk_full_text(const QString& folder);
QString disk_full_line(const QString& folder);
// The folder whose disk was full when the backup failed with `e`, or empty for any other failure.
QString full_disk_of(const std::exception_ptr& e);

// Automatic archives kept after an automatic backup.
inline constexpr int AUTO_KEEP = 30;

// "Velmora Host Backup 2024-05-03 2130.zip", with " (auto)" before ".zip" for automatic ones;
// the `n`th name of that minute and kind (n > 1) has " (n)" after the time, for an archive whose
// first name another host's file holds.
QString archive_name(const QDateTime& when, bool is_auto, int n = 1);

// The read-me: seven lines, each ended by "\n" (English names whatever the locale).
QString readme_text(const QDateTime& when, const QString& reason, qint64 singers, qint64 songs);

// The user's Documents folder joined with "Velmora Host Backups". Creates nothing, never fails.
QString default_dir();

// The folder in use (`backup_folder`, else default_dir()), created with its parents.
// Throws OSError when it cannot be created.
QString backup_dir(const config::Settings& settings);

// Keeps the newest AUTO_KEEP automatic archives this profile wrote in `folder`, in the order it
// wrote them (owned_archives.h), and `written` (the archive just written) whatever its place;
// nothing else in the folder goes or counts. An entry that cannot be removed is passed over.
void prune_auto_backups(const QString& folder, const QString& written = QString());

// Writes one archive, marked as this profile's (owned_archives.h), and returns its path; sets
// `last_backup_at` and saves the settings. The settings' queued saves reach the file before the
// archive takes it. An archive of this profile of the same minute and kind is replaced; a file
// of anyone else's at that name never is: the archive takes the next free name.
// Every failure raises (DiskFullError when a disk it writes to is full); a failed backup never
// leaves a file under the final ".zip" name, nor any temporary (leftovers.h).
// `folder`, when given, is used (and made) in place of the settings' backup folder.
QString make_backup(config::Settings& settings, bool is_auto = false, const QString& reason = QString(),
                    const QString& folder = QString());

// make_backup in two parts, for a backup written on a worker thread: write_backup writes the
// archive into `folder` (made with its parents) and prunes the automatic ones, touching no
// settings (callable from any thread; whoever starts it flushes the settings first so the archive
// holds their latest save); note_backup then sets `last_backup_at`, saves the
// settings and logs the archive, on the settings' thread. Failures raise as in make_backup.
// `progress`, when given, is told how far the archive has come.
QString write_backup(const QString& folder, bool is_auto, const QString& reason, const Progress& progress = {});
void note_backup(config::Settings& settings, const QString& archive);

}  // namespace velmora::backup

#pragma once
// Restoring a backup in three steps: while the program runs, a chosen backup (an archive or a
// database file) is checked and staged; once the host has said Yes the staged file becomes the
// pending restore; at the next start, before anything opens the database, the old database is
// saved and the pending one takes its place. A staged file without the Yes is removed by the
// next start (sweep_start_leftovers) and never applied.

#include "velmora/backup/copies.h"
#include "velmora/backup/progress.h"

#include <QString>

namespace velmora::backup {

// DATA_DIR/"restore-pending.db": a checked database the host agreed to, waiting for the next start.
const QString& PENDING_RESTORE();
// DATA_DIR/"restore-staged.db": a checked database waiting for the host's answer.
QString staged_restore_path();
// DATA_DIR/"restore-check.db": the check copy, only while stage_restore runs.
QString restore_check_path();

// The largest database taken from a backup: a database file, or the member taken out of an
// archive (streamed, never held).
inline constexpr qint64 RESTORE_MEMBER_LIMIT = qint64(2) * 1024 * 1024 * 1024;

// Checks the backup at `path` and stages it: a new database of the program's own tables holding
// the backup's rows (made as DATA_DIR/"restore-own.db" and renamed to staged_restore_path());
// returns the backup's counts. Anything but a plain file (a named pipe, a device, a socket, a
// link to one) is refused before it is opened. Refusals raise UserError with a sentence for the
// host; other failures raise the underlying error. Never touches the live database.
// `progress` is told how far the check and staging have come.
Counts stage_restore(const QString& path, qint64 member_limit = RESTORE_MEMBER_LIMIT, const Progress& progress = {});

// The host said Yes: the staged restore becomes the pending one. Throws OSError when nothing is
// staged or it cannot be renamed.
void confirm_restore();
// The host said No (or could not answer): the staged restore is removed. Throws OSError when it
// stays.
void unstage_restore();

// At start-up, before any connection exists: checks the pending restore again (a damaged one is
// moved aside to DATA_DIR/"restore-damaged.db" and not applied), saves the live database to
// backups/"before-restore-YYYYMMDD-HHMMSS.db" (written whole under another name first) and
// moves the pending restore into its place. True when a restore was applied; failures are
// logged and leave the restore pending.
bool apply_pending_restore();

}  // namespace velmora::backup

#pragma once
// Restoring a backup in two steps: while the program runs, a chosen backup (an archive or a
// database file) is checked and set aside as the pending restore; at the next start, before
// anything opens the database, the old database is saved and the pending one takes its place.

#include "velmora/backup/copies.h"
#include "velmora/backup/progress.h"

#include <QString>

namespace velmora::backup {

// DATA_DIR/"restore-pending.db": a checked database waiting for the next start.
const QString& PENDING_RESTORE();
// DATA_DIR/"restore-check.db": the check copy, only while stage_restore runs.
QString restore_check_path();

// The largest database taken from a backup: a database file, or the member taken out of an
// archive (streamed, never held).
inline constexpr qint64 RESTORE_MEMBER_LIMIT = qint64(2) * 1024 * 1024 * 1024;

// Checks the backup at `path` and makes the pending restore of it: a new database of the
// program's own tables holding the backup's rows (made as DATA_DIR/"restore-own.db" and
// renamed); returns the backup's counts. Refusals raise UserError with a sentence for the
// host; other failures raise the underlying error. Never touches the live database.
// `progress` is told how far the check and staging have come.
Counts stage_restore(const QString& path, qint64 member_limit = RESTORE_MEMBER_LIMIT, const Progress& progress = {});

// At start-up, before any connection exists: checks the pending restore again (a damaged one is
// moved aside to DATA_DIR/"restore-damaged.db" and not applied), saves the live database to
// backups/"before-restore-YYYYMMDD-HHMMSS.db" (written whole under another name first) and
// moves the pending restore into its place. True when a restore was applied; failures are
// logged and leave the restore pending.
bool apply_pending_restore();

}  // namespace velmora::backup

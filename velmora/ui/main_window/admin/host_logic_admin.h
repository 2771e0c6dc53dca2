#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Show administration: renamed files, history import, New Night, backups (host_logic_admin.cpp).

#include <QString>
#include <QtGlobal>

#include <optional>

class QDateTime;

namespace velmora::ui::host_logic {

// "Singer history updated: 3 renamed song(s) found under their new names."
QString renames_status_line(qint64 songs);
// The box after a rename list was imported: pairs read, then what the repair changed.
QString rename_list_result(qint64 read, qint64 songs, qint64 history, qint64 queue);
// The history import's question before reading a database; `source` may be empty.
QString import_question(const QString& source, const QString& chosen_path);
// The history import's result box text, counts grouped "1,234".
QString import_summary(qint64 singers_new, qint64 singers_existing, qint64 history_imported, qint64 history_skipped,
                       qint64 matched_to_library, qint64 keys_saved);
// The hours a show lies idle before New Night is offered.
inline constexpr double NEW_NIGHT_IDLE_HOURS = 8.0;
// The start-up offer's question for a rotation of `count` singers last used at `last_activity`
// ("yyyy-MM-dd HH:mm:ss", local time), or none when the rotation is empty, nothing is stored, or
// less than 8 hours have passed by `now`. Throws ValueError for a time that does not parse.
std::optional<QString> new_night_offer(qsizetype count, const QString& last_activity, const QDateTime& now);
// The status line after Bring Back Last Rotation.
QString bring_back_line(int brought);

// A backup job's line on the status bar once it has taken a while: what it does and how far it
// has come ("Checking the backup... 42%").
QString backup_progress_line(const QString& doing, int percent);
// Seconds a backup job runs before its line tells how far it has come.
inline constexpr double BACKUP_PROGRESS_AFTER = 2.0;

}  // namespace velmora::ui::host_logic

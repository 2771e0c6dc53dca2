#pragma once
// The Singer Cleaner's own texts: page labels and notes, the status line, the keep-box entries,
// the "Merge into it" cells, the questions and the result messages. Pure functions of plain
// values, so a table of cases covers them without a window.

#include "velmora/singer_clean/snapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::ui::singers {

// The page buttons' labels, in page order.
const QStringList& TAB_LABELS();

// "Never sang (12)": a page label with the number of entries on its page.
QString tab_text(const QString& label, qint64 count);

// "1,204 saved singers. 7 in tonight's rotation are left alone." (the busy count never grouped;
// without busy singers only the first sentence).
QString status_text(qint64 saved, qint64 busy);

// A keep-box entry: the name, two blanks and "(N songs)" whatever N is.
QString keep_entry(const QString& name, qint64 sung);

// The "Merge into it" cell: every member but `keep_id`, in member order, as "Name (N)", joined
// with ", ".
QString others_text(const QList<singer_clean::SingerRow>& members, qint64 keep_id);

// The "Why" cell of a look-alike group.
QString why_text(bool sure);

// The date part (first 10 characters) of a stored time; "" when there is none.
QString date_part(const std::optional<QString>& stamp);

// The "Last sang" cell: the date of the last song, or "never".
QString _last(const singer_clean::SingerRow& s);

// The months box's start value from the stored "cleaner_months": 10 when absent, empty or not a
// whole number; otherwise clamped to 1..60.
int months_start(const std::optional<QString>& stored);

// Questions (N = ticked rows) and result messages (counts as the data calls report them).
QString merge_question(qint64 groups);
QString remove_question(qint64 singers, bool never_sang, const QString& who);
// The question after the backup before a change failed: with the host's words for a full disk
// when `full_folder` (the folder on the full disk) is given, else with the failure's message.
QString backup_failed_question(const QString& error_message, const QString& full_folder = QString());
QString merged_message(qint64 groups, qint64 moved);
QString removed_message(qint64 singers);
QString fixed_message(qint64 names);
// The status text after a completed action: the message, plus the backup sentence when a backup
// was made.
QString done_text(const QString& msg, bool backed_up);

}  // namespace velmora::ui::singers

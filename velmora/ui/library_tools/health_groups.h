#pragma once
// The Library Health Check's problem groups and the shape of a check's result, with the texts
// the window makes from them: a group's row in the list, the summary line, and a group's rows
// as the table shows them. No widgets: plain values in, texts out.
//
// The group table and the constants never change; any thread may read them.

#include "velmora/ui/widgets/tooltip.h"
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace velmora::ui::library_tools {

// One problem group: its key in a check result, its title in the group list, and the
// description shown above its table.
struct HealthGroup {
    QString key;
    QString title;
    QString description;
};

// The seven groups in the order of the window's group list: row i is entry i.
const QList<HealthGroup>& HEALTH_GROUPS();
// The keys of the groups whose files may be moved out of the library (every group but "missing").
const QStringList& MOVABLE_GROUPS();

// Seconds into a song at which a hover preview picture is taken.
inline constexpr double PREVIEW_AT = 30.0;
// The move log that moving files out leaves in the chosen folder.
inline const QString MOVE_LOG = QStringLiteral("moved-files-log.csv");

// A song file under this many bytes (and not a .cdg) is "tiny".
inline constexpr qint64 TINY_BYTES = 153600;
// The check says how far it got every this many song rows.
inline constexpr int PROGRESS_EVERY = 2000;
// The table shows at most this many rows of a group; the list and the export keep them all.
inline constexpr int TABLE_CAP = 20000;

inline const QString ERROR_KEY = QStringLiteral("_error");

// One finding: artist and title (either may be empty) and the file's full path.
struct HealthRecord {
    QString artist;
    QString title;
    QString path;
    bool operator==(const HealthRecord&) const = default;
};

// What a check found: group key -> records. A key is there only once it has a record, and keys
// stay in the order of their first record. After a failed check "_error" holds one record
// whose title is the failure's message, beside whatever was found before it.
class HealthResult {
public:
    // Appends a record under `key`, adding the key after the others when it is new.
    void add(const QString& key, const HealthRecord& record);
    // Appends every record of `records` under `key` (nothing, and no key, when it is empty).
    void add_all(const QString& key, const QList<HealthRecord>& records);
    // The records under `key`, empty when the key is absent.
    const QList<HealthRecord>& records(const QString& key) const;
    bool contains(const QString& key) const;
    // Keys in the order of their first record.
    QStringList keys() const;
    bool empty() const { return _groups.empty(); }
    // The message of a failed check, empty when it did not fail.
    QString error() const;

private:
    std::vector<std::pair<QString, QList<HealthRecord>>> _groups;
};

// ---- the window's texts --------------------------------------------------------------------

// Before the first check starts.
inline const QString WAITING_TEXT =
    QStringLiteral("Checking your library. This can take a minute on a big library or an external drive.");
// While a check runs.
inline const QString CHECKING_TEXT =
    QStringLiteral("Checking your library... (you can close this window - the check keeps going)");
// On the host window's status bar when a check ends while its window is closed.
inline const QString FINISHED_STATUS =
    QStringLiteral("\U0001FA7A Library Health Check finished - Library > Library Health Check to see it");
inline const QString ERROR_PREFIX = QStringLiteral("The check stopped with an error: ");
inline const QString NO_PROBLEMS = QStringLiteral("\u2713 No problems found. Your library is ready for the show.");
// The colour of a group row without records.
inline const QString EMPTY_GROUP_COLOR = QStringLiteral("#6f8f6f");

// Records of every group but the copies ("dupes" is information, not a problem).
qsizetype problem_total(const HealthResult& res);
// The line at the top of the window once a result is in: the failure, or the summary.
QString summary_text(const HealthResult& res);
// "⚠" for a group with records, "ℹ" for copies with records, "✓" for an empty group.
QString group_mark(const QString& key, qsizetype count);
// A row of the group list: mark, two blanks, title, two blanks, "(1,234)".
QString group_row_text(const HealthGroup& group, qsizetype count);
// The row of the first group that has records, or 0 when none has.
int first_group_row(const HealthResult& res);
// The rows the table shows: ascending by lower-case artist, then lower-case title, compared by
// code point; equal keys keep the result's order; at most TABLE_CAP rows.
QList<HealthRecord> shown_rows(const QList<HealthRecord>& records);

using ui::plain_tooltip;

}  // namespace velmora::ui::library_tools

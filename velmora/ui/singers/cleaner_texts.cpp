/*
 * Turns counts, names and stored values into the sentences and cell texts the cleaner shows. The
 * saved-singer total and the moved-song total are grouped by thousands, while the other counts are
 * plain digits. Stored text is interpreted in two places, the dates and the starting months, and
 * both fall back to a fixed value instead of failing.
 */
#include "velmora/ui/singers/cleaner_texts.h"

#include "velmora/backup/archive.h"
#include "velmora/base/text.h"

#include <algorithm>

namespace velmora::ui::singers {

// Built on the first call and shared afterwards. The order matters: the frame uses a label's index
// as its page number and names each table by it.
const QStringList& TAB_LABELS() {
    static const QStringList labels{QStringLiteral("Look-alike names"), QStringLiteral("Never sang"),
                                    QStringLiteral("Fix capitals"), QStringLiteral("Haven't sung in a while")};
    return labels;
}

QString tab_text(const QString& label, qint64 count) {
    return label + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

QString status_text(qint64 saved, qint64 busy) {
    QString s = text::group_thousands(saved) + QStringLiteral(" saved singers.");
    if (busy > 0) s += QLatin1Char(' ') + QString::number(busy) + QStringLiteral(" in tonight's rotation are left alone.");
    return s;
}

QString keep_entry(const QString& name, qint64 sung) {
    return name + QStringLiteral("  (") + QString::number(sung) + QStringLiteral(" songs)");
}

// Members are left out by id, not by name, so a second entry spelled like the kept one is still
// listed. Keeping Ann out of Ann (12) and Anne (3) gives "Anne (3)".
QString others_text(const QList<singer_clean::SingerRow>& members, qint64 keep_id) {
    QStringList parts;
    for (const singer_clean::SingerRow& m : members)
        if (m.id != keep_id) parts << m.name + QStringLiteral(" (") + QString::number(m.sung) + QLatin1Char(')');
    return parts.join(QStringLiteral(", "));
}

QString why_text(bool sure) {
    return sure ? QStringLiteral("Same name, written differently")
                : QStringLiteral("Possible typo - check it's the same person");
}

QString date_part(const std::optional<QString>& stamp) { return stamp ? stamp->left(10) : QString(); }

// A stored but empty time reads "never", just like a missing one.
QString _last(const singer_clean::SingerRow& s) {
    const QString d = date_part(s.last_sung);
    return d.isEmpty() ? QStringLiteral("never") : d;
}

int months_start(const std::optional<QString>& stored) {
    if (!stored) return 10;
    bool ok = false;
    // "0" becomes 1 and "75" becomes 60, but a number too large for 64 bits fails to parse and
    // gives 10, not 60.
    const qlonglong v = text::strip(*stored).toLongLong(&ok);
    if (!ok) return 10;
    return int(std::clamp<qlonglong>(v, 1, 60));
}

QString merge_question(qint64 groups) {
    return QStringLiteral("Merge ") + QString::number(groups) +
           QStringLiteral(" group(s) of names? Each group becomes the name you chose to keep, with all their history "
                          "and saved keys.");
}

QString remove_question(qint64 singers, bool never_sang, const QString& who) {
    if (never_sang) return QStringLiteral("Remove ") + QString::number(singers) + QStringLiteral(" singer(s) who never sang?");
    return QStringLiteral("Remove ") + QString::number(singers) + QStringLiteral(" singer(s) ") + who +
           QStringLiteral(", with their song history and saved keys?");
}

// A given folder replaces the failure's own message entirely; the closing question is the same in
// both cases.
QString backup_failed_question(const QString& error_message, const QString& full_folder) {
    const QString why = full_folder.isEmpty() ? QStringLiteral("A backup couldn't be made first:\n") + error_message
                                              : backup::disk_full_text(full_folder);
    return why + QStringLiteral("\n\nMake the changes anyway?");
}

QString merged_message(qint64 groups, qint64 moved) {
    return QStringLiteral("Merged ") + QString::number(groups) + QStringLiteral(" group(s); ") +
           text::group_thousands(moved) + QStringLiteral(" songs of history moved.");
}

QString removed_message(qint64 singers) {
    return QStringLiteral("Removed ") + QString::number(singers) + QStringLiteral(" singer(s).");
}

QString fixed_message(qint64 names) {
    return QStringLiteral("Fixed capitals on ") + QString::number(names) + QStringLiteral(" name(s).");
}

QString done_text(const QString& msg, bool backed_up) {
    return backed_up ? msg + QStringLiteral("  A backup was saved first.") : msg;
}

}  // namespace velmora::ui::singers

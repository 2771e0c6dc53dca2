// Texts of the show administration commands.

#include "velmora/ui/main_window/admin/host_logic_admin.h"

#include "velmora/base/errors.h"
#include "velmora/history_import/writer.h"

#include <QDateTime>

namespace velmora::ui::host_logic {

// Turns plain counts, names and times into the wording the host reads about renamed files, history
// import, New Night and backups. The functions share no state and none calls another, so each can
// be changed alone. Only new_night_offer also decides something: NightAdmin asks its question when
// it gets a text and stays quiet on none.
QString renames_status_line(qint64 songs) {
    return QStringLiteral("Singer history updated: ") + QString::number(songs) +
           QStringLiteral(" renamed song(s) found under their new names.");
}

QString rename_list_result(qint64 read, qint64 songs, qint64 history, qint64 queue) {
    QString text = QStringLiteral("Read ") + QString::number(read) + QStringLiteral(" renamed file(s).\n\n");
    // The song count alone picks the ending, so history and queue counts are dropped when it is 0.
    if (songs != 0)
        return text + QString::number(songs) +
               QStringLiteral(" song(s) in your singer history now point at their new names (") +
               QString::number(history) + QStringLiteral(" history entries, ") + QString::number(queue) +
               QStringLiteral(" queued).");
    return text + QStringLiteral("Nothing in your singer history needed changing (it was already up to date, or "
                                 "those songs aren't on this computer under the new names).");
}

QString import_question(const QString& source, const QString& chosen_path) {
    QString q = QStringLiteral("Import all singers, their song history (with dates) and saved key changes");
    // Without a source the phrase is left out whole, and the sentence runs straight on to the
    // colon and the path.
    if (!source.isEmpty()) q += QStringLiteral(" from your ") + source + QStringLiteral(" backup");
    return q + QStringLiteral(":\n\n") + chosen_path +
           QStringLiteral("\n\nThat file is only read, never changed. Songs are matched to your library by file "
                          "name or artist and title. Running this again later won't create duplicates.\n\nContinue?");
}

QString import_summary(qint64 singers_new, qint64 singers_existing, qint64 history_imported, qint64 history_skipped,
                       qint64 matched_to_library, qint64 keys_saved) {
    using history_import::grouped;
    QString t = QStringLiteral("Singers: ") + grouped(singers_new) + QStringLiteral(" added (") +
                grouped(singers_existing) + QStringLiteral(" were already here)\nSong history: ") +
                grouped(history_imported) + QStringLiteral(" performances imported");
    // One number covers both reasons for a skip, and the bracket disappears when it is 0.
    if (history_skipped != 0)
        t += QStringLiteral(" (") + grouped(history_skipped) +
             QStringLiteral(" skipped - already imported or incomplete)");
    return t + QStringLiteral("\nMatched to songs in your library: ") + grouped(matched_to_library) +
           QStringLiteral("\nSaved key changes: ") + grouped(keys_saved) +
           QStringLiteral("\n\nOpen any singer's History to see their songs.");
}

std::optional<QString> new_night_offer(qsizetype count, const QString& last_activity, const QDateTime& now) {
    // Tested before the parse, so an empty time means no offer instead of a ValueError.
    if (count == 0 || last_activity.isEmpty()) return std::nullopt;
    // The text carries no zone and is read as local time.
    const QDateTime at = QDateTime::fromString(last_activity, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // maybe_new_night catches this and logs it, so a bad stored time costs only the offer.
    if (!at.isValid()) throw ValueError(QStringLiteral("time data '") + last_activity + QStringLiteral("' does not parse"));
    const double hours = double(at.secsTo(now)) / 3600.0;
    // Exactly 8 hours is enough: 22:00:00 to 06:00:00 is 28800 s, or 8.0, and asks, while one
    // second less does not. A last use later than `now` gives negative hours and no offer.
    if (hours < NEW_NIGHT_IDLE_HOURS) return std::nullopt;
    // The first 16 characters end at the minutes, cutting ":ss" from the 19-character time.
    return QStringLiteral("The rotation last used ") + last_activity.left(16) + QStringLiteral(" is still loaded (") +
           QString::number(count) +
           QStringLiteral(" singers).\n\nStart a new night? (Saved singers, history and keys are kept.)\nChoose No "
                          "to keep going with the saved rotation.");
}

QString bring_back_line(int brought) {
    // Zero gets the other sentence, which reads as good news instead of "Brought back 0".
    if (brought > 0)
        return QStringLiteral("Brought back ") + QString::number(brought) +
               QStringLiteral(" singer(s) and their queued songs");
    return QStringLiteral("Everyone from the last rotation is already in tonight's rotation");
}

QString backup_progress_line(const QString& doing, int percent) {
    // The percentage is printed as given, with no clamping to 0-100.
    return doing + QLatin1Char(' ') + QString::number(percent) + QLatin1Char('%');
}

}  // namespace velmora::ui::host_logic

/*
 * Builds the texts about the next singer's song and the incoming sign-ups, and checks the next
 * song's file on disk. Only the file check reads from disk; the other functions work from their
 * arguments alone. A problem travels as a pair with its queue item's id, and the panel compares
 * that id with the row it draws. The panel and the clock's length share one test for a known
 * length, so a length of 0 is unknown to both.
 */
#include "velmora/ui/main_window/show/host_logic_look_ahead.h"

#include "velmora/base/errors.h"
#include "velmora/base/text.h"
#include "velmora/library/tags.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/settings/format.h"

#include <QFile>
#include <QFileInfo>

namespace velmora::ui::host_logic {

namespace {

// A theme that is not an object is treated like one without the key: both throw ValueError with
// the key's name.
QString colour(const json::Json& theme, const char* key) {
    if (!theme.is_object() || !theme.contains(key))
        throw ValueError(QStringLiteral("the theme has no colour '%1'").arg(QLatin1String(key)));
    return json::to_qstring(theme.at(key));
}

// True also promises that `row` and its duration hold values, so callers may dereference both
// after it. A length of 0 or below counts as unknown.
bool known_positive(const std::optional<db::QueueRow>& row) {
    return row && row->duration && *row->duration > 0;
}

// A zip archive ends with its end-of-central-directory record ("PK\5\6", 22 bytes, then a
// comment of up to 65,535 bytes). Throws OSError when the file cannot be read.
bool has_zip_directory(const QString& path, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw OSError(f.errorString());
    // The longest comment puts the record's start 65,557 bytes before the end, so this much is
    // enough to find it without reading a large archive whole. A smaller file is read from its
    // start.
    const qint64 tail = std::min<qint64>(size, 22 + 65535);
    if (!f.seek(size - tail)) throw OSError(f.errorString());
    const QByteArray data = f.read(tail);
    // A short read, for instance when the file shrank after its size was taken, is a read error
    // and not a broken zip.
    if (data.size() != tail) throw OSError(f.errorString());
    static const QByteArray sig("PK\x05\x06", 4);
    // Searches from the end, since the same four bytes can also turn up inside the comment. A
    // match with fewer than 22 bytes from its start cannot be a whole record, so the search goes
    // on before it. The test for `at > 0` is needed because lastIndexOf takes -1 as the last
    // position and would start over.
    for (qsizetype at = data.lastIndexOf(sig); at >= 0; at = at > 0 ? data.lastIndexOf(sig, at - 1) : -1)
        if (at + 22 <= data.size()) return true;
    return false;
}

}  // namespace

QString next_up_html(std::optional<qint64> singer, const QString& singer_name, const std::optional<db::QueueRow>& row,
                     const json::Json& theme, double long_song_seconds, const std::optional<NextProblem>& problem) {
    // Returns before any colour is looked up, so an empty rotation needs nothing from the theme.
    if (!singer) return QStringLiteral("<b>NEXT UP</b><br><br>No singers in the rotation yet.");
    const QString muted = colour(theme, "muted_text");
    const QString long_col = colour(theme, "long_song");
    if (!row)
        return QStringLiteral("<span style='color:") + muted +
               QStringLiteral("'>NEXT UP</span><br><span style='font-size:16pt; font-weight:bold'>") +
               _esc(text::isolate(singer_name)) + QStringLiteral("</span><br><span style='color:") + long_col +
               QStringLiteral("'>No song yet</span><br><span style='color:") + muted +
               QStringLiteral("'>Drag a song onto their name, or right-click them \u2192 Skip Their Turn</span>");
    // Looked up only once there is a song: without one, a theme lacking "text" does not throw.
    const QString text_col = colour(theme, "text");
    const bool positive = known_positive(row);
    const bool is_long = positive && *row->duration > long_song_seconds;
    const QString length = positive ? dialogs::fmt_time(row->duration) : QStringLiteral("--:--");
    // The key always carries a sign here, so 0 reads "Key +0", unlike the "0" of key_pill.
    QString html = QStringLiteral("<span style='color:") + muted +
                   QStringLiteral("'>NEXT UP</span><br><span style='font-size:16pt; font-weight:bold'>") +
                   _esc(text::isolate(singer_name)) + QStringLiteral("</span><br>") + _esc(row->title) +
                   QStringLiteral("<br><span style='color:") + muted + QStringLiteral("'>") + _esc(row->artist) +
                   QStringLiteral("</span><br><br><span style='color:") + (is_long ? long_col : text_col) +
                   QStringLiteral("'>\u23F1 ") + length + QStringLiteral("</span> &nbsp; Key ") +
                   QString::asprintf("%+d", row->key) + QStringLiteral(" &nbsp; ") + QString::number(row->tempo) +
                   QStringLiteral("%");
    if (is_long) html += QStringLiteral("<br><span style='color:%1'>Long song!</span>").arg(long_col);
    // The id check keeps a problem recorded for an earlier song from showing on the song that took
    // its place.
    if (problem && problem->first == row->id)
        html += QStringLiteral("<br><span style='color:#ff5c5c; font-weight:bold'>\u26A0 ") + _esc(problem->second) +
                QStringLiteral("</span>");
    return html;
}

std::optional<double> next_duration(std::optional<qint64> singer, const std::optional<db::QueueRow>& row) {
    if (!singer || !known_positive(row)) return std::nullopt;
    return row->duration;
}

QString next_song_file_problem(const QString& path) {
    try {
        if (path.isEmpty()) return QStringLiteral("missing");
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile()) return QStringLiteral("missing");
        const QString name = info.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Keeps the dot and lowers the case, so "Song.ZIP" gets the zip check too. A name without
        // a dot gets only the checks for existence and size.
        const QString ext = dot >= 0 ? name.mid(dot).toLower() : QString();
        const qint64 size = info.size();
        // Comes before the checks by type, so a tiny zip or CDG gets this text: 1023 bytes fail,
        // 1024 go on.
        if (size < 1024) return QStringLiteral("The song file for the next singer is empty or broken - pick another version");
        if (ext == QLatin1String(".cdg") && !library::sibling_audio(path))
            return QStringLiteral("This CDG has no music file next to it - pick another version");
        if (ext == QLatin1String(".zip") && !has_zip_directory(path, size))
            return QStringLiteral("This zip file is broken - pick another version");
    } catch (const OSError&) {
        // has_zip_directory throws when it cannot read and returns false when the record is
        // absent, which keeps an unreadable zip apart from a broken one.
        return QStringLiteral("missing");
    }
    return QString();
}

QString recorded_error(const QString& err) {
    // Counting code points keeps a character stored as two UTF-16 units, such as an emoji, from
    // being cut in half. An error of 119 stays whole; one of 120 or more becomes 117 and three
    // dots, 120 in all.
    const QList<uint> cps = err.toUcs4();
    if (cps.size() < 120) return err;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), 117) + QStringLiteral("...");
}

QString new_requests_status(int added, const std::optional<std::pair<QString, QString>>& newest) {
    QString line = QStringLiteral("\U0001F4E5 ") + QString::number(added) + QStringLiteral(" new request") +
                   (added > 1 ? QStringLiteral("s") : QString());
    // Names a single request even when several were added. An empty first part shows as "?", while
    // the second is shown as it is.
    if (newest)
        line += QStringLiteral(": ") + (newest->first.isEmpty() ? QStringLiteral("?") : newest->first) +
                QStringLiteral(" - ") + newest->second;
    return line;
}

BadgeLook badge_look(qint64 waiting, bool not_connected) {
    // The count and the warning are independent: 3 waiting without a connection reads "⚠ Requests
    // (3)" in red with the tooltip. With nothing waiting and the form connected, tooltip and style
    // stay empty.
    BadgeLook look;
    look.text = (not_connected ? QStringLiteral("\u26A0") : QStringLiteral("\U0001F4E5")) +
                (waiting != 0 ? QStringLiteral(" Requests (%1)").arg(waiting) : QStringLiteral(" Requests"));
    if (not_connected)
        look.tooltip = QStringLiteral(
            "Your Google Form isn't connected: sign-ups typed into it won't show up. Click to connect it.");
    if (waiting != 0 || not_connected)
        look.style = QStringLiteral("QPushButton { background:#c62828; color:white; font-weight:bold; }");
    return look;
}

QString key_note_status(int semitones, const QString& singer_name) {
    return QStringLiteral("Key set to ") + QString::asprintf("%+d", semitones) + QStringLiteral(" for ") + singer_name +
           QStringLiteral("'s song (from their note)");
}

}  // namespace velmora::ui::host_logic

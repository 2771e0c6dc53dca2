// Texts and decisions of the singer and queue actions: the doubles question, the queueing
// notes and status line, the remove question, key and tempo steps, songs named from dropped
// file names and the song book's lines.

#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/show/host_logic_queueing.h"

#include "velmora/backup/history_csv.h"
#include "velmora/base/text.h"
#include "velmora/config/settings.h"
#include "velmora/library/names.h"
#include "velmora/ui/settings/format.h"

#include <algorithm>
#include <cmath>

namespace velmora::ui::host_logic {

namespace {

// Descriptions of at most this many doubles; the rest are counted.
constexpr qsizetype kDescribed = 8;

// Used by the two notes further down. The doubles question writes its own curly quotes instead, so
// the two styles are not interchangeable.
QString quoted_title(const QString& title) { return QLatin1Char('\'') + title + QLatin1Char('\''); }

}  // namespace

// The title wins even when a path is given; the path matters only for songs without one.
QString doubles_song_name(const QString& title, const QString& path) {
    if (!title.isEmpty()) return title;
    // Both separators are tried and the later one counts, so a path mixing them, such as
    // C:\Songs/duet.mp3, still gives duet.mp3. With neither present both searches give -1, and
    // slash + 1 then starts at 0 and keeps the whole path.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString last = path.mid(slash + 1);
    // A path that is empty or ends in a separator leaves nothing after it, hence the fixed words.
    return last.isEmpty() ? QStringLiteral("This song") : last;
}

QString doubles_who(const QStringList& names) {
    // value(0) gives an empty string for an empty list, where first() would not be allowed.
    if (names.size() <= 1) return names.value(0);
    if (names.size() <= 3) return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
    // From four names on, the first three are written out and the rest counted: five names end in
    // "and 2 more", four in "and 1 more".
    return names.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" and ") + QString::number(names.size() - 3) +
           QStringLiteral(" more");
}

// Builds the box in display order. The answer is identified by its index in buttons, so the two
// stored indexes must be kept in step with any change to the order of the appends.
DoublesQuestion doubles_question(qsizetype songs, const QList<DoubleFacts>& doubles, const QString& own_name) {
    const QString own = own_name.isEmpty() ? QStringLiteral("This singer") : own_name;
    QStringList lines;
    // The limit counts doubles, not lines: a song that is both in the singer's own queue and in
    // someone else's adds two lines, so eight doubles can fill sixteen.
    for (qsizetype i = 0; i < std::min(doubles.size(), kDescribed); ++i) {
        const DoubleFacts& d = doubles[i];
        const QString name = doubles_song_name(d.title, d.path);
        if (d.own)
            lines << QStringLiteral("• “") + name + QStringLiteral("” is already in ") + own +
                         QStringLiteral("'s own queue.");
        // Not an else branch, because both facts can hold for the same song.
        if (!d.others.isEmpty()) {
            const QString verb = d.others.size() == 1 ? QStringLiteral("has") : QStringLiteral("have");
            lines << QStringLiteral("• ") + doubles_who(d.others) + QStringLiteral(" already ") + verb +
                         QStringLiteral(" “") + name + QStringLiteral("” queued.");
        }
    }
    // The remainder is counted in songs too: ten doubles give "…and 2 more."
    if (doubles.size() > kDescribed)
        lines << QStringLiteral("• …and ") + QString::number(doubles.size() - kDescribed) + QStringLiteral(" more.");

    DoublesQuestion q;
    q.title = QStringLiteral("Already in a queue");
    // The wording for several songs counts the doubles, not the songs being added: three doubles
    // among five songs read "3 of these songs are already queued up."
    q.text = songs == 1 ? QStringLiteral("This song is already queued up.")
                        : QString::number(doubles.size()) + QStringLiteral(" of these songs ") +
                              (doubles.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")) +
                              QStringLiteral(" already queued up.");
    q.informative = lines.join(QLatin1Char('\n'));
    q.buttons << AnswerButton{QStringLiteral("Add anyway"), AnswerRole::Accept};
    // Expects one entry in doubles for each affected song, since the difference is shown as the
    // number of new ones. Five songs with two doubles leave 3; when every song is a double it is 0
    // and the middle button is left out.
    const qsizetype fresh = songs - doubles.size();
    if (fresh > 0) {
        // Read before the append, when the current size is the index the new button is about to
        // get.
        q.only_new_button = int(q.buttons.size());
        q.buttons << AnswerButton{QStringLiteral("Add only the ") + QString::number(fresh) + QStringLiteral(" new one") +
                                      (fresh == 1 ? QString() : QStringLiteral("s")),
                                  AnswerRole::Action};
    }
    q.buttons << AnswerButton{songs == 1 ? QStringLiteral("Don't add") : QStringLiteral("Cancel"), AnswerRole::Reject};
    // Pressing Enter without reading must not queue a double. With new songs the default is index
    // 1, otherwise the last button, which is the reject one appended just above.
    q.default_button = q.only_new_button >= 0 ? q.only_new_button : int(q.buttons.size()) - 1;
    return q;
}

// Ends without a full stop, which lets the note stand in the list that queued_status joins with
// semicolons.
QString already_queued_note(const QString& title, const QStringList& names) {
    return quoted_title(title) + QStringLiteral(" is already queued for ") + names.join(QStringLiteral(", "));
}

QString sung_tonight_note(const QString& title, const QStringList& names) {
    return quoted_title(title) + QStringLiteral(" was already sung tonight by ") + names.join(QStringLiteral(", "));
}

QString queued_status(qsizetype added, const QString& singer_name, bool pref_applied, const QStringList& notes) {
    QString msg = QStringLiteral("Added ") + QString::number(added) + QStringLiteral(" song(s) to ") + singer_name +
                  QStringLiteral("'s queue");
    if (pref_applied) msg += QStringLiteral(" (their saved key/tempo was applied)");
    // Notes go in front of the finished message, so the warning is read first and the count of
    // added songs follows it.
    if (!notes.isEmpty()) msg = QStringLiteral("⚠ ") + notes.join(QStringLiteral("; ")) + QStringLiteral("  —  ") + msg;
    return msg;
}

QString nothing_added_status() { return QStringLiteral("Nothing added - that song is already queued."); }

QString remove_question(const QString& name, qint64 count) {
    return QStringLiteral("Remove ") + name + QStringLiteral(" from tonight's rotation?\nTheir ") +
           QString::number(count) + QStringLiteral(" queued song(s) stay saved if you add them back tonight.");
}

// Works in 64 bits and narrows to int only after clamping, so a huge stored value ends at a bound
// instead of wrapping. The clamps also apply when a step is 0: a stored tempo of 30 comes back as
// 50.
KeyTempoStep step_item(std::optional<qint64> key, std::optional<qint64> tempo, int key_step, int tempo_step,
                       int limit) {
    const qint64 k = key.value_or(0) + key_step;
    // A stored tempo of 0 stands for normal speed, so a step of +5 gives 105; without this it
    // would start from 0 and end at the lower bound of 50.
    const qint64 t0 = tempo.value_or(0) == 0 ? 100 : *tempo;
    KeyTempoStep out;
    // With a limit of 6, key 5 and step 2 give 7, which is held at 6.
    out.key = int(std::max<qint64>(-limit, std::min<qint64>(limit, k)));
    out.tempo = int(std::max<qint64>(50, std::min<qint64>(150, t0 + tempo_step)));
    return out;
}

FileSong song_from_file_name(const QString& path) {
    const QString stem = text::file_stem(path);
    const library::NameRecord parsed = library::parse_filename(stem);
    FileSong s;
    s.path = path;
    s.artist = parsed.artist;
    // A name the pattern finds no title in still shows as something the host can recognise, namely
    // the whole name without its extension.
    s.title = parsed.title.isEmpty() ? stem : parsed.title;
    s.discid = parsed.discid;
    return s;
}

QString no_karaoke_files_status() {
    return QStringLiteral("Those files aren't karaoke songs Host can play (a .cdg needs its .mp3 beside it).");
}

QByteArray songbook_row(const QString& artist, const QString& title, const QString& discid, const QString& category,
                        std::optional<double> duration) {
    // Text is turned into UTF-8 before quoting, so the bytes are the ones written to the row.
    const auto field = [](const QString& v) { return backup::csv_field(v.toUtf8(), true); };
    // An unknown length becomes an empty cell, not 0:00, and the cell is still written so that the
    // row keeps its five columns.
    const QString length = duration && *duration > 0 ? dialogs::fmt_time(*duration) : QString();
    QByteArray line = field(artist);
    // This order has to match songbook_header; a column added in one place must be added in the
    // other.
    for (const QString& v : {title, discid, category, length}) line += ',' + field(v);
    return line + "\r\n";
}

QByteArray songbook_header() { return QByteArrayLiteral("Artist,Title,DiscID,Category,Length\r\n"); }

}  // namespace velmora::ui::host_logic

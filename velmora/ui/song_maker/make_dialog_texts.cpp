/*
 * Makes the make-a-song dialog's lines of text and its small decisions from plain values, so they
 * work without a window. Most texts are rich text put together from the shared GREY, END and LINK
 * pieces, with names escaped either here or by the caller beforehand. The path helpers split names
 * from folders for the other functions. Nothing is remembered here between calls; watch_choice
 * compares one tick with the next through the size table its caller keeps.
 */
#include "velmora/ui/song_maker/make_dialog_texts.h"

#include "velmora/base/text.h"
#include "velmora/ui/rich_text.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace velmora::ui::song_maker {

using velmora::song_maker::NewAudio;
using velmora::song_maker::Scored;

namespace {

const QString GREY = QStringLiteral("<span style='color:#9aa3b2'>");
const QString END = QStringLiteral("</span>");
// Begins with the quote that closes an href, so the link's target must come directly before it, as
// in "<a href='new" + LINK.
const QString LINK = QStringLiteral("' style='color:#8ab4f8'>");

bool pure_audio(const QString& path) {
    static const QStringList exts = {".aac", ".flac", ".m4a", ".mp3", ".ogg", ".wav"};
    return exts.contains(velmora::song_maker::detail::lower_ext(path_name(path)));
}

// Gives -1 when there is no separator. A backslash counts only on Windows, since elsewhere it may
// be part of a file name.
qsizetype last_separator(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
#if defined(Q_OS_WIN)
    return std::max(slash, path.lastIndexOf(QLatin1Char('\\')));
#else
    return slash;
#endif
}

}  // namespace

QString watch_choice(const std::vector<NewAudio>& found, QHash<QString, qint64>& sizes, const QString& artist,
                     const QString& title, const QString& current) {
    QString best;
    double best_score = -1.0;
    for (const NewAudio& f : found) {
        const auto prev = sizes.constFind(f.path);
        // Keeps a download that is still growing out of the choice. A file first seen at 4 MB is
        // only recorded; it competes on the next tick if it is still 4 MB, but at 5 MB it waits
        // again.
        const bool steady = prev != sizes.constEnd() && *prev == f.size;
        sizes.insert(f.path, f.size);
        if (!steady) continue;
        double s = velmora::song_maker::name_score(f.path, artist, title);
        // Relies on the newest-first order; files that share the newest time all get the bonus.
        if (f.when == found.front().when) s += 0.05;
        if (pure_audio(f.path)) s += 0.02;
        // On a tie the earlier file stays, which is the newer one. Starting from -1 lets even a
        // score of 0 win when nothing better is there.
        if (s > best_score) {
            best = f.path;
            best_score = s;
        }
    }
    if (best.isEmpty() || best == current) return {};
    // The bonuses count towards 0.4: a name score of 0.34 on the newest .mp3 makes 0.41 and
    // passes. The size test counts files that are still growing too, so a steady file beside one
    // of those needs the 0.4.
    return best_score >= 0.4 || found.size() == 1 ? best : QString();
}

// Without a separator the -1 becomes 0 and the whole path is the name; a path ending in a
// separator gives an empty name.
QString path_name(const QString& path) { return path.mid(last_separator(path) + 1); }

QString path_folder(const QString& path) {
    const qsizetype cut = last_separator(path);
    return cut < 0 ? QString() : path.left(cut);
}

QString owned_folder_names(const QStringList& folders) {
    QStringList names;
    for (const QString& f : folders) {
        const QString name = path_name(f);
        names << (name.isEmpty() ? f : name);
    }
    return names.join(QStringLiteral(", "));
}

QString owned_searching_text(const QString& names, int quick_count) {
    if (quick_count == 0)
        return GREY + QStringLiteral("🔎 Indexing your music for the first time (") + names +
               QStringLiteral(", every subfolder). A big DJ folder can take a few minutes; after that it's instant.") + END;
    return GREY + QStringLiteral("🔎 Checking your music (") + names + QStringLiteral(")...") + END;
}

QString owned_none_text(int n, bool indexing) {
    const QString count = text::group_thousands(std::max(0, n));
    if (indexing)
        return GREY + QStringLiteral("Not found in the ") + count +
               QStringLiteral(" songs indexed so far (still indexing your music in the background).") + END;
    return GREY + QStringLiteral("Not in your music folders (") + count + QStringLiteral(" songs checked, names and tags).") + END;
}

// The list must not be empty, as its front is read unchecked. Three matches give "(+2 more)".
QString owned_found_text(const Scored& res) {
    const QString& p = res.front().second;
    const QString more =
        res.size() > 1 ? QStringLiteral(" ") + GREY + QStringLiteral("(+") + QString::number(res.size() - 1) + QStringLiteral(" more)") + END
                       : QString();
    return QStringLiteral("🎶 <b>You already have it:</b> ") + _esc(path_name(p)) + more + QStringLiteral("<br>") + GREY +
           _esc(path_folder(p)) + END;
}

QString owned_hint_text() {
    return GREY + QStringLiteral("Already have it? Click Music folders... to add your DJ music so I can check there first.") + END;
}

QString owned_menu_text(const QString& path) {
    QString text = path_name(path) + QStringLiteral("   —   ") + path_folder(path);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

bool draft_has_content(const json::Json& d, bool blank_open) {
    auto text_of = [&](const char* key) {
        const auto it = d.find(key);
        return it != d.end() ? json::to_qstring(*it) : QString();
    };
    const auto ear = d.find("ear");
    // Lyrics of blanks alone don't count, and "ear" counts only as a real boolean true, not as a
    // number or text. A title counts only in a dialog opened blank, where it wasn't supplied by
    // the opening call.
    return !text::strip(text_of("lyrics")).isEmpty() || !text_of("file").isEmpty() ||
           (ear != d.end() && ear->is_boolean() && ear->get<bool>()) || (blank_open && !text_of("title").isEmpty());
}

std::optional<double> number_of(const json::Json& v) {
    const std::optional<double> n = json::number(v);
    // Infinity and NaN are refused as well, since turning them into an integer, as
    // resume_time_text does with its times, is undefined.
    if (n && std::isfinite(*n)) return n;
    return std::nullopt;
}

QString resume_time_text(double saved, double now) {
    const QLocale c = QLocale::c();
    // Times are seconds since the epoch with a fraction, so 12.3456 becomes 12345 ms.
    const QDateTime s = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(saved * 1000.0)));
    const QDateTime today = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(now * 1000.0)));
    // The C locale gives English month names and AM/PM whatever the user's language. "hh" pads the
    // hour, so "09:05 PM" loses its zero below, while "10:05 PM" and "12:05 AM" stay whole.
    QString time = c.toString(s, QStringLiteral("hh:mm AP"));
    while (time.startsWith(QLatin1Char('0'))) time.remove(0, 1);
    // Calendar days are compared, not hours passed: a draft saved at 11:50 PM and reopened at
    // 12:10 AM shows its date.
    if (s.date() == today.date()) return time;
    // Turns "Mar 05" into "Mar 5"; "Mar 10" has no zero after the space and is kept.
    return c.toString(s, QStringLiteral("MMM dd")).replace(QStringLiteral(" 0"), QStringLiteral(" ")) +
           QStringLiteral(", ") + time;
}

QString other_draft_link(int n, const QString& title) {
    return QStringLiteral("<a href='draft:") + QString::number(n) + LINK + _esc(title) + QStringLiteral("</a>");
}

QString resume_banner_text(const QString& time_text, bool blank_open, const QStringList& other_links) {
    QStringList actions;
    if (blank_open) actions << QStringLiteral("<a href='new") + LINK + QStringLiteral("Make a different song</a>");
    actions << QStringLiteral("<a href='over") + LINK + QStringLiteral("Start over</a>");
    QString out = QStringLiteral("↩ <b>Picked up where you left off</b> (") + time_text + QStringLiteral("). ") +
                  actions.join(QStringLiteral(" · "));
    if (!other_links.isEmpty())
        out += QStringLiteral("<br>") + GREY + QStringLiteral("Also unfinished:") + END + QStringLiteral(" ") +
               other_links.join(QStringLiteral(", "));
    return out;
}

// Cleaning yields forward slashes, so the native separators must come last. On Windows
// "C:/Music//Rock/../Pop" becomes "C:\Music\Pop"; the disk is not consulted.
QString music_folder_form(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

}  // namespace velmora::ui::song_maker

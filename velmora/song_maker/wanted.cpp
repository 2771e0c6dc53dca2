// The wanted list and made songs: who asked for a song, and marking it made. Main thread, on
// the show database's main connection; failures are logged and never reach the caller.

#include "velmora/base/fold.h"
#include "velmora/base/log.h"
#include "velmora/db/sql.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/songbook/wanted.h"
#include "velmora/db/showdb.h"

namespace velmora::song_maker {

VELMORA_LOGGER(lcWanted, "velmora.ui.song_maker")

namespace {

// The wanted list's key of a song.
QString wanted_key(const QString& artist, const QString& title) {
    return text::normalize_text(artist + QLatin1Char(' ') + title);
}

}  // namespace

QString pick_asker(const QStringList& askers, const QSet<QString>& tonight) {
    for (auto it = askers.crbegin(); it != askers.crend(); ++it)
        if (tonight.contains(text::casefold(*it))) return *it;
    return askers.isEmpty() ? QString() : askers.last();
}

QString SongMaker::requested_by(const QString& artist, const QString& title) {
    try {
        SQLite::Database& con = host.show_db().con();
        songbook::ensure_wanted_table(con);
        const QString singers = db::guarded([&] {
            SQLite::Statement st(con, "SELECT singers FROM wanted WHERE norm=?");
            db::bind_all(st, wanted_key(artist, title));
            return st.executeStep() ? db::text(st.getColumn(0)) : QString();
        });
        QStringList names = singers.split(QStringLiteral(", "), Qt::SkipEmptyParts);
        if (names.isEmpty()) return QString();
        QSet<QString> tonight;
        try {
            for (const QString& n : host.singer_names_tonight()) tonight.insert(text::casefold(n));
        } catch (...) {
            tonight.clear();  // nobody counts as here tonight
        }
        return pick_asker(names, tonight);
    } catch (...) {
        log::exception(lcWanted(), QStringLiteral("couldn't look up who asked for the song"));
        return QString();
    }
}

QString SongMaker::requested_by(const Job& j) { return requested_by(j.artist, j.title); }

void SongMaker::mark_wanted_done(const Job& j) {
    try {
        SQLite::Database& con = host.show_db().con();
        songbook::ensure_wanted_table(con);
        db::exec(con, "UPDATE wanted SET done=1 WHERE norm=?", wanted_key(j.artist, j.title));
    } catch (...) {
        log::exception(lcWanted(), QStringLiteral("couldn't mark wanted song done"));
    }
}

}  // namespace velmora::song_maker

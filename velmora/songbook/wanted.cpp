/*
 * Keeps song requests in the wanted table, one row for each normalised key, and splits typed
 * requests into artist and title. add_wanted looks the key up, then updates the row it finds or
 * inserts a new one; guess_artist_title works on text alone and touches no database.
 */
#include "velmora/songbook/wanted.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"
#include "velmora/db/schema.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/db/value_caps.h"

#include <QDateTime>
#include <QStringList>

namespace velmora::songbook {

namespace {

constexpr int KEEP_NAMES = 8;
const QString NAME_SEP = QStringLiteral(", ");

}  // namespace

void ensure_wanted_table(SQLite::Database& con) {
    db::create_part(con, db::WANTED_TABLE);
}

int add_wanted(SQLite::Database& con, const QString& artist_in, const QString& title_in, const QString& singer) {
    ensure_wanted_table(con);
    const QString artist = db::hold_field(text::strip(artist_in));
    const QString title = db::hold_field(text::strip(title_in));
    const QString key = text::normalize_text(artist + QLatin1Char(' ') + title);
    // Without this, all requests lacking a usable key would merge into one row.
    if (key.isEmpty()) return 0;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));

    struct Found {
        qint64 id = 0;
        qint64 asked = 0;
        QString singers;
    };
    // The statement lives only inside the lambda, so the read is finished before the write below.
    const std::optional<Found> found = db::guarded([&]() -> std::optional<Found> {
        SQLite::Statement q(con, "SELECT id, asked, singers FROM wanted WHERE norm=?");
        db::bind_all(q, key);
        if (!q.executeStep()) return std::nullopt;
        return Found{q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), db::text(q.getColumn(2))};
    });

    if (found) {
        QStringList names;
        // Splitting an empty text yields one empty item; kept, it would put a separator in front
        // of the first name.
        for (const QString& n : found->singers.split(NAME_SEP))
            if (!n.isEmpty()) names << n;
        if (!singer.isEmpty() && !names.contains(singer)) names << singer;
        // The oldest names go first: a ninth singer pushes out the one at the front.
        if (names.size() > KEEP_NAMES) names = names.mid(names.size() - KEEP_NAMES);
        // Artist and title keep the spelling of the first request; done=0 puts a finished song
        // back on the list.
        db::exec(con, "UPDATE wanted SET asked=asked+1, last_at=?, singers=?, done=0 WHERE id=?", now,
                 names.join(NAME_SEP), found->id);
        return int(found->asked + 1);
    }
    db::exec(con,
             "INSERT INTO wanted(artist, title, norm, asked, singers, first_at, last_at) VALUES (?,?,?,?,?,?,?)",
             artist, title, key, 1, singer, now, now);
    return 1;
}

std::pair<QString, QString> guess_artist_title(const QString& raw) {
    const QString t = text::split_ws(raw).join(QLatin1Char(' '));
    struct Sep {
        QString text;
        bool title_first;
    };
    static const Sep SEPARATORS[] = {
        {QStringLiteral(" - "), false},
        {QStringLiteral(" by "), true},
        {QStringLiteral(" \u2013 "), false},
    };
    // The order of the table decides, not the position in the text: "A by B - C" gives artist "A
    // by B" and title "C", while "A by B" gives artist "B" and title "A".
    for (const Sep& sep : SEPARATORS) {
        const qsizetype at = t.indexOf(sep.text);
        if (at < 0) continue;
        const QString left = t.left(at);
        const QString right = t.mid(at + sep.text.size());
        return sep.title_first ? std::pair{right, left} : std::pair{left, right};
    }
    return {QString(), t};
}

int add_wanted(const db::ShowDB& sdb, const QString& artist, const QString& title, const QString& singer) {
    return add_wanted(sdb.con(), artist, title, singer);
}

}  // namespace velmora::songbook

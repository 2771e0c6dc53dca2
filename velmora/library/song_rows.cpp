/*
 * Reads search results by column position and builds the LIKE conditions, patterns and bindings
 * that go with them. A null text stays null in a SongRow and becomes "" only in song_record.
 */
#include "velmora/library/song_rows.h"

#include "velmora/db/sql.h"

namespace velmora::library {

namespace {
// Texts the library left out travel as "".
QString text_of(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }
}  // namespace

db::SongRecord song_record(const SongRow& r) {
    db::SongRecord song{text_of(r.path), text_of(r.artist), text_of(r.title), text_of(r.discid), std::nullopt};
    // A length of 0 or below is left out, so 0.0 gives a record with no duration.
    if (r.duration && *r.duration > 0) song.duration = *r.duration;
    return song;
}

QString column_text(const SQLite::Statement& st, int index) { return db::text(st.getColumn(index)); }

SongRow read_song_row(const SQLite::Statement& st) {
    SongRow r;
    // The indexes follow SONG_ROW_COLUMNS, so a change of order there must be made here too.
    r.id = st.getColumn(0).getInt64();
    r.path = column_text(st, 1);
    r.artist = column_text(st, 2);
    r.title = column_text(st, 3);
    r.discid = column_text(st, 4);
    r.category = column_text(st, 5);
    r.duration = db::opt_real(st.getColumn(6));
    r.ext = column_text(st, 7);
    return r;
}

int bind_texts(SQLite::Statement& st, const QStringList& values, int first) {
    // Three values from placeholder 2 fill 2, 3 and 4 and return 5; an empty list returns `first`
    // unchanged.
    for (const QString& v : values) db::bind_value(st, first++, v);
    return first;
}

QString like_conditions(qsizetype count, const QString& glue) {
    QStringList parts;
    for (qsizetype i = 0; i < count; ++i) parts << QStringLiteral("search LIKE ?");
    // A count of 0 gives an empty text, not a condition.
    return parts.join(glue);
}

QString contains_pattern(const QString& word) {
    return QLatin1Char('%') + word + QLatin1Char('%');
}

}  // namespace velmora::library

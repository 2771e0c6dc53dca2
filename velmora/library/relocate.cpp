#include "velmora/library/relocate.h"

#include "velmora/db/song_keys.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"

#include <SQLiteCpp/Statement.h>

#include <QFileInfo>

namespace velmora::library {

namespace {

// The last component of a path written with either separator.
QString last_component(const QString& path) {
    QString p = path;
    // Both separators are treated alike on every system, so "D:\k\a.cdg" and "/k/a.cdg" both give
    // "a.cdg". A text without a separator comes back whole, as lastIndexOf gives -1.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

bool on_disk(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

}  // namespace

QString like_literal(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        // The escape character needs escaping too, or it would swallow the character after it:
        // "50%_a" becomes "50\%\_a".
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

std::optional<QString> find_moved_song(const db::QueueRow& row, SQLite::Database& con) {
    return db::guarded([&]() -> std::optional<QString> {
        const QString file = last_component(row.path);
        const QString name = file.toLower();
        if (!name.isEmpty()) {
            SQLite::Statement st(con, "SELECT path FROM songs WHERE path LIKE ? ESCAPE '\\'");
            db::bind_all(st, QStringLiteral("%") + like_literal(file));
            while (st.executeStep()) {
                const QString path = db::text(st.getColumn(0));
                // The pattern only tests how the path ends, so "song.mp3" also fetches
                // "mysong.mp3"; this comparison drops it.
                if (last_component(path).toLower() == name && on_disk(path)) return path;
            }
        }
        if (row.title.isEmpty()) return std::nullopt;
        // Both sides pass the same empty third argument, so only artist and title can make the
        // keys differ.
        const QString want = db::song_key(row.artist, row.title, QString());
        SQLite::Statement st(con, "SELECT path, artist, title FROM songs WHERE title LIKE ? ESCAPE '\\'");
        db::bind_all(st, like_literal(row.title));
        while (st.executeStep()) {
            const QString path = db::text(st.getColumn(0));
            if (db::song_key(db::text(st.getColumn(1)), db::text(st.getColumn(2)), QString()) == want && on_disk(path))
                return path;
        }
        return std::nullopt;
    });
}

std::optional<QString> find_moved_song(const db::QueueRow& row, const db::ShowDB& sdb) { return find_moved_song(row, sdb.con()); }

}  // namespace velmora::library

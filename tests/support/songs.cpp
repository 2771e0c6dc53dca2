/*
 * Fills a real show database with songs for search tests. make_song_db creates the schema and
 * opens the connection that insert_songs then writes through, deriving the extension and search
 * text of each row from the song's own fields.
 */
#include "tests/support/songs.h"

#include "tests/support/profile.h"
#include "velmora/db/connection.h"
#include "velmora/library/search/search.h"
#include "velmora/base/text.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDir>

namespace velmora::test {

std::unique_ptr<SQLite::Database> make_song_db(const QString& file) {
    const QString path = file.isEmpty() ? make_temp_dir(QStringLiteral("songs")) + QStringLiteral("/show.db") : file;
    db::init_db(path);
    return db::connect(path);
}

QList<qint64> insert_songs(SQLite::Database& con, const QList<Song>& songs) {
    // If a statement throws, the transaction rolls back as it goes out of scope and no song of the
    // list remains.
    SQLite::Transaction tx(con);
    SQLite::Statement st(con, "INSERT INTO songs (path, root, artist, title, discid, category, duration, ext, search) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    QList<qint64> ids;
    for (const Song& s : songs) {
        const QString stem = text::file_stem(s.path);
        st.bind(1, s.path.toStdString());
        st.bind(2, QStringLiteral("/karaoke").toStdString());
        st.bind(3, s.artist.toStdString());
        st.bind(4, s.title.toStdString());
        st.bind(5, s.discid.toStdString());
        st.bind(6, s.category.toStdString());
        // A song without a duration is stored as NULL, not as 0.
        if (s.duration) st.bind(7, *s.duration);
        else st.bind(7);
        st.bind(8, text::file_ext(s.path).toLower().toStdString());
        st.bind(9, library::build_search_text(s.artist, s.title, s.discid, s.category, stem).toStdString());
        st.exec();
        // reset makes the statement ready to run again but keeps its bound values; clearBindings
        // drops those too.
        st.reset();
        st.clearBindings();
        ids << con.getLastInsertRowid();
    }
    tx.commit();
    return ids;
}

}  // namespace velmora::test

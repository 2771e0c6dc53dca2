// Karma's history database ("KDB.mdb"): saved singers, their history, and the media list
// that gives each history row's song its artist, title and disc id.

#include "velmora/history_import/access.h"

#include <QHash>

#include <array>

namespace velmora::history_import {

// Turns the singers and history tables of an Access database into import records and hands them to
// the shared writer. The media table is loaded into a hash by path before the history loop,
// because a history row holds just the path and gets its artist, title and disc id from that hash.
// Singer-only records come first in the list, then one record per history row. All reading ends
// before import_records is called, so an exception while reading leaves before the writer starts.
QList<ImportRecord> records_from_karma(const QString& mdb_path, const Progress& progress) {
    const std::shared_ptr<AccessReader> reader = _load_access_reader();
    progress(QStringLiteral("Reading the database..."));
    const std::unique_ptr<AccessDatabase> db = reader->open(mdb_path);
    const AccessTable singers = db->read_table(QStringLiteral("Singers"));
    progress(QStringLiteral("Reading singer history..."));
    const QString history_name = QStringLiteral("SingerHistory");
    const AccessTable history = db->read_table(history_name);
    progress(QStringLiteral("Reading the song list..."));
    const QString media_name = QStringLiteral("Media");
    const AccessTable media = db->read_table(media_name);

    // Keyed by the path exactly as stored, with no change of case or slashes. A history row whose
    // path is spelled differently finds no song, but is still imported with its path. When two
    // media rows share a path, the later one replaces the earlier.
    QHash<QString, std::array<QString, 3>> songs;
    const QList<Value> paths = column(media, QStringLiteral("Path"));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = as_text(paths[i]);
        // Without this, a history row with an empty path would pick up the song of a media row
        // that has no path.
        if (path.isEmpty()) continue;
        songs.insert(path, {as_text(cell(media, media_name, QStringLiteral("Artist"), i)),
                            as_text(cell(media, media_name, QStringLiteral("Title"), i)),
                            as_text(cell(media, media_name, QStringLiteral("DiscID"), i))});
    }

    QList<ImportRecord> records;
    // Singers get a record of their own so that one without any history row is still carried over.
    const QList<Value> names = column(singers, QStringLiteral("Singer"));
    for (const Value& name : names) {
        ImportRecord r;
        r.singer = as_text(name);
        r.only_singer = true;
        records << r;
    }
    const QList<Value> sung_by = column(history, QStringLiteral("Singer"));
    for (qsizetype i = 0; i < sung_by.size(); ++i) {
        ImportRecord r;
        r.singer = as_text(sung_by[i]);
        r.path = as_text(cell(history, history_name, QStringLiteral("MediaPath"), i));
        const auto song = songs.constFind(r.path);
        if (song != songs.constEnd()) {
            r.artist = (*song)[0];
            r.title = (*song)[1];
            r.discid = (*song)[2];
        }
        // A time that cannot be parsed leaves the date empty; the row itself is kept.
        r.date = parse_date(cell(history, history_name, QStringLiteral("TimeStamp"), i)).value_or(QString());
        r.key = cell(history, history_name, QStringLiteral("Pitch"), i);
        r.tempo = cell(history, history_name, QStringLiteral("Tempo"), i);
        r.tempo_is_offset = true;
        records << r;
    }
    return records;
}

ImportCounts import_karma(const QString& mdb_path, const Progress& progress, const QString& db_path) {
    // records_from_karma calls its progress without a test, and calling an empty std::function
    // throws, so an empty one is replaced by a function that does nothing. import_records still
    // gets the caller's own value.
    const Progress reading = progress ? progress : Progress([](const QString&) {});
    const QList<ImportRecord> records = records_from_karma(mdb_path, reading);
    return import_records(records, progress, db_path);
}

}  // namespace velmora::history_import

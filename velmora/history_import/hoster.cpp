// Hoster's history: singers and the songs they sang in "singers.mdb", and the song book
// "songs.mdb" beside it for each book entry's file.

#include "velmora/history_import/access.h"

#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/library/names.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

VELMORA_LOGGER(lcHoster, "velmora.history_import")

namespace velmora::history_import {
namespace {

// Book id → file, read from the song book; a failure part-way keeps what was mapped.
void read_song_book(AccessReader& reader, const QString& path, QHash<QString, QString>& files) {
    // The song book only supplies file paths, so a failure here is logged and the import goes on.
    // The caller's map is filled in place, which is how entries read before the failure survive.
    try {
        const std::unique_ptr<AccessDatabase> db = reader.open(path);
        const AccessTable book = db->read_table(QStringLiteral("Songs"));
        const QList<Value> ids = column(book, QStringLiteral("BookID"));
        const QList<Value> paths = column(book, QStringLiteral("Path"));
        for (qsizetype i = 0; i < std::min(ids.size(), paths.size()); ++i) {
            const std::optional<QString> id = _book_id_text(ids[i]);
            const QString file = as_text(paths[i]);
            if (!id || file.isEmpty()) continue;
            // A repeated id takes its last non-empty path, as rows with an empty one are skipped
            // above.
            files.insert(*id, file);
        }
    } catch (const std::exception&) {
        log::exception(lcHoster(), QStringLiteral("Couldn't read Hoster's songs.mdb; matching by artist and title only"),
                       std::current_exception());
    }
}

}  // namespace

// Returns one name-only record for each named singer, followed by one record for each history row.
// Errors from singers.mdb reach the caller, unlike those from the song book. `progress` is called
// without a test, so it must not be empty; import_hoster sees to that.
QList<ImportRecord> records_from_hoster(const QString& singers_path, const Progress& progress) {
    const std::shared_ptr<AccessReader> reader = _load_access_reader();
    progress(QStringLiteral("Reading Hoster's singers..."));
    const std::unique_ptr<AccessDatabase> db = reader->open(singers_path);
    const AccessTable singers = db->read_table(QStringLiteral("Singers"));
    const QString history_name = QStringLiteral("Songs");
    const AccessTable history = db->read_table(history_name);

    // Id → name, in the order ids first come; a repeated id takes the later name.
    QList<QString> order;
    QHash<QString, QString> names;
    {
        const QList<Value> ids = column(singers, QStringLiteral("SingerId"));
        const QList<Value> ns = column(singers, QStringLiteral("Name"));
        for (qsizetype i = 0; i < std::min(ids.size(), ns.size()); ++i) {
            const QString id = _book_id_text(ids[i]).value_or(QString());
            if (!names.contains(id)) order << id;
            // Rows (7, Ann) and (7, Bo) leave 7 once in `order` with the name Bo.
            names.insert(id, as_text(ns[i]));
        }
    }

    QHash<QString, QString> files;
    const QString book = QDir(QFileInfo(singers_path).path()).filePath(QStringLiteral("songs.mdb"));
    // The song book is optional: without it `files` stays empty and records carry no path.
    if (const QFileInfo b(book); b.exists() && b.isFile()) {
        progress(QStringLiteral("Reading Hoster's song list (file names)..."));
        read_song_book(*reader, book, files);
    }

    QList<ImportRecord> records;
    for (const QString& id : order) {
        const QString name = names.value(id);
        if (name.isEmpty()) continue;
        ImportRecord r;
        r.singer = name;
        // These records carry just a name, so a singer without any history row still reaches
        // import_records.
        r.only_singer = true;
        records << r;
    }
    const QList<Value> sung_by = column(history, QStringLiteral("SingerId"));
    for (qsizetype i = 0; i < sung_by.size(); ++i) {
        ImportRecord r;
        // A null id meets a null id of the singers table, as both read as no text.
        r.singer = names.value(_book_id_text(sung_by[i]).value_or(QString()));
        r.title = text::strip(as_text(cell(history, history_name, QStringLiteral("Title"), i)));
        r.artist = text::strip(as_text(cell(history, history_name, QStringLiteral("Artist"), i)));
        const QString lower_artist = r.artist.toLower();
        // Without a usable artist the title is treated as a file name, and parse_filename supplies
        // artist, title and disc id together, replacing the title read above.
        if (lower_artist.isEmpty() || lower_artist == QStringLiteral("unknown")) {
            const library::NameRecord split = library::parse_filename(r.title);
            r.artist = split.artist;
            r.title = split.title;
            r.discid = split.discid;
        }
        const std::optional<QString> book_id = _book_id_text(cell(history, history_name, QStringLiteral("BookId"), i));
        if (book_id) r.path = files.value(*book_id);
        // Only the test is lower-cased, so the path keeps its own case; "Song.mp3.KMH" becomes
        // "Song.mp3".
        if (r.path.toLower().endsWith(QStringLiteral(".kmh"))) r.path.chop(4);
        // An unreadable date is left empty here; there is no file date to fall back on as in the
        // CSV import.
        r.date = parse_date(cell(history, history_name, QStringLiteral("SongDate"), i)).value_or(QString());
        r.key = cell(history, history_name, QStringLiteral("Key"), i);
        r.tempo = cell(history, history_name, QStringLiteral("Tempo"), i);
        r.tempo_is_offset = true;
        records << r;
    }
    return records;
}

ImportCounts import_hoster(const QString& singers_path, const Progress& progress, const QString& db_path) {
    // An empty callback is replaced by one that does nothing, because records_from_hoster calls it
    // unconditionally.
    const Progress reading = progress ? progress : Progress([](const QString&) {});
    const QList<ImportRecord> records = records_from_hoster(singers_path, reading);
    // Reached only once everything has been read, so a failure while reading singers.mdb comes
    // before any record is handed over.
    return import_records(records, progress, db_path);
}

}  // namespace velmora::history_import

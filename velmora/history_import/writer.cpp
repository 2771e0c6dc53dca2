/*
 * Brings a list of history records into the show database in one pass. Lookup tables of library
 * songs and singers are loaded first; then a transaction opens, and each record is given a singer,
 * has its fields trimmed and held, is matched to a library file and is tested against the
 * performances already known. New performances gather in a buffer that write_rows empties in
 * batches, while the latest key and tempo of each singer and song are kept aside. Those settings
 * are saved after the last batch, because only then is the latest performance known, and the
 * commit follows.
 */
#include "velmora/history_import/writer.h"

#include "velmora/base/fold.h"
#include "velmora/base/log.h"
#include "velmora/db/connection.h"
#include "velmora/db/names.h"
#include "velmora/db/song_keys.h"
#include "velmora/db/song_records.h"
#include "velmora/db/sql.h"
#include "velmora/db/value_caps.h"
#include "velmora/library/names.h"

#include <QHash>
#include <QSet>
#include <exception>
#include <vector>

VELMORA_LOGGER(lcImport, "velmora.history_import")

namespace velmora::history_import {

namespace {

// Sets the size of the row buffer and the pace of progress reports, not the size of the
// transaction, which spans every batch.
constexpr int BATCH = 2000;

QString file_name(const QString& path) {
    // lastIndexOf gives -1 for a separator that is absent, so a bare name is cut at 0 and returned
    // whole.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

// The name less its extension: the text from the last "." on, when something other than dots
// comes before that dot (".mp3" and "..x" keep their whole name).
QString stem_of(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return name;
    for (qsizetype i = 0; i < dot; ++i) {
        if (name[i] != QLatin1Char('.')) return name.left(dot);
    }
    return name;
}

// A history row as inserted.
struct Row {
    qint64 sid;
    QString path, artist, title, disc;
    // Already limited when the row is made: key to -12..12, tempo to 50..150.
    int key, tempo;
    QString ts;
};

// The newest performance met so far for one singer and song. The song is kept whole because the
// saving step needs its artist, title and path again.
struct Latest {
    qint64 sid;
    QString ts;
    int key, tempo;
    db::SongRecord song;
};

// The duplicate test's key: (singer, time sung, lower-cased title), unambiguous.
QString performance_key(qint64 sid, const QString& ts, const QString& lowered_title) {
    // The length before the time marks where the title begins; without it, time "ab" with title
    // "c" would equal time "a" with title "bc". For singer 7 the key starts "7:19:2024-01-02
    // 20:00:00".
    return QString::number(sid) + QLatin1Char(':') + QString::number(ts.size()) + QLatin1Char(':') + ts + lowered_title;
}

QString pair_key(qint64 sid, const QString& song_key) { return QString::number(sid) + QLatin1Char(':') + song_key; }

void write_rows(SQLite::Database& con, const std::vector<Row>& rows) {
    db::guarded([&] {
        SQLite::Statement ins(con,
                              "INSERT INTO history(singer_id, path, artist, title, discid, key, tempo, sung_at) "
                              "VALUES (?,?,?,?,?,?,?,?)");
        for (const Row& r : rows) {
            db::bind_all(ins, r.sid, r.path, r.artist, r.title, r.disc, r.key, r.tempo, r.ts);
            ins.exec();
            // The one prepared statement serves all rows, and SQLite refuses new bindings on a
            // statement that has run until it is reset.
            ins.reset();
        }
    });
}

}  // namespace

QString grouped(int64_t n) {
    // Negating the smallest int64_t would overflow, so one is added before the negation and again,
    // unsigned, after it: -5 becomes 4 and then 5.
    QString digits = QString::number(n < 0 ? -(n + 1) + uint64_t{1} : static_cast<uint64_t>(n));
    // Working from the right keeps the places still to come unshifted: 1234567 becomes "1234,567"
    // and then "1,234,567".
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

ImportCounts import_records(const QList<ImportRecord>& records, const Progress& progress, const QString& db_path) {
    const auto step = [&](const QString& text) {
        qCInfo(lcImport).noquote() << "History import:" << text;
        if (progress) progress(text);
    };

    std::unique_ptr<SQLite::Database> con = db::connect(db_path);

    step(QStringLiteral("Matching songs to your library..."));
    QHash<QString, QString> library;
    QStringList paths;  // every song's, in table order
    db::guarded([&] {
        // The count only sizes the containers; the rows themselves come from the second query.
        SQLite::Statement count(*con, "SELECT COUNT(*) FROM songs");
        if (count.executeStep()) {
            library.reserve(count.getColumn(0).getInt64());
            paths.reserve(count.getColumn(0).getInt64());
        }
        SQLite::Statement st(*con, "SELECT path, artist, title FROM songs");
        while (st.executeStep()) {
            const QString path = db::text(st.getColumn(0));
            const QString k = db::song_key(db::text(st.getColumn(1)), db::text(st.getColumn(2)), QString());
            // When several songs share a key, the first in table order keeps it. Empty keys stay
            // out, so a record whose own key is empty cannot match by it.
            if (!k.isEmpty() && !library.contains(k)) library.insert(k, path);
            paths << path;
        }
    });
    // The songs by file name, and by file name less its extension: made when a record first
    // needs them (records that name no file match by artist and title).
    QHash<QString, QString> by_name, by_stem;
    bool names_made = false;
    const auto make_names = [&] {
        if (names_made) return;
        names_made = true;
        by_name.reserve(paths.size());
        by_stem.reserve(paths.size());
        QStringList name_order;
        name_order.reserve(paths.size());
        for (const QString& path : std::as_const(paths)) {
            const QString name = text::lower(file_name(path));
            if (!by_name.contains(name)) {
                // For files of the same name in different folders, the first one is kept.
                by_name.insert(name, path);
                name_order << name;
            }
        }
        // Here a later entry replaces an earlier one: with "a - b.mp3" before "a - b.zip", the
        // stem "a - b" leads to the zip. Walking the list instead of the hash keeps that choice
        // tied to table order, as QHash iterates in no fixed order.
        for (const QString& name : std::as_const(name_order)) by_stem.insert(stem_of(name), by_name.value(name));
    };

    // On return, history_imported plus history_skipped equals the number of records that are not
    // only_singer.
    ImportCounts summary;
    // Names exactly as cleaned, seen during this import. `folded` holds the case-folded names,
    // both stored and new. With neither stored, "Ann" counts as a new singer, "ANN" then as an
    // existing one, and a second "Ann" is answered from here and counts as nothing.
    QHash<QString, qint64> singer_ids;
    QHash<QString, qint64> folded;
    db::guarded([&] {
        SQLite::Statement st(*con, "SELECT id, name FROM singers");
        while (st.executeStep()) folded.insert(text::casefold(db::text(st.getColumn(1))), st.getColumn(0).getInt64());
    });

    db::Transaction tx(*con);

    // Starts with the stored performances and grows with each accepted record, so repeats within
    // the import are caught as well.
    QSet<QString> existing;
    existing.reserve(records.size());
    db::guarded([&] {
        SQLite::Statement st(*con, "SELECT singer_id, sung_at, title FROM history");
        while (st.executeStep()) {
            existing.insert(performance_key(st.getColumn(0).getInt64(), db::text(st.getColumn(1)),
                                            text::lower(db::text(st.getColumn(2)))));
        }
    });

    // Maps singer and song to a position in `latest`. A position stays good when the vector grows,
    // which a pointer would not, and the vector keeps the order in which songs were first met.
    QHash<QString, qsizetype> latest_at;
    latest_at.reserve(records.size());
    std::vector<Latest> latest;
    std::vector<Row> rows;
    rows.reserve(BATCH);

    const auto sid_for = [&](const QString& raw) -> std::optional<qint64> {
        // Held as every door holds a singer's name (another program's history has any length).
        const QString name = db::clean_name(squeeze_spaces(raw));
        if (name.isEmpty()) return std::nullopt;
        if (const auto it = singer_ids.constFind(name); it != singer_ids.constEnd()) return *it;
        const QString f = text::casefold(name);
        qint64 id = 0;
        if (const auto it = folded.constFind(f); it != folded.constEnd()) {
            id = *it;
            ++summary.singers_existing;
        } else {
            db::exec(*con, "INSERT INTO singers(name, created) VALUES (?, ?)", name, db::now_str());
            id = con->getLastInsertRowid();
            // Registered at once, so another spelling that folds to the same text reuses this
            // singer instead of inserting a second one.
            folded.insert(f, id);
            ++summary.singers_new;
        }
        singer_ids.insert(name, id);
        return id;
    };

    step(QStringLiteral("Importing singers and song history..."));
    const QString total = grouped(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const ImportRecord& r = records[i];
        // Must come before the only_singer test, since this call is what creates the singer. The
        // singer is therefore kept even when the performance is skipped further down.
        const auto sid = sid_for(r.singer);
        if (r.only_singer) continue;

        // Another program's fields are held as the show's tables take them.
        const QString ts = db::hold_field(r.date);
        const QString kpath = db::hold_path(r.path.trimmed());
        QString artist = db::hold_field(r.artist.trimmed());
        QString title = db::hold_field(r.title.trimmed());
        QString disc = db::hold_field(r.discid.trimmed());
        // The file name supplies artist and title only when the record has neither; one that is
        // present is never mixed with a guess from the name. A disc id in the record takes
        // precedence over the one parsed.
        if (!kpath.isEmpty() && artist.isEmpty() && title.isEmpty()) {
            const library::NameRecord p = library::parse_filename(stem_of(file_name(kpath)));
            artist = p.artist;
            title = p.title;
            if (disc.isEmpty()) disc = p.discid;
        }
        // A performance needs a singer, a time and either a title or a path. A missing artist is
        // no obstacle.
        if (!sid || ts.isEmpty() || (title.isEmpty() && kpath.isEmpty())) {
            ++summary.history_skipped;
            continue;
        }
        // Limited while still 64 bits wide, so a huge number ends at 12 or -12 instead of wrapping
        // in the cast.
        const int key = static_cast<int>(std::clamp<int64_t>(parse_int(r.key, 0), -12, 12));
        const int tempo = _tempo_percent(r.tempo, r.tempo_is_offset);
        const QString k = db::song_key(artist, title, kpath);

        // Three attempts, and the first hit wins: the file name, the artist and title key, then a
        // library file called "artist - title".
        std::optional<QString> found;
        if (!kpath.isEmpty()) {
            make_names();
            // Folders and letter case are ignored, so a file still matches when the library keeps
            // it somewhere else.
            if (const auto it = by_name.constFind(text::lower(file_name(kpath))); it != by_name.constEnd()) found = *it;
        }
        if (!found) {
            if (const auto it = library.constFind(k); it != library.constEnd()) found = *it;
        }
        if (!found && !artist.isEmpty()) {
            const QString stem = text::lower(artist + QStringLiteral(" - ") + title);
            make_names();
            if (const auto it = by_stem.constFind(stem); it != by_stem.constEnd()) found = *it;
        }
        QString path;
        if (found) {
            path = *found;
            ++summary.matched_to_library;
        } else {
            // Without a path the title cannot be empty, as the test above has skipped such
            // records, so the text made here always names something.
            path = !kpath.isEmpty() ? kpath : db::hold_path(artist + QStringLiteral(" - ") + title);
        }

        const QString d = performance_key(*sid, ts, text::lower(title));
        // A duplicate leaves before `latest` is touched, so its key and tempo do not take part in
        // the saved settings either.
        if (existing.contains(d)) {
            ++summary.history_skipped;
            continue;
        }
        existing.insert(d);
        rows.push_back(Row{*sid, path, artist, title, disc, key, tempo, ts});

        const QString pk = pair_key(*sid, k);
        const db::SongRecord song{path, artist, title, QString(), std::nullopt};
        if (const auto it = latest_at.constFind(pk); it == latest_at.constEnd()) {
            latest_at.insert(pk, static_cast<qsizetype>(latest.size()));
            latest.push_back(Latest{*sid, ts, key, tempo, song});
        } else if (ts > latest[static_cast<size_t>(*it)].ts) {
            latest[static_cast<size_t>(*it)] = Latest{*sid, ts, key, tempo, song};
        }

        if (rows.size() >= BATCH) {
            write_rows(*con, rows);
            summary.history_imported += static_cast<int64_t>(rows.size());
            rows.clear();
            // The number shown is how many records have been read, skipped ones included, not how
            // many rows were written.
            step(QStringLiteral("Importing song history... ") + grouped(i + 1) + QStringLiteral(" of ") + total);
        }
    }
    if (!rows.empty()) {
        write_rows(*con, rows);
        summary.history_imported += static_cast<int64_t>(rows.size());
        rows.clear();
    }

    step(QStringLiteral("Saving each singer's key changes..."));
    db::SavedKeys saved(*con);
    db::guarded([&] {
        // As ShowDB::save_pref saves a key that is not the default, with one statement for all.
        SQLite::Statement save(*con, "INSERT OR REPLACE INTO prefs(singer_id, song_key, key, tempo) VALUES (?,?,?,?)");
        for (const Latest& e : latest) {
            // Normal key and speed need no saved setting. This looks at the latest performance
            // only: a singer who once used +2 but last sang at 0 gets nothing saved.
            if (e.key == 0 && e.tempo == 100) continue;
            // A setting the singer already has takes precedence over the imported one.
            if (saved.has(e.sid, e.song.artist, e.song.title, e.song.path)) continue;
            // Built from the path the song was matched to, which may differ from the path in the
            // record that grouped these performances.
            const QString key = db::song_key(e.song.artist, e.song.title, e.song.path);
            db::bind_all(save, e.sid, key, e.key, e.tempo);
            save.exec();
            save.reset();
            saved.add(e.sid, key);
            ++summary.keys_saved;
        }
    });
    tx.commit();
    con.reset();

    try {
        step(QStringLiteral("Done"));
    } catch (const std::exception& e) {
        // The import is committed: the caller must still learn what it did.
        qCWarning(lcImport).noquote() << "History import: the progress report after the commit failed:"
                                      << log::plain(QString::fromUtf8(e.what()));
    }
    return summary;
}

}  // namespace velmora::history_import

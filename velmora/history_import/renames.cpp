/*
 * Gathers recorded renames from the library journal and from the path_moves table, then uses them
 * to correct stored song paths that no longer exist. chain folds the pairs, taken in order, into a
 * map from each old path to its last known place, and _by_name derives a second index by file name
 * from the same pairs. repair tries the full path first, then the file name, where translate
 * carries the rename over to this PC's folders. Paths are compared through _norm, while the values
 * written keep their recorded spelling. The order of the pairs matters throughout, as a later pair
 * overrides or extends an earlier one.
 */
#include "velmora/history_import/renames.h"

#include "velmora/base/errors.h"
#include "velmora/base/fold.h"
#include "velmora/base/log.h"
#include "velmora/base/read_up_to.h"
#include "velmora/db/schema.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/db/value_caps.h"
#include "velmora/history_import/csv.h"
#include "velmora/platform/files/outside_files.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <filesystem>
#include <system_error>

VELMORA_LOGGER(lcRenames, "velmora.renames")

namespace velmora::history_import {

namespace {

const QLatin1Char SLASH('/');
const QLatin1Char BACKSLASH('\\');

QString file_name(const QString& p) {
    // Both separators count on every platform, since a recorded path may come from another system.
    // With neither present both searches give -1, so the cut falls at 0 and the whole text is the
    // name.
    const qsizetype cut = std::max(p.lastIndexOf(SLASH), p.lastIndexOf(BACKSLASH));
    QString name = p.mid(cut + 1);
    if constexpr (config::IS_WINDOWS) {
        // A drive-relative path has no separator after the colon: "C:song.mp3" gives "song.mp3".
        if (name.size() >= 2 && name[1] == QLatin1Char(':')) name = name.mid(2);
    }
    return name;
}

// The key under which _by_name stores a rename and repair looks it up; both must build it the same
// way.
QString name_key(const QString& p) { return text::lower(file_name(p)); }

bool empty(const std::optional<QString>& p) { return !p || p->isEmpty(); }

// Splits CSV text in the common spreadsheet form into rows of cells.
QList<QStringList> csv_rows(const QString& data) {
    // A small state machine over the characters: inside quotes, commas and line breaks are plain
    // text and a doubled quote stands for one. The line a,"b ""x"", c" gives two cells: a and b
    // "x", c.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool any = false;  // the row has begun
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = data[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && data[i + 1] == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell just where the cell is still empty; in 5" mix it stays an
        // ordinary character.
        if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Steps over the second half of a CR LF pair, which would otherwise add an empty row
            // after each line.
            if (c == QLatin1Char('\r') && i + 1 < n && data[i + 1] == QLatin1Char('\n')) ++i;
            // The flag tells an empty line, which gives a row without cells, from a line such as
            // "a,", whose last cell is empty but present.
            if (any || !cell.isEmpty()) row << cell;
            rows << row;
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // The last row may lack a line break. A quote that is never closed also ends here, with the
    // rest of the text in its cell.
    if (any || !cell.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

}  // namespace

// Works on the text alone and never asks the file system, so links are not resolved and the file
// need not exist. "/a/./b/../c" gives "/a/c".
QString _norm_posix(const QString& p) {
    if (p.isEmpty()) return QStringLiteral(".");
    int leading = p.startsWith(SLASH) ? 1 : 0;
    // Exactly two leading slashes are kept, as POSIX lets a system give them a meaning of their
    // own; three or more count as one.
    if (p.startsWith(QStringLiteral("//")) && !p.startsWith(QStringLiteral("///"))) leading = 2;
    QStringList out;
    for (const QString& part : p.split(SLASH)) {
        if (part.isEmpty() || part == QStringLiteral(".")) continue;
        // A ".." stays when there is nothing it can cancel: "../../a" is unchanged. Under a root
        // it is dropped instead, so "/../a" gives "/a".
        if (part != QStringLiteral("..") || (!leading && out.isEmpty()) || (!out.isEmpty() && out.last() == QStringLiteral(".."))) {
            out << part;
        } else if (!out.isEmpty()) {
            out.removeLast();
        }
    }
    const QString joined = QString(leading, SLASH) + out.join(SLASH);
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

// The drive is split off first so that ".." can never remove it, and lower-casing comes last so
// that it covers the drive too. "C:/Songs/../Rock/A.mp3" gives "c:\rock\a.mp3".
QString _norm_windows(const QString& raw) {
    QString p = raw;
    p.replace(SLASH, BACKSLASH);
    // The drive: "C:", or "\\server\share" for a network path.
    QString drive;
    if (p.size() >= 2 && p[1] == QLatin1Char(':')) {
        drive = p.left(2);
    } else if (p.startsWith(QStringLiteral("\\\\")) && !p.startsWith(QStringLiteral("\\\\\\"))) {
        // For "\\srv\share\x" the drive is "\\srv\share" and the rest is "\x". A path that stops
        // at the server or the share is all drive.
        const qsizetype server_end = p.indexOf(BACKSLASH, 2);
        if (server_end < 0) {
            drive = p;
        } else {
            const qsizetype share_end = p.indexOf(BACKSLASH, server_end + 1);
            drive = share_end < 0 ? p : p.left(share_end);
        }
    }
    QString rest = p.mid(drive.size());
    // "C:a" is relative to the drive's current folder and "C:\a" is not, so the two must keep
    // different forms.
    const bool rooted = rest.startsWith(BACKSLASH);
    QStringList out;
    for (const QString& part : rest.split(BACKSLASH)) {
        if (part.isEmpty() || part == QStringLiteral(".")) continue;
        if (part == QStringLiteral("..")) {
            if (!out.isEmpty() && out.last() != QStringLiteral("..")) {
                out.removeLast();
                continue;
            }
            if (rooted) continue;  // nothing above a drive's root
        }
        out << part;
    }
    const QString joined = drive + (rooted ? QStringLiteral("\\") : QString()) + out.join(BACKSLASH);
    return text::lower(joined.isEmpty() ? QStringLiteral(".") : joined);
}

QString _norm(const std::optional<QString>& p) {
    const QString s = p.value_or(QString());
    if constexpr (config::IS_WINDOWS) return _norm_windows(s);
    return _norm_posix(s);
}

QString library_db_path() {
    QString base = qEnvironmentVariable("VELMORALIB_DATA");
    if constexpr (config::IS_WINDOWS) {
        if (base.isEmpty()) base = qEnvironmentVariable("LOCALAPPDATA");
    }
    if (base.isEmpty()) return QString();
    return QDir(base).filePath(QStringLiteral("VelmoraLibrary/library.db"));
}

QList<RenamePair> moves_from_library(const QString& db_path) {
    const QString path = db_path.isEmpty() ? library_db_path() : db_path;
    if (path.isEmpty()) return {};
    // Having no library database is a normal case: it gives no pairs and nothing is logged. The
    // error_code form keeps a failed check from throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path.toStdString()), ec)) return {};
    QList<RenamePair> pairs;
    try {
        // A plain file name (no URI form, so nothing in the path needs escaping), read only.
        SQLite::Database lib(path.toStdString(), SQLite::OPEN_READONLY, 5000);
        // Both settings go in before the first statement is prepared, so they cover the query
        // below. With the schema untrusted, SQLite refuses functions in the file's views unless
        // they are marked innocuous.
        sqlite3_db_config(lib.getHandle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(lib.getHandle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        QString sql = QStringLiteral(
            "SELECT j.src, j.dst FROM journal j JOIN batches b ON b.batch = j.batch "
            "WHERE j.state = 'done' AND b.kind IN (");
        QStringList marks;
        // One placeholder per followed kind, so two kinds give "IN (?,?)" and the query grows with
        // the list. Bind positions start at 1, list positions at 0.
        for (qsizetype i = 0; i < FOLLOW_KINDS().size(); ++i) marks << QStringLiteral("?");
        sql += marks.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY j.id");
        SQLite::Statement st(lib, sql.toStdString());
        for (int i = 0; i < FOLLOW_KINDS().size(); ++i) db::bind_value(st, i + 1, FOLLOW_KINDS()[i]);
        while (st.executeStep()) pairs << RenamePair{db::opt_text(st.getColumn(0)), db::opt_text(st.getColumn(1))};
    } catch (const SQLite::Exception& e) {
        qCInfo(lcRenames).noquote() << QStringLiteral("Couldn't read Velmora Library's rename journal: %1")
                                           .arg(log::plain(QString::fromUtf8(e.what())));
        // Pairs read before the error are dropped too: half a journal could end a chain at a name
        // the file has since left.
        return {};
    }
    return pairs;
}

void ensure_table(SQLite::Database& con) {
    db::create_part(con, db::PATH_MOVES_TABLE);
}

// Rows come back in the order they were stored, which chain takes as the order of the renames.
QList<RenamePair> imported_moves(SQLite::Database& con) {
    ensure_table(con);
    return db::guarded([&] {
        QList<RenamePair> out;
        SQLite::Statement st(con, "SELECT old, new FROM path_moves ORDER BY id");
        while (st.executeStep()) out << RenamePair{db::opt_text(st.getColumn(0)), db::opt_text(st.getColumn(1))};
        return out;
    });
}

QList<RenamePair> read_rename_list(const QString& path) {
    // A pipe would block the open and a device never end the read.
    if (QFileInfo::exists(path) && !platform::is_regular_file(path))
        throw OSError(QStringLiteral("Couldn't read the rename list %1: not a plain file").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw OSError(QStringLiteral("Couldn't read the rename list %1: %2").arg(path, f.errorString()));
    }
    // No longer than the history files it goes with.
    const auto too_large = [&] {
        return OSError(QStringLiteral("Couldn't read the rename list %1: it is larger than %2 MB")
                           .arg(path)
                           .arg(MAX_CSV_BYTES / 1000000));
    };
    // Refuses a large file before any of it is read. The check after the read covers a file whose
    // reported size was not what the read delivered.
    if (f.size() > MAX_CSV_BYTES) throw too_large();
    QByteArray bytes = read_up_to(f, MAX_CSV_BYTES);
    if (f.error() != QFileDevice::NoError) {
        throw OSError(QStringLiteral("Couldn't read the rename list %1: %2").arg(path, f.errorString()));
    }
    if (bytes.size() > MAX_CSV_BYTES) throw too_large();
    // The byte order mark is cut so that it cannot hide a header word in the first cell.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString data = utf8.decode(bytes);

    static const QSet<QString> HEADERS{QStringLiteral("old path"), QStringLiteral("old"), QStringLiteral("from"),
                                       QStringLiteral("original path")};
    QList<RenamePair> out;
    for (const QStringList& row : csv_rows(data)) {
        if (row.size() < 2) continue;
        const QString old_path = row[0].trimmed();
        const QString new_path = row[1].trimmed();
        if (old_path.isEmpty() || new_path.isEmpty()) continue;
        // A path no file can have here (past a path's caps) is no rename to follow.
        if (!db::path_fits(old_path) || !db::path_fits(new_path)) continue;
        // The whole first cell must match, so a row "From,To" is skipped while "C:\From\a.mp3" is
        // a rename.
        if (HEADERS.contains(text::lower(old_path))) continue;
        out << RenamePair{old_path, new_path};
    }
    return out;
}

int64_t import_rename_list(SQLite::Database& con, const QString& path) {
    ensure_table(con);
    // The list is read in full before the transaction begins, so an unreadable file stores nothing
    // and holds no transaction open.
    const QList<RenamePair> pairs = read_rename_list(path);
    const double at = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const QString source = QFileInfo(path).fileName();
    db::Transaction tx(con);
    db::guarded([&] {
        SQLite::Statement ins(con, "INSERT INTO path_moves(old, new, source, at) VALUES (?,?,?,?)");
        for (const RenamePair& p : pairs) {
            // Both sides can be dereferenced because read_rename_list fills them; pairs from the
            // journal may lack either. The reset after each insert is needed before SQLite accepts
            // new values for the statement.
            db::bind_all(ins, *p.old_path, *p.new_path, source, at);
            ins.exec();
            ins.reset();
        }
    });
    tx.commit();
    return pairs.size();
}

// Leading separators are lost here, so translate has to put them back.
QStringList _parts(const QString& p) {
    QString s = p;
    s.replace(BACKSLASH, SLASH);
    return s.split(SLASH, Qt::SkipEmptyParts);
}

// The pairs must come oldest first. With a→b and then b→c, the first maps a to b and notes a in
// the group of b; the second takes that group, adds b, and maps both a and b to c. In the opposite
// order a would stay at b. A file moved away and back can end up mapped to its own path, which
// repair passes over.
QHash<QString, QString> chain(const QList<RenamePair>& pairs) {
    QHash<QString, QString> map;
    QHash<QString, QStringList> groups;  // compare form → old compare forms that now end there
    for (const RenamePair& pair : pairs) {
        if (empty(pair.old_path) || empty(pair.new_path)) continue;
        const QString o = _norm(pair.old_path);
        const QString n = _norm(pair.new_path);
        // Nothing moved in compare form; on Windows that includes a change of letter case alone.
        if (o == n) continue;
        QStringList moving = groups.take(o);
        moving << o;
        for (const QString& m : std::as_const(moving)) map.insert(m, *pair.new_path);
        // Adds to the group instead of replacing it, as other old paths may already end at the
        // same place.
        groups[n] += moving;
    }
    return map;
}

// The target is the end of the chain, not the pair's own new path, so an intermediate name also
// leads to the final file. If "x/intro.mp3" and "y/intro.mp3" end at different files, the name
// "intro.mp3" decides nothing and is left out.
QHash<QString, std::pair<QString, QString>> _by_name(const QList<RenamePair>& pairs) {
    const QHash<QString, QString> map = chain(pairs);
    QHash<QString, std::pair<QString, QString>> named;
    QSet<QString> ambiguous;
    for (const RenamePair& pair : pairs) {
        if (!pair.old_path) continue;
        const auto dest = map.constFind(_norm(pair.old_path));
        if (dest == map.constEnd()) continue;
        const QString key = name_key(*pair.old_path);
        if (const auto it = named.constFind(key); it != named.constEnd()) {
            if (_norm(it->second) != _norm(*dest)) ambiguous.insert(key);
        } else {
            named.insert(key, {*pair.old_path, *dest});
        }
    }
    // Removed after the loop, since a name taken out earlier could be inserted again by a later
    // pair.
    for (const QString& key : std::as_const(ambiguous)) named.remove(key);
    return named;
}

// Matches both old paths from the file name upwards, then swaps the shared tail for the new one.
// For "D:\Karaoke\Rock\A.mp3" and a rename of "E:/Rock/A.mp3" to "E:/Pop/A.mp3", two parts are
// shared and one, "E:", lies above them; the result is "D:\Karaoke\Pop\A.mp3".
std::optional<QString> translate(const QString& p, const QString& old_path, const QString& new_path) {
    const QStringList local = _parts(p);
    const QStringList old_parts = _parts(old_path);
    const QStringList new_parts = _parts(new_path);
    qsizetype t = 0;
    while (t < local.size() && t < old_parts.size() &&
           text::lower(local[local.size() - 1 - t]) == text::lower(old_parts[old_parts.size() - 1 - t])) {
        ++t;
    }
    if (t == 0) return std::nullopt;
    const qsizetype head = old_parts.size() - t;
    // The new path must be at least as long as the unshared head, or the loop below would index
    // past its end.
    if (new_parts.size() < head) return std::nullopt;
    for (qsizetype i = 0; i < head; ++i) {
        // A change above the shared part has no known counterpart on this PC: in the example, a
        // move to "F:/Rock/A.mp3" gives no result.
        if (text::lower(new_parts[i]) != text::lower(old_parts[i])) return std::nullopt;
    }
    // The result keeps the style of the stored path: a backslash anywhere in it selects
    // backslashes throughout.
    const QChar sep = p.contains(BACKSLASH) ? BACKSLASH : SLASH;
    QString lead;
    if (p.startsWith(QStringLiteral("\\\\"))) {
        lead = QStringLiteral("\\\\");
    } else if (p.startsWith(SLASH) || p.startsWith(BACKSLASH)) {
        lead = sep;
    }
    return lead + (local.mid(0, local.size() - t) + new_parts.mid(head)).join(sep);
}

bool path_exists(const QString& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(p.toStdString()), ec);
}

RepairCounts repair(SQLite::Database& con, const QString& library_db, const ExistsTest& exists) {
    ensure_table(con);
    // Journal pairs come before imported ones, whatever their dates. An imported rename can
    // therefore continue a journal chain, and wins when both name the same old path.
    const QList<RenamePair> pairs = moves_from_library(library_db) + imported_moves(con);
    const QHash<QString, QString> renamed = chain(pairs);
    RepairCounts counts;
    if (renamed.isEmpty()) return counts;
    const auto named = _by_name(pairs);

    QSet<QString> songs;
    for (const char* table : {"history", "queue"}) {  // fixed names, never outside text
        const std::string from = table;
        // The paths are collected before any update, so no SELECT is running over the table while
        // its rows change. DISTINCT lets one file check serve all rows with the same path.
        QStringList stored;
        db::guarded([&] {
            SQLite::Statement st(con, "SELECT DISTINCT path FROM " + from + " WHERE path IS NOT NULL AND path != ''");
            while (st.executeStep()) stored << db::text(st.getColumn(0));
        });
        int64_t& count = from == "history" ? counts.history : counts.queue;
        for (const QString& old_path : std::as_const(stored)) {
            // Web addresses name no local file, so the existence test would wrongly take them for
            // missing ones.
            const QString lowered = old_path.toLower();
            if (lowered.startsWith(QStringLiteral("http://")) || lowered.startsWith(QStringLiteral("https://"))) continue;
            // A file that is still in place is left alone, even when a rename of that path is
            // recorded.
            if (exists(old_path)) continue;
            const QString o = _norm(old_path);
            std::optional<QString> candidate;
            // If the recorded target does not exist on this PC, control falls through to the match
            // by file name, which suits renames recorded under other folders.
            if (const auto it = renamed.constFind(o); it != renamed.constEnd() && !it->isEmpty() && exists(*it)) {
                candidate = *it;
            } else if (const auto nt = named.constFind(name_key(old_path)); nt != named.constEnd()) {
                candidate = translate(old_path, nt->first, nt->second);
            }
            // A translated path has not been tested yet, so existence is checked here for both
            // kinds of candidate. The comparison with the old form stops a chain that leads back
            // to its start.
            if (empty(candidate) || _norm(candidate) == o || !db::path_fits(*candidate) || !exists(*candidate)) continue;
            // Matches the stored text exactly, so two spellings of one path are updated in
            // separate rounds. The set below holds compare forms and spans both tables, so on
            // Windows "C:/a.mp3" in history and "C:\a.mp3" in the queue count as one song.
            count += db::exec(con, ("UPDATE " + from + " SET path=? WHERE path=?").c_str(), *candidate, old_path);
            songs.insert(o);
        }
    }
    counts.songs = songs.size();
    return counts;
}

int64_t import_rename_list(const db::ShowDB& sdb, const QString& path) { return import_rename_list(sdb.con(), path); }

RepairCounts repair(const db::ShowDB& sdb, const QString& library_db, const ExistsTest& exists) {
    return repair(sdb.con(), library_db, exists);
}

}  // namespace velmora::history_import

/*
 * Tests the library in two steps on the calling thread: _check_songs() goes through the database
 * rows and the set-aside files, then _lone_cdgs() walks each root folder. Both add to one
 * HealthResult owned by run(), which leaves only through `done`. Either step returns false when a
 * stop was seen, and run() then ends without emitting. The helpers at the top keep two forms of a
 * path apart: the one used on disk and shown in records, and the cleaned one used only for the
 * inside-a-folder test.
 */
#include "velmora/ui/library_tools/health_worker.h"

#include "velmora/base/errors.h"
#include "velmora/base/fold.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/config/paths.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/platform/files/outside_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace velmora::ui::library_tools {

VELMORA_LOGGER(lcTools, "velmora.ui.library_tools")

namespace fs = std::filesystem;

namespace {

// The separator a joined or normalised path uses on this system.
constexpr QChar SEP = config::IS_WINDOWS ? QLatin1Char('\\') : QLatin1Char('/');

// A backslash is an ordinary name character outside Windows, so there "a\b.cdg" stays one
// component.
bool is_sep(QChar c) { return c == QLatin1Char('/') || (config::IS_WINDOWS && c == QLatin1Char('\\')); }

// Something exists at `path` (links followed). A path that cannot be examined does not exist.
bool exists(const QString& path) {
    // An embedded NUL would cut the C string short, and stat() would then test "/k/a" for a path
    // that reads "/k/a", NUL, "b".
    if (path.isEmpty() || path.contains(QChar(0))) return false;
#ifdef Q_OS_WIN
    return QFileInfo::exists(path);
#else
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
#endif
}

// Uses the wide form on Windows and Qt's file-name encoding elsewhere. from_fs() must reverse
// exactly this, as the walk's names are turned back into records with it.
fs::path to_fs(const QString& path) {
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString from_fs(const fs::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

// `dir` and `name` joined the way the walk names what it finds: no separator is added after one
// that is already there.
QString join(const QString& dir, const QString& name) {
    // "/k" and "a.cdg" give "/k/a.cdg", the root "/" gives "/a.cdg", and an empty `dir` gives the
    // name alone.
    if (dir.isEmpty() || is_sep(dir.back())) return dir + name;
    return dir + SEP + name;
}

// The last component of a path.
QString base_name(const QString& path) {
    // A path without a separator comes back whole, and one that ends in a separator gives an empty
    // name.
    qsizetype i = path.size();
    while (i > 0 && !is_sep(path[i - 1])) --i;
    return path.mid(i);
}

// The path need not exist: "." and ".." are resolved in the text alone and links are left as they
// are. On Windows "C:/K/../Songs" becomes "c:\songs". The result is for comparing, not for
// showing.
QString absolute_clean(const QString& path) {
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if constexpr (config::IS_WINDOWS) {
        p = p.toLower();
        p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    return p;
}

struct SongRow {
    HealthRecord entry;
    std::optional<double> duration;
    std::optional<int64_t> size;
    QString ext;
};

}  // namespace

// The trailing separators go first because a root such as "/" keeps its own after cleaning. "/"
// becomes empty and then "/" again, not "//".
QString root_key(const QString& folder) {
    QString p = absolute_clean(folder);
    while (!p.isEmpty() && (p.back() == QLatin1Char('/') || p.back() == QLatin1Char('\\'))) p.chop(1);
    return p + SEP;
}

QString path_key(const QString& path) { return absolute_clean(path); }

namespace detail {

HealthWorker::HealthWorker(const QString& db_path_, const QStringList& roots_) : db_path(db_path_), roots(roots_) {}

void HealthWorker::run() {
    HealthResult res;
    try {
        if (!_check_songs(res)) return;
        for (const QString& root : roots)
            if (!_lone_cdgs(res, root)) return;
    } catch (...) {
        log::exception(lcTools(), QStringLiteral("health check"));
        // The message goes in the record's title field. Groups filled before the failure stay in
        // `res`, and control falls through so that `done` is still emitted.
        res.add(ERROR_KEY, {QString(), error_message(std::current_exception()), QString()});
    }
    // Catches a stop that came after the last step had returned true, or during a failure.
    if (stopped()) return;
    Q_EMIT done(res);
}

bool HealthWorker::_check_songs(HealthResult& res) {
    auto con = db::connect(db_path);
    // The check only reads: this connection refuses every write.
    db::guarded([&] { con->exec("PRAGMA query_only=ON"); });

    // Every row is read into memory first, so that the statement is closed before the slow file
    // tests begin.
    std::vector<SongRow> rows;
    db::guarded([&] {
        SQLite::Statement q(*con, "SELECT path, artist, title, duration, size, ext FROM songs");
        while (q.executeStep()) {
            if (stopped()) return;
            rows.push_back({{db::text(q.getColumn(1)), db::text(q.getColumn(2)), db::text(q.getColumn(0))},
                            db::opt_real(q.getColumn(3)),
                            db::opt_int(q.getColumn(4)),
                            db::text(q.getColumn(5))});
        }
    });
    // The return inside the lambda ends only the reading, so the stop has to be tested again here.
    if (stopped()) return false;
    const qsizetype n_rows = qsizetype(rows.size());
    Q_EMIT progress(QStringLiteral("Checking ") + text::group_thousands(n_rows) + QStringLiteral(" songs..."));

    const QString cdg = QStringLiteral(".cdg");
    const QString mp3 = QStringLiteral(".mp3");
    const QString missing = QStringLiteral("missing"), unreadable = QStringLiteral("unreadable"),
                  tiny = QStringLiteral("tiny"), audio_no_cdg = QStringLiteral("audio_no_cdg");
    // Rows that may be copies, in row order, and how many of them have each size: only a size
    // shared by two or more of them can make a set, so only those rows are folded.
    std::vector<qsizetype> candidates;
    QHash<int64_t, int> per_size;
    for (qsizetype n = 0; n < n_rows; ++n) {
        if (stopped()) return false;
        if (n > 0 && n % PROGRESS_EVERY == 0)
            Q_EMIT progress(QStringLiteral("Checking songs... ") + text::group_thousands(n) + QStringLiteral(" of ") +
                            text::group_thousands(n_rows));
        const SongRow& row = rows[size_t(n)];
        const HealthRecord& e = row.entry;
        // A missing file gets no further tests in this loop, so it can't count as a copy of
        // another song.
        if (!exists(e.path)) {
            res.add(missing, e);
            continue;
        }
        // Only a negative stored duration counts; NULL and zero add nothing.
        if (row.duration && *row.duration < 0) res.add(unreadable, e);
        // This is the size stored in the row, not one read from disk. NULL becomes 0, and 0 is
        // neither tiny nor a candidate for copies.
        const int64_t size = row.size.value_or(0);
        if (size != 0 && size < TINY_BYTES && row.ext != cdg) res.add(tiny, e);
        if (row.ext == mp3) res.add(audio_no_cdg, e);
        // Blank names are kept out, since otherwise unrelated untitled files of equal size would
        // share a key.
        if (size > 0 && !text::strip(e.artist).isEmpty() && !text::strip(e.title).isEmpty()) {
            candidates.push_back(n);
            ++per_size[size];
        }
    }
    // Copies: duplicate key -> position in `sets`, sets in the order first seen.
    QHash<QString, qsizetype> set_of;
    std::vector<QList<HealthRecord>> sets;
    // A second pass is needed because `per_size` is complete only after the last row.
    for (qsizetype n : candidates) {
        if (stopped()) return false;
        const SongRow& row = rows[size_t(n)];
        // A candidate has a size above 0, so the optional is known to hold a value.
        const int64_t size = *row.size;
        if (per_size.value(size) < 2) continue;
        const HealthRecord& e = row.entry;
        // Artist and title are compared in normalised form, the size exactly: the same song at
        // 5000000 and at 5000001 bytes makes two keys.
        const QString key =
            text::normalize_text(e.artist + QStringLiteral(" | ") + e.title) + QLatin1Char('|') + QString::number(size);
        auto it = set_of.constFind(key);
        if (it == set_of.constEnd()) {
            // The index is taken before the push: the first set is stored as 0 and then becomes
            // sets[0].
            set_of.insert(key, qsizetype(sets.size()));
            sets.push_back({e});
        } else {
            sets[size_t(*it)].append(e);
        }
    }
    // Files of equal size but different names leave sets of one, which are dropped here.
    for (const QList<HealthRecord>& set : sets)
        if (set.size() > 1) res.add_all(QStringLiteral("dupes"), set);

    QStringList keys;
    for (const QString& root : roots)
        if (!root.isEmpty()) keys << root_key(root);
    db::guarded([&] {
        SQLite::Statement q(*con, "SELECT path FROM bad_files");
        while (q.executeStep()) {
            if (stopped()) return;
            const QString p = db::text(q.getColumn(0));
            const QString np = path_key(p);
            const bool inside =
                std::any_of(keys.begin(), keys.end(), [&np](const QString& k) { return np.startsWith(k); });
            if (inside && exists(p)) res.add(QStringLiteral("bad_zip"), {QString(), base_name(p), p});
        }
    });
    // Also turns the early return inside the lambda above into a false result.
    return !stopped();
}

bool HealthWorker::_lone_cdgs(HealthResult& res, const QString& root) {
    Q_EMIT progress(QStringLiteral("Looking for CDGs without audio in ") + root + QStringLiteral("..."));
    const QStringList& audio = config::CDG_AUDIO_EXTS();
    // Top-down, a folder before its subfolders, each folder's subfolders in listing order.
    std::vector<std::pair<QString, fs::path>> stack{{root, to_fs(root)}};
    while (!stack.empty()) {
        if (stopped()) return false;
        // The entry is moved out before pop_back() destroys it.
        auto [dir, dir_fs] = std::move(stack.back());
        stack.pop_back();
        std::error_code ec;
        fs::directory_iterator it(dir_fs, ec);
        if (ec) continue;  // a folder that cannot be listed yields nothing
        QStringList files;
        std::vector<std::pair<QString, fs::path>> subdirs;
        bool listed = true;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (stopped()) return false;
            const fs::directory_entry& entry = *it;
            const QString name = from_fs(entry.path().filename());
            // Separate error codes keep one entry that can't be examined from looking like a
            // failed listing in `ec`.
            std::error_code kind_ec;
            if (entry.is_directory(kind_ec)) {
                // Links to folders are not followed.
                std::error_code link_ec;
                if (!entry.is_symlink(link_ec)) subdirs.emplace_back(join(dir, name), entry.path());
            } else if (platform::is_regular_file(entry)) {
                files << name;
            }
        }
        // A failed increment can end the loop through its own condition, so the error is tested
        // once more after it.
        if (ec) listed = false;
        // A listing that broke off is dropped together with its subfolders: a partner among the
        // unread names would make a paired .cdg look alone.
        if (!listed) continue;
        QSet<QString> lower;
        lower.reserve(files.size());
        for (const QString& f : files) lower.insert(f.toLower());
        for (const QString& f : files) {
            if (!f.endsWith(QLatin1String(".cdg"), Qt::CaseInsensitive)) continue;
            // Names are matched without regard to case: "Song.CDG" gives "song", so an extension
            // ".mp3" is looked up as "song.mp3". The record below keeps the spelling found on
            // disk.
            const QString base = f.chopped(4).toLower();
            const bool paired =
                std::any_of(audio.begin(), audio.end(), [&](const QString& ext) { return lower.contains(base + ext); });
            if (!paired) res.add(QStringLiteral("cdg_no_audio"), {QString(), f.chopped(4), join(dir, f)});
        }
        // Pushed in reverse because the stack hands back the last one first. For subfolders a and
        // b, b goes in before a, so a and everything under it is walked before b.
        for (auto s = subdirs.rbegin(); s != subdirs.rend(); ++s) stack.push_back(std::move(*s));
    }
    // Folders that couldn't be listed don't change this; false means stopped and nothing else.
    return true;
}

}  // namespace detail
}  // namespace velmora::ui::library_tools

#include "moc_health_worker.cpp"

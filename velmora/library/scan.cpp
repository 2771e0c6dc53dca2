#include "velmora/library/scan.h"
#include "velmora/library/log.h"

#include "velmora/config/paths.h"
#include "velmora/db/schema.h"
#include "velmora/db/sql.h"
#include "velmora/library/manager.h"
#include "velmora/library/rows.h"
#include "velmora/base/log.h"
#include "velmora/platform/priority.h"
#include "velmora/base/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDirIterator>
#endif

namespace velmora::library {

std::atomic<int> scans_running{0};

void _io_background(bool on) { platform::io_background(on); }

QString scan_missing_text(const QString& root) {
    return QStringLiteral("Library folder not found (drive unplugged?): ") + root;
}

QString scan_start_text(const QString& root) { return QStringLiteral("Scanning ") + root + QStringLiteral(" ..."); }

QString scan_progress_text(const QString& root, qint64 files_seen, qint64 added) {
    return QStringLiteral("Scanning %1 ... %2 songs checked, %3 new")
        .arg(root, text::group_thousands(files_seen), text::group_thousands(added));
}

QString scan_drive_gone_text(const QString& root) {
    return QStringLiteral("Library drive went away during the scan: kept all songs. (") + root + QStringLiteral(")");
}

QString scan_done_text(const QString& root, qint64 total, qint64 added, qint64 removed, double elapsed) {
    QString name = root.section(SEP, -1);
    if (name.isEmpty()) name = root;
    return QStringLiteral("Library ready: %1 has %2 songs (%3 new/updated, %4 removed) in %5s")
        .arg(name, text::group_thousands(total), text::group_thousands(added), text::group_thousands(removed),
             QString::number(elapsed, 'f', 1));
}

static QString left_out_names(qsizetype count) {
    return count == 1 ? QStringLiteral("1 name") : text::group_thousands(count) + QStringLiteral(" names");
}

QString scan_left_out_count_text(qsizetype count) {
    return left_out_names(count) + QStringLiteral(" left out, not valid text: see the log");
}

QString scan_left_out_text(const QStringList& paths) {
    constexpr qsizetype SHOWN = 5;
    QString out = left_out_names(paths.size()) + QStringLiteral(" left out, not valid text (rename to play): ") +
                  paths.mid(0, SHOWN).join(QStringLiteral(" | "));
    if (paths.size() > SHOWN) out += QStringLiteral(" | ...");
    return out;
}

namespace {

struct StoredStat {
    double mtime;
    qint64 size;
};

// One file entry of a folder listing whose extension is a media extension.
struct FileEntry {
    QString name;
    QString lower;  // the name in lower case
    qsizetype stem = 0;  // the length of the name's stem (in `lower`)
#ifndef Q_OS_WIN
    size_t raw = 0;  // where the name as the file system gives it starts in the listing's `raw`
#else
    FileStat st;
    bool has_st = false;
#endif
    QStringView stem_lower() const { return QStringView(lower).first(stem); }
    QStringView ext() const { return QStringView(lower).sliced(stem); }
};

// One folder's listing: its sub-folders (full path texts) and its media files. Filled again for
// each folder, keeping what it has taken of memory.
struct Listing {
    QStringList folders;
    std::vector<FileEntry> files;
    std::vector<QString> names;  // lower-case names of the media files, sorted once listed
    QStringList left_out;  // media files and folders whose names don't survive a round trip to text
#ifndef Q_OS_WIN
    std::string raw;  // the media files' names as the file system gives them, each ending in a NUL
#endif
    QString ext;  // the extension looked up in the media extensions

    // Whether a media file of this lower-case name is listed.
    bool lists(QStringView lower) const {
        const auto it = std::lower_bound(names.begin(), names.end(), lower,
                                         [](const QString& a, QStringView b) { return QStringView(a) < b; });
        return it != names.end() && QStringView(*it) == lower;
    }
    void sort_names() {
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return QStringView(a) < QStringView(b); });
    }

    void clear() {
        folders.clear();
        files.clear();
        names.clear();
        left_out.clear();
#ifndef Q_OS_WIN
        raw.clear();
#endif
    }
};

// The entry of a media file name; `lower` is the name in lower case when that keeps each
// character in its place (ASCII names), else empty.
FileEntry make_entry(const QString& name, QString lower = QString()) {
    FileEntry e;
    e.name = name;
    const qsizetype ext = text::file_ext_size(name);
    if (!lower.isEmpty()) {
        e.lower = std::move(lower);
        e.stem = name.size() - ext;
        return e;
    }
    const QString ext_lower = name.right(ext).toLower();
    e.lower = name.left(name.size() - ext).toLower();
    e.stem = e.lower.size();
    e.lower += ext_lower;
    return e;
}

// Whether the entry's extension is a media extension (looked up through the listing's own text).
bool media_entry(Listing& l, const FileEntry& e) {
    l.ext.truncate(0);
    l.ext.append(e.ext());
    return config::MEDIA_EXTS().contains(l.ext);
}

// Whether the name holds nothing but ASCII (its decoded text then round-trips by itself).
bool ascii_name(const char* raw) {
    for (; *raw; ++raw) {
        if (static_cast<unsigned char>(*raw) >= 0x80) return false;
    }
    return true;
}

// An ASCII name in lower case, as QString::toLower makes it (only 'A' to 'Z' change), without
// its look-ups in the Unicode tables.
QString ascii_lower(const QString& name) {
    QString out(name.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const char16_t* u = reinterpret_cast<const char16_t*>(name.constData());
    for (qsizetype i = 0; i < name.size(); ++i) o[i] = u[i] >= 'A' && u[i] <= 'Z' ? char16_t(u[i] + 32) : u[i];
    return out;
}

bool skipped_folder(const QString& name) {
    const QString lower = name.toLower();
    return lower.startsWith(QLatin1Char('.')) || lower == QLatin1String("$recycle.bin") ||
           lower == QLatin1String("system volume information");
}

double stat_mtime(const struct stat& st) {
#ifndef Q_OS_WIN
    return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9;
#else
    return double(st.st_mtime);
#endif
}

#ifndef Q_OS_WIN

QString os_error_text(int err, const QString& path) {
    return QStringLiteral("[Errno %1] %2: '%3'").arg(err).arg(QString::fromLocal8Bit(std::strerror(err)), path);
}

// An open folder (closed when it goes).
struct Dir {
    int fd = -1;
    ~Dir() {
        if (fd >= 0) ::close(fd);
    }
};

// The buffer folder entries are read into, kept from folder to folder.
struct EntryBuffer {
    static constexpr size_t SIZE = 32 * 1024;
    std::unique_ptr<char[]> bytes{new char[SIZE]};
};

// A file name in the file system's bytes as a log or status line shows it: what decodes as
// UTF-8 stays, every other byte becomes "\xNN".
QString escaped_name(const char* raw) {
    const QByteArray bytes(raw);
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar c = uchar(bytes[i]);
        const int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len > 0 && i + len <= bytes.size()) {
            const QByteArray seq = bytes.mid(i, len);
            const QString one = QString::fromUtf8(seq);
            if (one.toUtf8() == seq && !one.contains(QChar::ReplacementCharacter)) {
                out += one;
                i += len;
                continue;
            }
        }
        out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        ++i;
    }
    return out;
}

// Lists a folder completely into `out`. Throws the error text when the listing fails. Links to
// folders are neither descended into nor taken as files; only media files are kept.
void list_folder(Dir& dir, const QString& folder, Listing& out, EntryBuffer& buffer) {
    out.clear();
    dir.fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) throw os_error_text(errno, folder);
    const int fd = dir.fd;
    char* const bytes = buffer.bytes.get();
    for (;;) {
        const ssize_t got = getdents64(fd, bytes, EntryBuffer::SIZE);
        if (got < 0) throw os_error_text(errno, folder);
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            const dirent64* ent = reinterpret_cast<const dirent64*>(bytes + at);
            at += ent->d_reclen;
            const char* raw = ent->d_name;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) continue;
            unsigned char type = ent->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type != DT_DIR && type != DT_REG && type != DT_LNK) continue;
            const bool ascii = ascii_name(raw);
            const QString name = ascii ? QString::fromLatin1(raw) : QFile::decodeName(raw);
            // A name that is not valid in the file system's encoding decodes with replacement
            // characters, and the decoded text names no file: such an entry could be listed but
            // never opened, so it is left out and told.
            const bool lossy = !ascii && QFile::encodeName(name) != raw;
            if (type == DT_DIR) {
                if (lossy) out.left_out << join_entry(folder, escaped_name(raw));
                else out.folders << join_entry(folder, name);
                continue;
            }
            FileEntry e = make_entry(name, ascii ? ascii_lower(name) : QString());
            if (!media_entry(out, e)) continue;
            if (lossy) {
                out.left_out << join_entry(folder, escaped_name(raw));
                continue;
            }
            if (type == DT_LNK) {
                // A link counts as a file only when it leads to one.
                struct stat st;
                if (fstatat(fd, raw, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
            }
            e.raw = out.raw.size();
            out.raw.append(raw, std::strlen(raw) + 1);
            out.names.push_back(e.lower);
            out.files.push_back(std::move(e));
        }
    }
}

std::optional<FileStat> file_stat(const Dir& dir, const Listing& listing, const FileEntry& e) {
    struct stat st;
    if (fstatat(dir.fd, listing.raw.data() + e.raw, &st, 0) != 0) return std::nullopt;
    return FileStat{stat_mtime(st), qint64(st.st_size)};
}

#else

struct Dir {};
struct EntryBuffer {};

void list_folder(Dir&, const QString& folder, Listing& out, EntryBuffer&) {
    out.clear();
    QDir d(folder);
    if (!d.exists() || !d.isReadable()) throw QStringLiteral("cannot list '%1'").arg(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink() && fi.isDir()) continue;
        if (fi.isDir()) {
            out.folders << join_entry(folder, fi.fileName());
            continue;
        }
        FileEntry e = make_entry(fi.fileName());
        if (!media_entry(out, e)) continue;
        e.st = FileStat{fi.lastModified().toMSecsSinceEpoch() / 1000.0, fi.size()};
        e.has_st = true;
        out.names.push_back(e.lower);
        out.files.push_back(std::move(e));
    }
}

std::optional<FileStat> file_stat(const Dir&, const Listing&, const FileEntry& e) {
    if (!e.has_st) return std::nullopt;
    return e.st;
}

#endif

bool same_stat(const StoredStat& a, const FileStat& b) { return a.mtime == b.mtime && a.size == b.size; }

QHash<QString, StoredStat> load_stats(SQLite::Database& con, const char* sql, const QString* root,
                                      std::vector<QString>* order) {
    return db::guarded([&] {
        QHash<QString, StoredStat> out;
        SQLite::Statement st(con, sql);
        if (root) db::bind_value(st, 1, *root);
        while (st.executeStep()) {
            const QString path = db::text(st.getColumn(0));
            const double mtime = db::opt_real(st.getColumn(1)).value_or(std::numeric_limits<double>::quiet_NaN());
            out.insert(path, StoredStat{mtime, db::opt_int(st.getColumn(2)).value_or(-1)});
            if (order) order->push_back(path);
        }
        return out;
    });
}

// The connection's page cache made bigger while it lives (the cache also bounds how much a sort
// keeps in memory), then set back as it was.
class BiggerCache {
public:
    explicit BiggerCache(SQLite::Database& con) : _con(con) {
        _before = db::guarded([&] {
            SQLite::Statement q(con, "PRAGMA cache_size");
            return q.executeStep() ? q.getColumn(0).getInt64() : int64_t(0);
        });
        // Negative sizes are KiB: 64 MiB holds the sort keys of a few hundred thousand songs.
        if (_before < 0 && _before > -KIB) db::guarded([&] { con.exec("PRAGMA cache_size=" + std::to_string(-KIB)); });
        else _before = 0;
    }
    ~BiggerCache() {
        if (_before == 0) return;
        try {
            _con.exec("PRAGMA cache_size=" + std::to_string(_before));
        } catch (const std::exception& e) {
            log::warning(lcLibrary(), QStringLiteral("scan: could not set the page cache back: %1")
                                          .arg(log::plain(QString::fromUtf8(e.what()))));
        }
    }
    BiggerCache(const BiggerCache&) = delete;
    BiggerCache& operator=(const BiggerCache&) = delete;

private:
    static constexpr int64_t KIB = 64 * 1024;
    SQLite::Database& _con;
    int64_t _before = 0;  // the size to set back, none when 0
};

// The secondary indexes of `songs` (root, artist, path without letter case) taken off an empty
// table while a scan fills it, and made again from the finished rows. Kept up row by row, the
// three cost more than all the rest of a first scan: the rows land all over each index, and
// every chunk's commit writes most of its pages again. Built once from the rows, they cost a
// sort. The rows, their ids and the table's stamp come out the same; the indexes come back
// under their stored statements, word for word. A file left without them (the program stopped
// in between) gets them back at the next start, whose schema script makes what is missing.
// While they are aside the connection's page cache is the bigger one: the rows written stay in
// it, and each index is then made from the cache rather than from the file read back page by
// page (with the usual small cache the sort also spills to temporary files).
class IndexesAside {
public:
    // Takes the indexes off when `songs` holds no row at all; otherwise leaves everything.
    explicit IndexesAside(SQLite::Database& con) : _con(con) {
        db::guarded([&] {
            db::Transaction tx(con);
            if (SQLite::Statement any(con, "SELECT 1 FROM songs LIMIT 1"); any.executeStep()) return;
            const auto& own = db::schema_objects();
            SQLite::Statement q(con,
                                "SELECT name, sql FROM main.sqlite_master WHERE type = 'index' AND tbl_name = 'songs' "
                                "AND sql IS NOT NULL ORDER BY name");
            while (q.executeStep()) {
                const std::string name = q.getColumn(0).getString();
                const auto it = own.find(name);
                if (it == own.end() || it->second.type != "index" || it->second.table != "songs") continue;
                _aside.push_back({name, q.getColumn(1).getString()});
            }
            q.reset();
            for (const auto& [name, sql] : _aside) con.exec("DROP INDEX main." + name);
            tx.commit();
        });
        if (_aside.empty()) return;
        try {
            _cache.emplace(con);
        } catch (const std::exception& e) {
            // Only slower without it; the indexes set aside are made again all the same.
            log::warning(lcLibrary(), QStringLiteral("scan: could not widen the page cache: %1")
                                          .arg(log::plain(QString::fromUtf8(e.what()))));
        }
    }
    // Makes them again if still needed; a failure is only logged (the next start makes them).
    ~IndexesAside() {
        try {
            restore();
        } catch (const std::exception& e) {
            log::warning(lcLibrary(), QStringLiteral("scan: could not make the song indexes again: %1")
                                          .arg(log::plain(QString::fromUtf8(e.what()))));
        }
    }
    IndexesAside(const IndexesAside&) = delete;
    IndexesAside& operator=(const IndexesAside&) = delete;

    // Makes each index again, one per transaction with a short pause after each, as the chunks
    // of rows are written. Database errors reach the caller.
    void restore() {
        if (_aside.empty()) return;
        while (!_aside.empty()) {
            const auto& [name, sql] = _aside.back();
            db::guarded([&] {
                db::Transaction tx(_con);
                SQLite::Statement there(_con, "SELECT 1 FROM main.sqlite_master WHERE type = 'index' AND name = ?");
                there.bind(1, name);
                const bool made = there.executeStep();
                there.reset();
                if (!made) _con.exec(sql);
                tx.commit();
            });
            _aside.pop_back();
            pause_between_writes(std::chrono::milliseconds(10));
        }
        _cache.reset();
    }

private:
    SQLite::Database& _con;
    std::vector<std::pair<std::string, std::string>> _aside;  // name, stored statement
    std::optional<BiggerCache> _cache;  // while the indexes are aside
};

// Whether folder a comes before folder b in the order of the paths inside them: as texts each
// followed by a separator ("A/x" comes after "A b/x").
bool folder_path_less(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const int c = QStringView(a).first(n).compare(QStringView(b).first(n));
    if (c != 0) return c < 0;
    if (a.size() == b.size()) return false;
    return a.size() < b.size() ? SEP < b[n] : a[n] < SEP;
}

#ifndef Q_OS_WIN
// Whether the folder is a mount point: on another device than its parent, or the system's root.
std::optional<bool> is_mount_point(const QString& folder) {
    struct stat self, parent;
    if (stat(QFile::encodeName(folder).constData(), &self) != 0) return std::nullopt;
    if (stat(QFile::encodeName(folder + QStringLiteral("/..")).constData(), &parent) != 0) return std::nullopt;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

bool lists_empty(const QString& folder) {
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) return false;
    bool empty = true;
    while (dirent* ent = readdir(dir)) {
        const char* n = ent->d_name;
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}
#endif

}  // namespace

bool LibraryManager::_drive_gone(const QString& root, bool has_rows) {
    if (!QFileInfo(root).isDir()) return true;
#ifndef Q_OS_WIN
    const std::optional<bool> mounted = is_mount_point(root);
    if (has_rows) {
        if (lists_empty(root)) return true;
        const auto known = _mounted.constFind(root);
        if (known != _mounted.constEnd() && *known && mounted == false) return true;
    }
    if (mounted) _mounted.insert(root, *mounted);
#else
    Q_UNUSED(has_rows);
#endif
    return false;
}

void LibraryManager::_scan_root(SQLite::Database& con, const QString& root) {
    ++scans_running;
    _io_background(true);
    try {
        _scan_root_now(con, root);
    } catch (...) {
        _io_background(false);
        --scans_running;
        throw;
    }
    _io_background(false);
    --scans_running;
}

void LibraryManager::_scan_root_now(SQLite::Database& con, const QString& root) {
    const bool has_rows = db::guarded([&] {
        SQLite::Statement st(con, "SELECT 1 FROM songs WHERE root=? LIMIT 1");
        db::bind_value(st, 1, root);
        return st.executeStep();
    });
    if (_drive_gone(root, has_rows)) {
        Q_EMIT status(scan_missing_text(root));
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    Q_EMIT status(scan_start_text(root));

    std::vector<QString> known_order;
    const QHash<QString, StoredStat> known =
        load_stats(con, "SELECT path, mtime, size FROM songs WHERE root=?", &root, &known_order);
    const QHash<QString, StoredStat> bad = load_stats(con, "SELECT path, mtime, size FROM bad_files", nullptr, nullptr);
    // A first scan into an empty table fills it without the secondary indexes; every scan writes
    // its rows without the per-row stamp triggers, the writer moving the stamp on per chunk.
    std::optional<IndexesAside> aside;
    if (known.isEmpty()) aside.emplace(con);
    std::optional<StampTriggersOff> triggers_off;
    triggers_off.emplace(con);
    QSet<QString> seen;
    // The rows go out in batches of two whole chunks: every transaction holds a full chunk and
    // is followed by the long pause, and a batch never leaves a short chunk behind.
    constexpr size_t BATCH = 2 * 200;
    std::vector<SongFileRow> batch;
    batch.reserve(BATCH);
    RowsWriter writer(con, SONG_UPSERT);
    SongRowTexts texts;
    qint64 files_seen = 0;
    qint64 added = 0;
    auto last_emit = std::chrono::steady_clock::now();

    QSet<QString> nested;
    for (const QString& other : roots()) {
        if (other != root && _inside(other, root)) nested.insert(compare_form(other));
    }
    QStringList stack{root};
    QStringList unread;
    QStringList left_out;
    const bool skip_plain = settings.get_bool("skip_plain_audio");
    const QStringList& audio_exts = config::CDG_AUDIO_EXTS();
    const QString cdg = QStringLiteral(".cdg");
    // Whether the folder lists a media file of this lower-case stem and extension; the name is
    // put together in one text kept from file to file.
    QString name_key;
    const auto listed = [&name_key](const Listing& l, QStringView stem, QStringView ext) {
        name_key.truncate(0);
        name_key.append(stem);
        name_key.append(ext);
        return l.lists(name_key);
    };

    Listing listing;
    EntryBuffer entry_buffer;
    while (!stack.isEmpty()) {
        if (_stop) return;
        const QString folder = stack.takeLast();
        Dir dir;
        try {
            list_folder(dir, folder, listing, entry_buffer);
        } catch (const QString& err) {
            log::warning(lcLibrary(), QStringLiteral("scan: %1").arg(log::plain(err)));
            unread << compare_form(folder);
            continue;
        }
        left_out << listing.left_out;
        // Folders and files are taken in the order of their paths (a listing comes in the file
        // system's own order): new rows then reach the path index in order, each chunk adding to
        // a few neighbouring pages of it rather than rewriting pages all over it.
        std::sort(listing.folders.begin(), listing.folders.end(), folder_path_less);
        std::sort(listing.files.begin(), listing.files.end(),
                  [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
        listing.sort_names();
        const qsizetype pushed = stack.size();
        for (const QString& sub : listing.folders) {
            const QString name = sub.section(SEP, -1);
            if (skipped_folder(name) || nested.contains(compare_form(sub))) continue;
            stack << sub;
        }
        std::reverse(stack.begin() + pushed, stack.end());  // the first in order is taken next
        // The settings and the folder's category, found once for all its files.
        std::optional<RecordSettings> read;
        std::optional<QString> category;
        for (const FileEntry& e : listing.files) {
            const QStringView ext = e.ext();
            const bool is_audio = audio_exts.contains(ext);
            if (is_audio && listed(listing, e.stem_lower(), cdg)) continue;
            if (ext == cdg) {
                bool partner = false;
                for (const QString& a : audio_exts) {
                    if (listed(listing, e.stem_lower(), a)) {
                        partner = true;
                        break;
                    }
                }
                if (!partner) continue;
            }
            if (skip_plain && is_audio) continue;
            ++files_seen;
            const std::optional<FileStat> st = file_stat(dir, listing, e);
            if (!st) continue;
            const QString path = join_entry(folder, e.name);
            if (const auto b = bad.constFind(path); b != bad.constEnd() && same_stat(*b, *st)) continue;
            const auto k = known.constFind(path);
            if (k != known.constEnd() && same_stat(*k, *st)) {
                seen.insert(path);
                continue;
            }
            if (!read) {
                read = _record_settings();
                category = folder_category(path, root);
            }
            if (std::optional<SongFileRow> row = _make_record(path, root, *st, true, &*read, &*category)) {
                // Only the known rows are looked up in `seen` (to tell the ones gone).
                if (k != known.constEnd()) seen.insert(path);
                batch.push_back(std::move(*row));
                ++added;
            }
            if (batch.size() >= BATCH) {
                write_song_rows(writer, batch, &texts);
                batch.clear();
                const auto now = std::chrono::steady_clock::now();
                if (now - last_emit > std::chrono::seconds(3)) {
                    Q_EMIT changed();
                    Q_EMIT status(scan_progress_text(root, files_seen, added));
                    last_emit = now;
                }
            }
        }
        std::this_thread::yield();
    }
    write_song_rows(writer, batch, &texts);
    triggers_off.reset();
    if (aside) aside->restore();

    std::vector<QString> gone;
    for (const QString& path : known_order) {
        if (!seen.contains(path)) gone.push_back(path);
    }
    if (!gone.empty() && _drive_gone(root, true)) {
        log::warning(lcLibrary(), QStringLiteral("scan: %1 disappeared during the scan; keeping its %2 songs")
                                      .arg(log::plain(root), QString::number(known.size())));
        Q_EMIT status(scan_drive_gone_text(root));
        gone.clear();
    }
    if (!gone.empty() && !unread.isEmpty()) {
        QStringList prefixes;
        for (const QString& u : unread) prefixes << folder_prefix(u);
        std::erase_if(gone, [&](const QString& path) {
            const QString p = compare_form(path);
            for (const QString& prefix : prefixes) {
                if (p.startsWith(prefix)) return true;
            }
            return false;
        });
    }
    _write_rows_in_chunks(con, SONG_DELETE, qsizetype(gone.size()), [&](SQLite::Statement& st, qsizetype i, int first) {
        db::bind_value(st, first, gone[size_t(i)]);
    });

    const qint64 total = db::guarded([&] {
        SQLite::Statement st(con, "SELECT COUNT(*) FROM songs WHERE root=?");
        db::bind_value(st, 1, root);
        st.executeStep();
        return qint64(st.getColumn(0).getInt64());
    });
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    QString done = scan_done_text(root, total, added, qint64(gone.size()), elapsed);
    if (!left_out.isEmpty()) {
        log::warning(lcLibrary(), QStringLiteral("scan: ") + log::plain(scan_left_out_text(left_out)));
        done += QStringLiteral(" - ") + scan_left_out_count_text(left_out.size());
    }
    Q_EMIT status(done);
    // Listeners redo their work on `changed`: a scan that found the folder as it was stays quiet.
    if (added > 0 || !gone.empty()) Q_EMIT changed();
}

}  // namespace velmora::library

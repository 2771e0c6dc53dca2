#include "velmora/library/zips.h"

#include "velmora/config/paths.h"
#include "velmora/zip/members.h"
#include "velmora/zip/unpack_claims.h"
#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/platform/processes/process.h"
#include "velmora/base/text.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <vector>
#include <mutex>

namespace velmora::library {
namespace {

const QString TRACK = QStringLiteral("track");
const QString PARTIAL = QStringLiteral(".partial");
const QString NO_CONTENT = QStringLiteral("Zip file has no playable karaoke content (needs .cdg + .mp3, or a video)");

// Publishing an entry is done under a lock per cache key (striped), never while unpacking.
std::mutex& key_lock(const QString& h) {
    static std::array<std::mutex, 64> locks;
    return locks[qHash(h) % locks.size()];
}

QString zip_error_text(zip_error_t* err) { return QString::fromUtf8(zip_error_strerror(err)); }

// Removes a folder tree, ignoring what cannot be removed. A symbolic link (or a plain file)
// is left alone, and links inside the tree are removed, never followed.
void remove_tree(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir()) return;
    QDir(path).removeRecursively();
}

double mtime_seconds(const QFileInfo& info) { return info.lastModified().toMSecsSinceEpoch() / 1000.0; }

QString out_name(const QString& folder, const QString& member) {
    return config::join(folder, TRACK + member_ext(member));
}

bool complete(const QString& entry, const QStringList& wanted) {
    for (const QString& m : wanted) {
        if (!QFileInfo(out_name(entry, m)).isFile()) return false;
    }
    return true;
}

// Streams a member into `target`: never more than the member's declared size, never the
// whole member in memory.
void write_member(zip_t* z, const QString& member, const QString& target) {
    const zip_uint64_t index = member_index(z, member);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw OSError(QStringLiteral("%1: %2").arg(out.errorString(), target));
    zip::stream_member(z, index, [&](const char* data, qint64 n) {
        if (out.write(data, n) != n) throw OSError(out.errorString());
        return true;
    });
    if (!out.flush()) throw OSError(out.errorString());
    out.close();
}

qint64 declared_size(zip_t* z, const QStringList& wanted) {
    qint64 needed = 0;
    for (const QString& m : wanted) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, member_index(z, m), 0, &st) == 0) needed += qint64(st.size);
    }
    return needed;
}

qint64 tree_size(const QString& folder) {
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

struct CacheEntry {
    QString path;
    double used = 0;
    qint64 bytes = 0;
};

// The complete entries of the cache, least recently used first.
std::vector<CacheEntry> cache_entries(const QString& cache) {
    std::vector<CacheEntry> entries;
    const QStringList names = QDir(cache).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& name : names) {
        if (name.endsWith(PARTIAL)) continue;
        const QFileInfo item(config::join(cache, name));
        if (item.isSymLink() || !item.isDir()) continue;
        entries.push_back({item.filePath(), mtime_seconds(item), tree_size(item.filePath())});
    }
    std::sort(entries.begin(), entries.end(), [](const CacheEntry& a, const CacheEntry& b) { return a.used < b.used; });
    return entries;
}

qint64 free_bytes(const QString& folder) {
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() >= 0 ? storage.bytesAvailable() : -1;
}

// Makes room for `needed` more bytes: removes the least recently used entries (never `keep`,
// nor one used in the last ZIP_CACHE_IN_USE_SECONDS) while the cache would pass its cap or the
// disk would keep less than its margin, then refuses an unpack that still cannot fit.
void make_room(const QString& cache, qint64 needed, const QString& keep) {
    const double recent = QDateTime::currentMSecsSinceEpoch() / 1000.0 - ZIP_CACHE_IN_USE_SECONDS;
    std::vector<CacheEntry> entries = cache_entries(cache);
    qint64 total = 0;
    for (const CacheEntry& e : entries) total += e.bytes;
    qint64 free = free_bytes(cache);
    const auto short_of_room = [&] {
        return total + needed > ZIP_CACHE_MAX_BYTES || (free >= 0 && free - needed < ZIP_CACHE_FREE_MARGIN);
    };
    for (const CacheEntry& e : entries) {
        if (!short_of_room()) break;
        if (e.used >= recent || QFileInfo(e.path).fileName() == keep) continue;
        remove_tree(e.path);
        total -= e.bytes;
        free = free_bytes(cache);
    }
    if (free >= 0 && free - needed < ZIP_CACHE_FREE_MARGIN) {
        throw OSError(QStringLiteral("Not enough free disk space to unpack the song (%1 MB needed, %2 MB free)")
                          .arg(text::group_thousands((needed + ZIP_CACHE_FREE_MARGIN + 1048575) / 1048576),
                               text::group_thousands(free / 1048576)));
    }
}

// What a zipped song needs, and where the cache keeps it.
struct Plan {
    QString key, cache, entry;
    ZipMembers members;
    bool pair = false;
    QStringList wanted;
};

Plan plan_for(const QString& path) {
    const QFileInfo info(path);
    const std::optional<double> mtime = platform::file_mtime(path);
    if (!info.exists() || !mtime) throw OSError(QStringLiteral("No such file or directory: '%1'").arg(path));
    Plan p;
    p.key = _cache_key(path, *mtime, info.size());
    p.cache = config::ZIP_CACHE_DIR();
    p.entry = config::join(p.cache, p.key);
    p.members = zip_members(path);
    if (!p.members.audio && !p.members.video) throw UserError(NO_CONTENT);
    p.pair = p.members.cdg && p.members.audio;
    p.wanted = p.pair ? QStringList{*p.members.cdg, *p.members.audio}
                      : QStringList{p.members.video ? *p.members.video : *p.members.audio};
    return p;
}

MediaPair media_in(const Plan& p, const QString& folder) {
    if (p.pair) return {out_name(folder, *p.members.cdg), out_name(folder, *p.members.audio)};
    return {out_name(folder, p.wanted.front()), std::nullopt};
}

// A partial folder of its own for this process and thread.
QString partial_folder(const Plan& p) {
    return config::join(p.cache, QStringLiteral("%1.%2.%3%4")
                                     .arg(p.key, QString::number(QCoreApplication::applicationPid()),
                                          QString::number(platform::os_thread_id()), PARTIAL));
}

// Unpacks the wanted members into `folder` (made fresh); on any failure the folder goes.
void unpack(const QString& path, const Plan& p, const QString& folder) {
    remove_tree(folder);
    try {
        QDir().mkpath(folder);
        ZipPtr z = open_zip(path);
        make_room(p.cache, declared_size(z.get(), p.wanted), p.key);
        // Member names never become paths: each file is "track" + its (known) extension.
        for (const QString& member : p.wanted) write_member(z.get(), member, out_name(folder, member));
    } catch (...) {
        remove_tree(folder);
        throw;
    }
}

}  // namespace

const QStringList& ZIP_VIDEO_EXTS() {
    static const QStringList exts{QStringLiteral(".mp4"), QStringLiteral(".avi"), QStringLiteral(".mkv"),
                                  QStringLiteral(".mov"), QStringLiteral(".m4v"), QStringLiteral(".webm")};
    return exts;
}

QString member_ext(const QString& name) { return text::file_ext(name).toLower(); }

ZipPtr open_zip(const QString& path) {
    int code = 0;
    ZipPtr z = zip::open_archive(path, code);
    if (!z) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        const QString why = zip_error_text(&err);
        zip_error_fini(&err);
        throw ValueError(why);
    }
    return z;
}

zip_uint64_t member_index(zip_t* z, const QString& name) {
    const zip_int64_t i = zip_name_locate(z, name.toUtf8().constData(), 0);
    if (i < 0) throw ValueError(QStringLiteral("There is no item named '%1' in the archive").arg(name));
    return zip_uint64_t(i);
}

ZipMembers zip_members(const QString& path) {
    ZipMembers found;
    try {
        ZipPtr z = open_zip(path);
        const zip_int64_t n = zip_get_num_entries(z.get(), 0);
        if (n < 0) return {};
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0) return {};
            if (!(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) return {};
            const QString name = QString::fromUtf8(st.name);
            const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
            if (name.endsWith(QLatin1Char('/')) || name.contains(QLatin1String("__MACOSX/")) ||
                name.mid(slash + 1).startsWith(QLatin1String("._")) || st.size == 0)
                continue;
            const QString ext = member_ext(name);
            if (ext == QLatin1String(".cdg")) {
                if (!found.cdg) found.cdg = name;
            } else if (config::CDG_AUDIO_EXTS().contains(ext)) {
                if (!found.audio) found.audio = name;
            } else if (ZIP_VIDEO_EXTS().contains(ext)) {
                if (!found.video) found.video = name;
            }
        }
    } catch (...) {
        return {};
    }
    return found;
}

QString _cache_key(const QString& path, double mtime, qint64 size) {
    // A character with no UTF-8 form (a lone surrogate) counts as "?".
    QString clean;
    clean.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            clean += c;
            clean += path[++i];
        } else {
            clean += c.isSurrogate() ? QChar(QLatin1Char('?')) : c;
        }
    }
    const QString text = clean + QLatin1Char('|') + QString::fromStdString(json::float_repr(mtime)) +
                         QLatin1Char('|') + QString::number(size);
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

MediaPair _extract_zip(const QString& path) {
    const zip::UnpackClaim claim(path);
    const Plan p = plan_for(path);
    if (!complete(p.entry, p.wanted)) {
        const QString partial = partial_folder(p);
        unpack(path, p, partial);
        std::lock_guard lock(key_lock(p.key));
        if (complete(p.entry, p.wanted)) {
            remove_tree(partial);  // another extraction published first: use its entry
        } else {
            remove_tree(p.entry);  // a leftover incomplete entry
            QString why;
            if (!platform::rename_noreplace(partial, p.entry, &why)) {
                remove_tree(partial);
                if (!complete(p.entry, p.wanted))
                    throw OSError(QStringLiteral("Could not move the unpacked song into %1: %2").arg(p.entry, why));
            }
        }
    }
    platform::set_path_times(p.entry);
    return media_in(p, p.entry);
}

void with_unpacked_zip(const QString& path, const std::function<void(const MediaPair&)>& use) {
    const zip::UnpackClaim claim(path);
    try {
        const Plan p = plan_for(path);
        if (complete(p.entry, p.wanted)) {
            use(media_in(p, p.entry));
            return;
        }
        const QString partial = partial_folder(p);
        unpack(path, p, partial);
        struct Remove {
            QString folder;
            ~Remove() { remove_tree(folder); }
        } remove{partial};
        use(media_in(p, partial));
    } catch (const zip::Deflate64Error& e) {
        throw UserError(QStringLiteral("This zip looks damaged (%1). Try re-zipping the song.").arg(e.message()));
    }
}

MediaPair extract_zip(const QString& path) {
    try {
        return _extract_zip(path);
    } catch (const zip::Deflate64Error& e) {
        throw UserError(QStringLiteral("This zip looks damaged (%1). Try re-zipping the song.").arg(e.message()));
    }
}

namespace {

// The cache keys of the zips this process is unpacking or has queued.
QSet<QString> busy_keys() {
    QSet<QString> keys;
    for (const QString& path : zip::claimed_zips()) {
        const std::optional<double> mtime = platform::file_mtime(path);
        if (mtime) keys.insert(_cache_key(path, *mtime, QFileInfo(path).size()));
    }
    return keys;
}

// A partial folder "<key>.<pid>.<thread>.partial" whose unpack may still be running: one of
// this process for a busy key, or one of another process that still runs.
bool unpack_running(const QString& name, const QSet<QString>& busy) {
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    bool ok = false;
    const qint64 pid = parts[1].toLongLong(&ok);
    if (!ok) return false;
    if (pid == QCoreApplication::applicationPid()) return busy.contains(parts[0]);
    return platform::process_running(pid);
}

}  // namespace

void cleanup_zip_cache(int max_age_days) {
    try {
        const double cutoff = QDateTime::currentMSecsSinceEpoch() / 1000.0 - double(max_age_days) * 86400.0;
        const QString cache = config::ZIP_CACHE_DIR();
        QDir dir(cache);
        if (!dir.exists()) return;
        const QSet<QString> busy = busy_keys();
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString& name : names) {
            const QFileInfo item(config::join(cache, name));
            if (item.isSymLink() || !item.isDir()) continue;  // never follow a link; plain files stay
            const QDateTime when = item.lastModified();
            if (!when.isValid()) continue;
            const bool old_enough = mtime_seconds(item) < cutoff;
            if (name.endsWith(PARTIAL)) {
                // An unpack still running keeps its folder, unless the folder is older than any
                // unpack runs (its process id then belongs to another program).
                if (old_enough || !unpack_running(name, busy)) remove_tree(item.filePath());
            } else if (old_enough && !busy.contains(name)) {
                remove_tree(item.filePath());  // an entry whose zip is being unpacked or queued stays
            }
        }
    } catch (...) {
        // Pruning is best effort.
    }
}

}  // namespace velmora::library

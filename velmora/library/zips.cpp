#include "velmora/library/zips.h"

#include "velmora/config/paths.h"
#include "velmora/zip/deflate64.h"
#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/platform/cache_files.h"
#include "velmora/base/text.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <array>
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

// Copies a Stored/Deflate member through libzip (which checks its CRC-32 at the end), never
// writing more than the member's declared size.
void copy_member(zip_t* z, zip_uint64_t index, qint64 declared, QFile& out) {
    zip_file_t* zf = zip_fopen_index(z, index, 0);
    if (!zf) throw OSError(zip_error_text(zip_get_error(z)));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(zf, zip_fclose);
    QByteArray buf(COPY_CHUNK, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buf.data(), zip_uint64_t(buf.size()));
        if (n < 0) throw OSError(zip_error_text(zip_file_get_error(zf)));
        if (n == 0) break;
        total += n;
        if (total > declared) throw ValueError(QStringLiteral("Zip member is larger than its declared size"));
        if (out.write(buf.constData(), n) != n) throw OSError(out.errorString());
    }
}

void write_member(zip_t* z, const QString& member, const QString& target) {
    const zip_uint64_t index = member_index(z, member);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) != 0) throw ValueError(zip_error_text(zip_get_error(z)));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw OSError(QStringLiteral("%1: %2").arg(out.errorString(), target));
    if (st.comp_method == zip::DEFLATE64) {
        const QByteArray data = zip::read_member(z, index);
        if (out.write(data) != data.size()) throw OSError(out.errorString());
    } else {
        copy_member(z, index, qint64(st.size), out);
    }
    if (!out.flush()) throw OSError(out.errorString());
    out.close();
}

// Refuses to start an extraction that cannot fit on the disk.
void check_free_space(zip_t* z, const QStringList& wanted, const QString& folder) {
    qint64 needed = 0;
    for (const QString& m : wanted) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, member_index(z, m), 0, &st) == 0) needed += qint64(st.size);
    }
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < needed) {
        throw OSError(QStringLiteral("Not enough free disk space to unpack the song (%1 MB needed, %2 MB free)")
                          .arg(text::group_thousands((needed + 1048575) / 1048576),
                               text::group_thousands(storage.bytesAvailable() / 1048576)));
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
#ifdef Q_OS_WIN
    const QByteArray name = path.toUtf8();
#else
    const QByteArray name = QFile::encodeName(path);
#endif
    int code = 0;
    zip_t* z = zip_open(name.constData(), ZIP_RDONLY, &code);
    if (!z) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        const QString why = zip_error_text(&err);
        zip_error_fini(&err);
        throw ValueError(why);
    }
    return ZipPtr(z);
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
    const QFileInfo info(path);
    const std::optional<double> mtime = platform::file_mtime(path);
    if (!info.exists() || !mtime) throw OSError(QStringLiteral("No such file or directory: '%1'").arg(path));
    const QString h = _cache_key(path, *mtime, info.size());
    const QString cache = config::ZIP_CACHE_DIR();
    const QString entry = config::join(cache, h);

    const ZipMembers m = zip_members(path);
    if (!m.audio && !m.video) throw UserError(NO_CONTENT);
    const bool pair = m.cdg && m.audio;
    const QStringList wanted = pair ? QStringList{*m.cdg, *m.audio} : QStringList{m.video ? *m.video : *m.audio};

    if (!complete(entry, wanted)) {
        const QString partial = config::join(
            cache, QStringLiteral("%1.%2.%3%4")
                       .arg(h)
                       .arg(QCoreApplication::applicationPid())
                       .arg(platform::os_thread_id())
                       .arg(PARTIAL));
        remove_tree(partial);
        QDir().mkpath(partial);
        {
            ZipPtr z = open_zip(path);
            check_free_space(z.get(), wanted, cache);
            // Member names never become paths: each file is "track" + its (known) extension.
            for (const QString& member : wanted) write_member(z.get(), member, out_name(partial, member));
        }
        std::lock_guard lock(key_lock(h));
        if (complete(entry, wanted)) {
            remove_tree(partial);  // another extraction published first: use its entry
        } else {
            remove_tree(entry);  // a leftover incomplete entry
            QString why;
            if (!platform::rename_noreplace(partial, entry, &why)) {
                remove_tree(partial);
                if (!complete(entry, wanted))
                    throw OSError(QStringLiteral("Could not move the unpacked song into %1: %2").arg(entry, why));
            }
        }
    }
    platform::set_path_times(entry);
    if (pair) return {out_name(entry, *m.cdg), out_name(entry, *m.audio)};
    return {out_name(entry, wanted.front()), std::nullopt};
}

MediaPair extract_zip(const QString& path) {
    try {
        return _extract_zip(path);
    } catch (const zip::Deflate64Error& e) {
        throw UserError(QStringLiteral("This zip looks damaged (%1). Try re-zipping the song.").arg(e.message()));
    }
}

void cleanup_zip_cache(int max_age_days) {
    try {
        const double cutoff = QDateTime::currentMSecsSinceEpoch() / 1000.0 - double(max_age_days) * 86400.0;
        const QString cache = config::ZIP_CACHE_DIR();
        QDir dir(cache);
        if (!dir.exists()) return;
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString& name : names) {
            const QFileInfo item(config::join(cache, name));
            if (item.isSymLink() || !item.isDir()) continue;  // never follow a link; plain files stay
            const QDateTime when = item.lastModified();
            if (!when.isValid()) continue;
            if (mtime_seconds(item) < cutoff || name.endsWith(PARTIAL)) remove_tree(item.filePath());
        }
    } catch (...) {
        // Pruning is best effort.
    }
}

}  // namespace velmora::library

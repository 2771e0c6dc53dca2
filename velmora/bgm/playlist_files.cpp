// Playlist files (.m3u, .m3u8): the host's saved lists and lists from other players. Loading
// replaces the whole playlist once the file has been read; saving replaces the file in one step.

#include "velmora/base/errors.h"
#include "velmora/base/read_up_to.h"
#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/platform/files/outside_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace velmora::bgm {

namespace {

// The largest playlist file read: some 200,000 songs, each its path and its #EXTINF line.
constexpr qint64 MAX_PLAYLIST_BYTES = qint64(64) << 20;

}  // namespace

qsizetype BackgroundMusic::load_playlist(const QString& path) {
    QFileInfo fi(path);
    if (fi.isDir()) throw OSError(QStringLiteral("can't read playlist %1: it is a folder").arg(path));
    // A pipe would block the open and a device never end the read.
    if (fi.exists() && !platform::is_regular_file(path))
        throw OSError(QStringLiteral("can't read playlist %1: not a plain file").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw OSError(QStringLiteral("can't read playlist %1: %2").arg(path, f.errorString()));
    const QByteArray data = read_up_to(f, MAX_PLAYLIST_BYTES);
    if (f.error() != QFileDevice::NoError)
        throw OSError(QStringLiteral("can't read playlist %1: %2").arg(path, f.errorString()));
    if (data.size() > MAX_PLAYLIST_BYTES)
        throw OSError(QStringLiteral("can't read playlist %1: it is larger than %2 MB")
                          .arg(path)
                          .arg(MAX_PLAYLIST_BYTES >> 20));
    f.close();

    const QStringList list = parse_playlist(data, fi.absolutePath());
    const QSet<QString> keep(list.begin(), list.end());
    QSet<QString> still_bad;
    for (const QString& b : std::as_const(_bad))
        if (keep.contains(b)) still_bad.insert(b);
    _bad = still_bad;
    const QString cur = current();
    _last = !cur.isEmpty() && keep.contains(cur) ? cur : QString();
    set_order(list);
    qsizetype missing = 0;
    for (const QString& p : list)
        if (!QFileInfo(p).isFile()) ++missing;
    if (missing > 0)
        Q_EMIT message(QString::number(missing) +
                       QStringLiteral(" song(s) in that playlist weren't found (moved or on another drive)."));
    return list.size();
}

void BackgroundMusic::save_playlist(const QString& path) const {
    QByteArray out("#EXTM3U\n");
    for (const QString& p : _tracks) out += p.toUtf8() + '\n';
    QString why;
    if (!platform::write_and_replace(path + QStringLiteral(".tmp"), path, out, &why))
        throw OSError(QStringLiteral("can't save playlist %1: %2").arg(path, why));
}

}  // namespace velmora::bgm

/*
 * Holds the playlist as plain data, picks the next song from it, and reads and writes it as a
 * file. A pick passes through upcoming(), which may refill the shuffle bag, and take_next() then
 * uses it up; songs marked bad are passed over in both. insert() and set_order() leave the bag
 * alone, so changed() has to follow them before the next shuffled pick. To load a file,
 * read_file() gives the list, keep_marks() carries over what still applies, and set_order() puts
 * it in place.
 */
#include "velmora/bgm/playlist.h"

#include "velmora/base/errors.h"
#include "velmora/base/read_up_to.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/platform/files/outside_files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace velmora::bgm {

namespace {

// The largest playlist file read: some 200,000 songs, each its path and its #EXTINF line.
constexpr qint64 MAX_PLAYLIST_BYTES = qint64(64) << 20;

}  // namespace

QStringList Playlist::ok_tracks() const {
    QStringList ok;
    ok.reserve(_tracks.size());
    for (const QString& p : _tracks)
        if (!_bad.contains(p)) ok << p;
    return ok;
}

bool Playlist::playable(qsizetype n) const {
    // Asking for none is true even for an empty list.
    if (n <= 0) return true;
    qsizetype seen = 0;
    for (const QString& p : _tracks)
        if (!_bad.contains(p) && ++seen >= n) return true;
    return false;
}

bool Playlist::insert(const QStringList& files, std::optional<qsizetype> at) {
    const QSet<QString> have(_tracks.begin(), _tracks.end());
    QStringList fresh;
    for (const QString& f : files)
        if (!have.contains(f)) fresh << f;
    if (fresh.isEmpty()) return false;
    // In a list of 3, row 9 becomes 3 and a negative row 0. The place then moves on with each
    // song, so the files keep their given order.
    qsizetype place = at ? std::clamp<qsizetype>(*at, 0, _tracks.size()) : _tracks.size();
    for (const QString& f : fresh) _tracks.insert(place++, f);
    return true;
}

void Playlist::set_order(const QStringList& paths) {
    _tracks = paths;
    if (!_queued.isEmpty() && !_tracks.contains(_queued)) _queued.clear();
}

json::Json Playlist::changed() {
    const QSet<QString> have(_tracks.begin(), _tracks.end());
    _bag.removeIf([&](const QString& p) { return !have.contains(p); });
    json::Json list = json::Json::array();
    for (const QString& p : _tracks) list.push_back(p.toStdString());
    return list;
}

QString Playlist::upcoming(bool shuffle, const QString& cur, std::mt19937& rng) {
    // The line-up beats shuffle and list order alike. If its song has failed it is passed over but
    // not cleared, so forgive() makes it count again.
    if (!_queued.isEmpty() && !_bad.contains(_queued) && _tracks.contains(_queued)) return _queued;
    if (shuffle) {
        // Without a playable song the refill below would leave the bag empty, and last() must not
        // be called on an empty list.
        if (!playable(1)) return QString();
        // Every change of the playlist keeps the bag inside it (changed), so cleaning only has
        // to drop the songs that failed since and the one that plays.
        _bag.removeIf([&](const QString& p) { return p == cur || _bad.contains(p); });
        if (_bag.isEmpty()) {
            const QStringList ok = ok_tracks();
            for (const QString& p : ok)
                if (p != cur) _bag << p;
            // When the song playing is the only playable one, it goes in after all and repeats
            // instead of ending the music.
            if (_bag.isEmpty()) _bag = ok;
            std::shuffle(_bag.begin(), _bag.end(), rng);
        }
        // Shuffled only on a refill and taken from the end, so asking again gives the same song
        // while it stays playable and isn't the one playing.
        return _bag.last();
    }
    const qsizetype n = _tracks.size();
    if (n == 0) return QString();
    qsizetype from = _last.isEmpty() ? -1 : _tracks.indexOf(_last);
    // After row 3 of 4 songs, (3 + 1) % 4 wraps to row 0; an unknown last song also starts at 0.
    // The n steps below end on the last song itself, so a lone playable song repeats.
    qsizetype i = from < 0 ? 0 : (from + 1) % n;
    for (qsizetype step = 0; step < n; ++step, i = (i + 1) % n)
        if (!_bad.contains(_tracks[i])) return _tracks[i];
    return QString();
}

QString Playlist::take_next(bool shuffle, const QString& cur, std::mt19937& rng) {
    const QString pick = upcoming(shuffle, cur, rng);
    if (pick.isEmpty()) return pick;
    // A pick in list order uses up nothing here; the order moves on only when loaded() records the
    // song.
    if (pick == _queued)
        _queued.clear();
    else if (shuffle && !_bag.isEmpty() && _bag.last() == pick)
        _bag.removeLast();
    return pick;
}

void Playlist::mark_bad(const QString& path) {
    _bad.insert(path);
    _bag.removeAll(path);
}

QStringList Playlist::read_file(const QString& path) {
    QFileInfo fi(path);
    if (fi.isDir()) throw OSError(QStringLiteral("can't read playlist %1: it is a folder").arg(path));
    // A pipe would block the open and a device never end the read.
    if (fi.exists() && !platform::is_regular_file(path))
        throw OSError(QStringLiteral("can't read playlist %1: not a plain file").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw OSError(QStringLiteral("can't read playlist %1: %2").arg(path, f.errorString()));
    const QByteArray data = read_up_to(f, MAX_PLAYLIST_BYTES);
    // Checked before parsing, since a read that broke off would otherwise pass for a shorter
    // playlist.
    if (f.error() != QFileDevice::NoError)
        throw OSError(QStringLiteral("can't read playlist %1: %2").arg(path, f.errorString()));
    if (data.size() > MAX_PLAYLIST_BYTES)
        throw OSError(QStringLiteral("can't read playlist %1: it is larger than %2 MB")
                          .arg(path)
                          .arg(MAX_PLAYLIST_BYTES >> 20));
    f.close();
    // The file's own folder is the base for its relative lines, whatever the working directory.
    return parse_playlist(data, fi.absolutePath());
}

void Playlist::keep_marks(const QStringList& list, const QString& cur) {
    const QSet<QString> keep(list.begin(), list.end());
    QSet<QString> still_bad;
    for (const QString& b : std::as_const(_bad))
        if (keep.contains(b)) still_bad.insert(b);
    _bad = still_bad;
    // With _last empty, the new list plays from its top.
    _last = !cur.isEmpty() && keep.contains(cur) ? cur : QString();
}

void Playlist::save(const QString& path) const {
    QByteArray out("#EXTM3U\n");
    for (const QString& p : _tracks) out += p.toUtf8() + '\n';
    QString why;
    // The temporary file sits beside the target, on the same drive, so it can take the target's
    // place without a copy.
    if (!platform::write_and_replace(path + QStringLiteral(".tmp"), path, out, &why))
        throw OSError(QStringLiteral("can't save playlist %1: %2").arg(path, why));
}

}  // namespace velmora::bgm

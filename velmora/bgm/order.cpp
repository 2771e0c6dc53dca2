// The play order: the song lined up by the host, else the shuffle bag, else the playlist after
// the song loaded last.

#include "velmora/bgm/engine.h"

#include <algorithm>

namespace velmora::bgm {

QString BackgroundMusic::upcoming() {
    if (!_queued.isEmpty() && !_bad.contains(_queued) && _tracks.contains(_queued)) return _queued;
    if (option(config::bgm_option::Shuffle)) {
        if (!_playable(1)) return QString();
        const QString cur = current();
        // Every change of the playlist keeps the bag inside it (_playlist_changed), so cleaning
        // only has to drop the songs that failed since and the one that plays.
        _bag.removeIf([&](const QString& p) { return p == cur || _bad.contains(p); });
        if (_bag.isEmpty()) {
            const QStringList ok = ok_tracks();
            for (const QString& p : ok)
                if (p != cur) _bag << p;
            if (_bag.isEmpty()) _bag = ok;
            std::shuffle(_bag.begin(), _bag.end(), _rng);
        }
        return _bag.last();
    }
    const qsizetype n = _tracks.size();
    if (n == 0) return QString();
    qsizetype from = _last.isEmpty() ? -1 : _tracks.indexOf(_last);
    qsizetype i = from < 0 ? 0 : (from + 1) % n;
    for (qsizetype step = 0; step < n; ++step, i = (i + 1) % n)
        if (!_bad.contains(_tracks[i])) return _tracks[i];
    return QString();
}

QString BackgroundMusic::take_next() {
    const QString pick = upcoming();
    if (pick.isEmpty()) return pick;
    if (pick == _queued)
        _queued.clear();
    else if (option(config::bgm_option::Shuffle) && !_bag.isEmpty() && _bag.last() == pick)
        _bag.removeLast();
    return pick;
}

}  // namespace velmora::bgm

// The artist and title tags of given files, for the music browser's listing.

#include "velmora/music_index/music_index.h"

namespace velmora::music_index {

QHash<QString, std::pair<QString, QString>> tags_of(const QStringList& paths) {
    QHash<QString, std::pair<QString, QString>> out;
    std::lock_guard<std::mutex> lock(_lock);
    _load();
    for (const QString& p : paths)
        if (const EntryPtr e = _files.get(p)) out.insert(p, {e->a, e->t});
    return out;
}

}  // namespace velmora::music_index

// The shared empty lists and the per-path cache of analysis records.

#include "velmora/bgm/track_data.h"

namespace velmora::bgm {

// Hands out shared empty lists and maintains the analysis cache. Each empty list is made on first
// use and lives on, so callers can compare pointers. InfoCache keeps records, their order and a
// separate table of lengths, which store, erase and clear must change together.
const Peaks& empty_peaks() {
    static const Peaks empty = std::make_shared<const std::vector<float>>();
    return empty;
}

const Spans& empty_spans() {
    static const Spans empty = std::make_shared<const std::vector<std::pair<double, double>>>();
    return empty;
}

const LyricLines& empty_lyrics() {
    static const LyricLines empty = std::make_shared<const std::vector<std::pair<double, QString>>>();
    return empty;
}

void InfoCache::store(const QString& path, Analysis rec) {
    if (!rec) return;
    // Read before rec is moved from below.
    const double dur = rec->dur;
    auto it = _records.find(path);
    if (it == _records.end()) {
        _records.insert(path, std::move(rec));
        _order << path;
    } else {
        *it = std::move(rec);
    }
    // The lock covers only the lengths, the one part dur_of reads from other threads; records and
    // order stay on the main thread.
    std::lock_guard<std::mutex> lock(_dur_mutex);
    _durs.insert(path, dur);
}

bool InfoCache::erase(const QString& path) {
    if (_records.remove(path) == 0) return false;
    _order.removeOne(path);
    std::lock_guard<std::mutex> lock(_dur_mutex);
    _durs.remove(path);
    return true;
}

void InfoCache::clear() {
    _records.clear();
    _order.clear();
    std::lock_guard<std::mutex> lock(_dur_mutex);
    _durs.clear();
}

double InfoCache::dur_of(const QString& path) const {
    std::lock_guard<std::mutex> lock(_dur_mutex);
    return _durs.value(path, 0.0);
}

}  // namespace velmora::bgm

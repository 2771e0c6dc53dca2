// What the live view draws over and beside the waveforms: where the singing is, a song's tags
// and the whole-song overview of the deck's strip. Each gives the same result again cheaply, as
// the refresh asks for them every 150 ms; what takes longer is worked out on a worker.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/base/run_then.h"
#include "velmora/bgm/engine.h"
#include "velmora/bgm/lyrics.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace velmora::ui::bgm_window {

namespace {
// The memo and the tag cache are emptied whole when they grow past these.
constexpr qsizetype SPAN_MEMO_MAX = 50;
constexpr qsizetype TAG_CACHE_MAX = 400;
}  // namespace

bgm::Spans BgmWindow::spans(const QString& path) {
    if (!bgm) return NO_SPANS();
    // The stem file's spans are exact: they win over the lyrics.
    if (bgm::Spans v = bgm->vocals().get(path); v && !v->empty()) return v;
    const bgm::LyricLines lines = bgm->lyrics().get(path);
    if (!lines || lines->empty()) return NO_SPANS();
    if (auto hit = _span_memo.constFind(path); hit != _span_memo.cend() && hit->first == lines) return hit->second;
    // Splitting the lines into words is worked out on a worker, once per list of lines: until
    // it is back, no spans, then the window refreshes.
    if (_spans_working.value(path) != lines) {
        _spans_working.insert(path, lines);
        threads::run_then<bgm::Spans>(
            QStringLiteral("bgm-spans"), this,
            [lines] {
                return std::make_shared<const std::vector<std::pair<double, double>>>(bgm_lyrics::vocal_spans(*lines));
            },
            [this, path, lines](bgm::Spans spans) {
                if (_spans_working.value(path) == lines) _spans_working.remove(path);
                if (_span_memo.size() > SPAN_MEMO_MAX) _span_memo.clear();
                _span_memo.insert(path, {lines, spans});
                refresh();
            });
    }
    return NO_SPANS();
}

QHash<QString, bgm::TrackTags>& BgmWindow::tag_cache() {
    static QHash<QString, bgm::TrackTags> cache;
    return cache;
}

bgm::TrackTags BgmWindow::tags(const QString& path) {
    auto& cache = tag_cache();
    if (auto it = cache.constFind(path); it != cache.cend()) return *it;
    if (cache.size() > TAG_CACHE_MAX) cache.clear();
    const bgm::TrackTags tags = _read_one(path);
    cache.insert(path, tags);
    return tags;
}

bgm::TrackTags BgmWindow::_read_one(const QString& path) {
    // A song that is gone (moved, on a drive that is away) is not read: its file name stands in.
    const QFileInfo fi(path);
    if (fi.isFile()) return bgm::read_tags(path);
    return {fi.fileName(), QString(), 0.0};
}

bgm::TrackTags BgmWindow::deck_tags(const QString& path) {
    auto& cache = tag_cache();
    if (auto it = cache.constFind(path); it != cache.cend()) return *it;
    if (!_tags_reading.contains(path)) {
        _tags_reading.insert(path);
        threads::run_then<bgm::TrackTags>(
            QStringLiteral("bgm-deck-tags"), this, [path] { return _read_one(path); },
            [this, path](bgm::TrackTags tags) {
                _tags_reading.remove(path);
                auto& c = tag_cache();
                if (c.size() > TAG_CACHE_MAX) c.clear();
                c.insert(path, tags);
                refresh();
            });
    }
    return {QFileInfo(path).fileName(), QString(), 0.0};
}

QList<double> BgmWindow::overview(const std::vector<float>& peaks, int buckets) {
    const size_t n = peaks.size();
    QList<double> out;
    if (buckets <= 0) return out;
    if (n <= size_t(buckets)) {
        out.reserve(qsizetype(n));
        for (float v : peaks) out << double(v);
        return out;
    }
    const double step = double(n) / buckets;
    out.reserve(buckets);
    for (int i = 0; i < buckets; ++i) {
        const auto a = size_t(std::floor(i * step));
        const auto b = std::min(n, std::max(a + 1, size_t(std::floor((i + 1) * step))));
        out << double(*std::max_element(peaks.begin() + qsizetype(a), peaks.begin() + qsizetype(b)));
    }
    return out;
}

}  // namespace velmora::ui::bgm_window

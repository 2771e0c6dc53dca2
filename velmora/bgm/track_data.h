#pragma once
// What the background music knows about a track: the shared, never-changed lists (waveform
// values, sung spans, timed lyric lines), the analysis record, and the cache of records kept
// per path in first-stored order.
//
// A list is shared by pointer and never changed after it is made, so "the same list" is the
// same pointer; one shared empty list stands for "an empty list", a null pointer for "none".

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora::bgm {

using Peaks = std::shared_ptr<const std::vector<float>>;
using Spans = std::shared_ptr<const std::vector<std::pair<double, double>>>;
using LyricLines = std::shared_ptr<const std::vector<std::pair<double, QString>>>;

// The one shared empty list of each kind.
const Peaks& empty_peaks();
const Spans& empty_spans();
const LyricLines& empty_lyrics();

// One decode of a track: waveform peaks and loudness shape (PEAKS_PER_SEC values a second,
// 0.0 to 1.0), where the sound starts and ends, and the decoded length, all in seconds.
struct AnalysisRecord {
    Peaks peaks;
    Peaks shape;
    double lead = 0.0;
    double tail = 0.0;
    double dur = 0.0;
};
using Analysis = std::shared_ptr<const AnalysisRecord>;

// Analysis records by path, in the order paths were first stored. Changed and read on the
// main thread only, except dur_of, which any thread may call.
class InfoCache {
public:
    // The record of a path, or null.
    Analysis get(const QString& path) const { return _records.value(path); }
    bool contains(const QString& path) const { return _records.contains(path); }
    qsizetype size() const { return _records.size(); }
    bool empty() const { return _records.isEmpty(); }
    // Stores a record; a path already known keeps its place. A null record is not stored.
    void store(const QString& path, Analysis rec);
    // Removes a path; false when it was not there.
    bool erase(const QString& path);
    // The first n paths in first-stored order (a copy).
    QStringList first(qsizetype n) const { return _order.mid(0, n); }
    const QStringList& keys() const { return _order; }
    void clear();
    // The stored length of a path, 0.0 when unknown. Safe from any thread.
    double dur_of(const QString& path) const;

private:
    QHash<QString, Analysis> _records;
    QStringList _order;
    mutable std::mutex _dur_mutex;
    QHash<QString, double> _durs;
};

// Lists by path (sung spans, lyric lines), in the order paths were first stored. Main thread only.
template <class List>
class TrackCache {
public:
    // The list of a path, or null when the path is not known.
    List get(const QString& path) const { return _lists.value(path); }
    bool contains(const QString& path) const { return _lists.contains(path); }
    qsizetype size() const { return _lists.size(); }
    bool empty() const { return _lists.isEmpty(); }
    // Stores a list; a path already known keeps its place.
    void store(const QString& path, List list) {
        if (!_lists.contains(path)) _order << path;
        _lists.insert(path, std::move(list));
    }
    bool erase(const QString& path) {
        if (_lists.remove(path) == 0) return false;
        _order.removeOne(path);
        return true;
    }
    QStringList first(qsizetype n) const { return _order.mid(0, n); }
    const QStringList& keys() const { return _order; }

private:
    QHash<QString, List> _lists;
    QStringList _order;
};

}  // namespace velmora::bgm

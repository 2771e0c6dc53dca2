// ShowManager: how long each waiting singer waits until they go up. One turn is one song: each
// singer counts with the length of their next song, or 3:35 without a usable one.
#include "velmora/show/manager.h"

#include <algorithm>

namespace velmora::show {
namespace {

// Song lengths outside these bounds (seconds) are not trusted for an estimate.
constexpr double MIN_SONG_SECONDS = 30.0;
constexpr double MAX_SONG_SECONDS = 900.0;

}  // namespace

QList<Wait> ShowManager::wait_list(double remaining_now, double changeover) const {
    double t = std::max(0.0, remaining_now);
    QList<Wait> waits;
    for (qint64 sid : upcoming(200)) {
        if (_on_stage == sid) continue;
        t += changeover;
        waits << Wait{sid, t};
        std::optional<double> length;
        for (const QueueRow& row : _db.queue(sid)) {
            if (row.id == _playing_item) continue;
            length = row.duration;
            break;
        }
        const bool usable = length && *length >= MIN_SONG_SECONDS && *length <= MAX_SONG_SECONDS;
        t += usable ? *length : NO_SONG_SECONDS;
    }
    return waits;
}

WaitInfo ShowManager::wait_of(const QList<Wait>& waits, qint64 sid) {
    for (qsizetype i = 0; i < waits.size(); ++i)
        if (waits[i].singer_id == sid) return WaitInfo{static_cast<int>(i), waits[i].seconds};
    return WaitInfo{};
}

WaitInfo ShowManager::wait_info(qint64 sid, double remaining_now, double changeover) const {
    return wait_of(wait_list(remaining_now, changeover), sid);
}

}  // namespace velmora::show

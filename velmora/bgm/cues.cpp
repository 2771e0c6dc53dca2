// Start points: where the next song comes in. During a singer, a pick also lines the song up to
// replace the paused one; clearing the pick puts back what the engine meant to do before it.

#include "velmora/base/log.h"
#include "velmora/bgm/log.h"
#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"

#include <QFileInfo>

#include <cmath>

namespace velmora::bgm {

QString cue_message(double t, const QString& title) {
    // For example, 125.7 gives 2 minutes and 5 seconds, shown as "2:05"; fractions are cut, not
    // rounded.
    const double at = std::max(0.0, t);
    const long long minutes = (long long)std::trunc(at / 60.0);
    const int seconds = int(std::trunc(std::fmod(at, 60.0)));
    return QStringLiteral("Comes in at %1:%2 when the singer finishes: %3")
        .arg(minutes)
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(title);
}

void BackgroundMusic::set_cue(const QString& path, double t, bool quiet) {
    if (path.isEmpty()) return;
    double at = std::isfinite(t) ? std::max(0.0, t) : 0.0;
    // A known length keeps the start at least two seconds before the end: 200 on a 180-second
    // track becomes 178, and a track under two seconds starts at 0.
    if (const Analysis a = _info.get(path); a && a->dur != 0.0) at = std::min(at, std::max(0.0, a->dur - 2.0));
    const bool singer = karaoke_active();
    const auto c = _cue.constFind(path);
    if ((c == _cue.constEnd() || *c != at) && !quiet)
        log::info(bgm_log(), QString::asprintf("bgm: start point %.1fs picked for %s (singer on: %s)", at,
                                              qUtf8Printable(log::plain(QFileInfo(path).fileName())),
                                              singer ? "True" : "False"));
    // Saved only when no start point is set. A second pick must not overwrite it, or clear_cue
    // would restore the first pick's queue instead of the state before both.
    if (_cue.isEmpty()) _cue_prev = CuePrev{_queued, _swap_on_resume, _held};
    _cue.clear();
    _cue.insert(path, at);
    // The start point is stored either way, but only a listed track not marked bad is queued.
    if (singer && _tracks.contains(path) && !_bad.contains(path)) {
        _queued = path;
        _swap_on_resume = true;
        _held = false;
        if (!quiet) Q_EMIT message(cue_message(at, text::file_stem(path)));
    }
    Q_EMIT changed();
}

void BackgroundMusic::clear_cue() {
    if (_cue.isEmpty()) return;
    _cue.clear();
    // Taking the saved state out also discards it when no singer is on; the queue and hold then
    // stay as they are.
    const std::optional<CuePrev> prev = std::exchange(_cue_prev, std::nullopt);
    const bool singer = karaoke_active();
    if (prev && singer) {
        _queued = prev->queued;
        _swap_on_resume = prev->swap_on_resume;
        _held = prev->held;
    }
    log::info(bgm_log(), QStringLiteral("bgm: start point cleared"));
    // Reads _swap_on_resume after the restore above, so the text matches what will happen next.
    Q_EMIT message(singer && !_swap_on_resume
                       ? QStringLiteral("Start point cleared: the music picks up where it left off after the singer")
                       : QStringLiteral("Start point cleared"));
    Q_EMIT changed();
}

// No value means no start point for this path, which differs from a start point at 0.0.
std::optional<double> BackgroundMusic::cue_for(const QString& path) const {
    if (path.isEmpty()) return std::nullopt;
    auto c = _cue.constFind(path);
    if (c == _cue.constEnd()) return std::nullopt;
    return *c;
}

}  // namespace velmora::bgm

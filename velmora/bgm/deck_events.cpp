// What a deck's player reports: positions, a file opened, a file ended, a (re)connection; and the
// common path of a file that will not play.

#include "velmora/base/log.h"
#include "velmora/bgm/log.h"
#include "velmora/bgm/engine.h"

namespace velmora::bgm {

void BackgroundMusic::on_prop(Deck& d, const QString& name, const json::Json& value) {
    if (!value.is_number()) return;
    if (name == QLatin1String("time-pos"))
        d.pos = value.get<double>();
    else if (name == QLatin1String("duration"))
        d.dur = value.get<double>();
}

void BackgroundMusic::on_loaded(Deck& d) {
    d.loading = false;
    if (d.lead_due) {
        d.lead_due = false;
        _skip_lead(d);
    }
    _fails = 0;
    d.sent.reset();
    want_analysis(upcoming());
}

void BackgroundMusic::fail(Deck& d) {
    _fails += 1;
    if (!d.path.isEmpty()) {
        _bad.insert(d.path);
        _bag.removeAll(d.path);
    }
    if (&d == &deck() && _xf) {
        _xf.reset();
        _active = 1 - _active;
        _active_deck().gain = 1.0;
    }
    d.path.clear();
    d.loading = false;
    d.paused = true;
    if (_fails >= 8 || !_playable(1)) {
        _held = true;
        Q_EMIT message(QStringLiteral("Background music stopped: several files in a row wouldn't play."));
        _fails = 0;
    }
}

void BackgroundMusic::on_end(Deck& d, const QString& reason, const QString& err) {
    if (reason == QLatin1String("eof")) {
        // Only the end of the file the deck is opening now is a stale report of the file it
        // replaced; a short song that opened and ended is a real end.
        if (d.loading) return;
        bool was_active = &d == &deck();
        d.path.clear();
        d.loading = false;
        d.paused = true;
        d.gain = 0.0;
        if (!was_active) return;
        if (_xf) {
            // The incoming song ended during its crossfade: the outgoing song plays on alone.
            _xf.reset();
            _active = 1 - _active;
            if (!deck().path.isEmpty()) _active_deck().gain = 1.0;
        }
        if (!option(config::bgm_option::Autoplay)) {
            _held = true;
            Q_EMIT message(QStringLiteral("Song finished (autoplay is off). Press Play for the next one."));
        }
        tick();
    } else if (reason == QLatin1String("error")) {
        log::warning(bgm_log(), QStringLiteral("bgm: couldn't play %1: %2").arg(d.path, err));
        fail(d);
        tick();
    } else {
        tick();
    }
}

void BackgroundMusic::_on_ready(Deck& d) {
    d.sent.reset();
    if (!d.path.isEmpty()) {
        if (&d != &deck()) {
            if (_xf)
                _finish_xf();
            else
                d.clear();
            return;
        }
        QString path = d.path;
        double at = std::max(0.0, d.pos - 0.5);
        bool audible = _level > 0.0 || audible_target() > 0.0;
        load(d, path, at > 0.5 ? at : 0.0);
        if (!audible && d.player && d.path == path) {
            d.player->set(QStringLiteral("pause"), true);
            d.paused = true;
        }
    }
    tick();
}

}  // namespace velmora::bgm

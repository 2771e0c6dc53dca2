// The music-video follower's pass: load, pause, drift correction, brightness and recycling.

#include "velmora/bgm/screens.h"

#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/guard.h"

#include <cmath>

namespace velmora::bgm {

// Keeps the screens' video players in step with the music by comparing the engine's state with a
// record of what each player was last sent. A timer runs update every 100 ms; it fetches one
// state, finds or makes each player's record through _screen, and sends only what differs. Signals
// from the players feed the same records between passes: positions for the drift check, and
// readiness, which clears the record so that the file is loaded again.
VELMORA_LOGGER(screens_log, "velmora.bgm_screens")

int screens::brightness_for(double bright) {
    const double b = text::round_to(bright, 2);
    // Rounding comes before the cast because a cast truncates: a product just short of -67 would
    // otherwise become -66.
    return int(text::round_half_even_int((b - 1.0) * 100.0));
}

BgmScreens::BgmScreens(BackgroundMusic* bgm_, Outputs outputs_, QObject* parent)
    : QObject(parent), bgm(bgm_), outputs(std::move(outputs_)) {
    _t = new QTimer(this);
    _t->setInterval(100);
    logged_guard().connect(_t, &QTimer::timeout, this, "update", [this] { update(); });
    _t->start();
}

void BgmScreens::shutdown() { _t->stop(); }

void BgmScreens::reset(screens::Screen& s) {
    // loads is left alone, so the count toward a refresh goes on across resets.
    s.path.reset();
    s.paused.reset();
    s.bright.reset();
}

screens::Screen* BgmScreens::_screen(BgmvHost* w) {
    if (w == nullptr) return nullptr;
    mpvplayer::MpvProcess* p = w->bgmv();
    if (p == nullptr) return nullptr;
    auto it = _screens.find(p);
    if (it != _screens.end()) return &it.value();
    screens::Screen& s = _screens[p];
    s.p = p;
    // A record lives as long as its player: a player made later at the same address must not
    // inherit it (it would never be wired).
    logged_guard().connect(p, &QObject::destroyed, this, "_screen", [this, p] { _screens.remove(p); });
    logged_guard().connect(p, &mpvplayer::MpvProcess::property_changed, this, "_screen",
                           [this, p](const QString& name, const json::Json& v) {
        if (name != QLatin1String("time-pos")) return;
        // The handlers look the record up by player instead of keeping a reference, since a QHash
        // may move its entries when it grows.
        auto r = _screens.find(p);
        if (r == _screens.end()) return;
        if (v.is_number()) {
            r->tpos = v.get<double>();
        } else if (v.is_string()) {
            bool ok = false;
            const double x = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
            if (ok) r->tpos = x;
        }
    });
    logged_guard().connect(p, &mpvplayer::MpvProcess::ready, this, "reset", [this, p] {
        auto r = _screens.find(p);
        if (r != _screens.end()) reset(*r);
    });
    return &s;
}

void BgmScreens::update() {
    std::optional<ScreenState> st;
    if (enabled && bgm) {
        try {
            st = bgm->screen_state();
        } catch (...) {
            log::exception(screens_log(), QStringLiteral("bgm screens"));
            // A failed query counts as "nothing to show": the players are stopped in this pass,
            // and a later pass can start them again.
            st.reset();
        }
    }
    const bool pass_on = st.has_value();
    const QList<BgmvHost*> entries = outputs ? outputs() : QList<BgmvHost*>{};
    for (BgmvHost* w : entries) {
        screens::Screen* s = _screen(w);
        if (s == nullptr) continue;
        mpvplayer::MpvProcess* p = s->p;
        if (!pass_on) {
            // The path doubles as the "something was sent" mark, so the stop goes out once and not
            // on each silent pass.
            if (s->path) {
                p->stop_playback();
                reset(*s);
            }
            // Refreshing happens only in this branch, while no video is being followed, so it
            // doesn't interrupt a picture.
            if (s->loads >= screens::REFRESH_AFTER) {
                s->loads = 0;
                log::info(screens_log(), QStringLiteral("bgm: refreshing a screen's video player"));
                p->recycle();
            }
            continue;
        }
        const double t = _clock();
        if (!s->path || *s->path != st->path) {
            // Black goes first, so the new file doesn't appear at the old brightness; the check at
            // the end of the pass then raises it to the current level.
            p->set(QStringLiteral("brightness"), -100);
            s->bright = 0.0;
            p->load(st->path, std::nullopt, st->pos + 0.1, st->paused);
            s->loads += 1;
            s->path = st->path;
            s->paused = st->paused;
            // A position from the previous file must not enter the drift check for this one.
            s->tpos.reset();
            s->loaded_at = t;
        } else {
            if (!s->paused || *s->paused != st->paused) {
                p->set(QStringLiteral("pause"), st->paused);
                s->paused = st->paused;
            }
            // With the music at 42.0 and the video at 41.5, the gap of 0.5 is over DRIFT and the
            // video is sent to 42.05. Setting loaded_at again gives the seek 1.5 s to take effect
            // before the next correction.
            if (!st->paused && s->tpos && t - s->loaded_at > 1.5 && std::abs(*s->tpos - st->pos) > screens::DRIFT) {
                p->command(json::Json::array({"seek", st->pos + 0.05, "absolute"}));
                s->loaded_at = t;
            }
        }
        const double b = text::round_to(st->bright, 2);
        if (!s->bright || *s->bright != b) {
            p->set(QStringLiteral("brightness"), screens::brightness_for(b));
            s->bright = b;
        }
    }
    if (pass_on != on) {
        on = pass_on;
        Q_EMIT on_changed();
    }
}

}  // namespace velmora::bgm

#include "moc_screens.cpp"

// Clips over the base page, on the window's own clip player, and the muted music-video player.
//
// A clip's end normally comes as the player's end report. Reports can be lost, and a report of
// the clip a new one replaced can arrive late, so the handlers decide from the current flags and
// the current clip's age, and a watch asks the player every 700 ms, once the clip is 2 s old,
// whether it went idle. Every FX_RECYCLE_EVERY finished clips the player's process is replaced
// while no clip plays.

#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/output_window/log.h"

#include "velmora/base/log.h"
#include "velmora/ui/guard.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/widgets/screen_order.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

namespace velmora::ui {

namespace {

constexpr double IDLE_ASK_AFTER_S = 2.0;   // a younger clip is never asked about or closed
constexpr double LOAD_REPLY_LOST_S = 5.0;  // a load request unanswered this long counts as done
constexpr int RECYCLE_DELAY_MS = 4000;

}  // namespace

void OutputWindow::start_fx_player() {
    _fx_process_started = true;
    fx->start(qint64(fx_surface->wid()));
}

void OutputWindow::play_fx(const QString& path) {
    fx_playing = true;
    _fx_loading = true;
    _fx_started = clock();
    stack->setCurrentIndex(PAGE_FX);
    fx->load(path, std::nullopt, 0.0, false,
             [this](const json::Json& err, const json::Json& reply) { fx_load_ack(err, reply); });
    _fx_watch->start();
}

void OutputWindow::fx_load_ack(const json::Json&, const json::Json&) { _fx_loading = false; }

void OutputWindow::fx_end(const QString& reason, const QString& err) {
    if (reason == QLatin1String("stop") || reason == QLatin1String("redirect")) return;
    if (_fx_loading) {
        log::info(lcOutput(), QStringLiteral("Vid %1: ignored end of previous clip (new clip loading)").arg(index + 1));
        return;
    }
    if (reason == QLatin1String("error"))
        log::warning(lcOutput(),
                     QStringLiteral("Vid %1 clip failed to play: %2").arg(index + 1).arg(log::plain(err)));
    _finish_fx();
}

void OutputWindow::fx_check() {
    if (!fx_playing) {
        _fx_watch->stop();
        return;
    }
    const double age = clock() - _fx_started;
    if (_fx_loading && age > LOAD_REPLY_LOST_S) _fx_loading = false;
    if (age < IDLE_ASK_AFTER_S || _fx_loading) return;
    fx->command(json::Json::array({"get_property", "idle-active"}),
                [this](const json::Json& err, const json::Json& reply) { fx_idle_reply(err, reply); });
}

void OutputWindow::fx_idle_reply(const json::Json& err, const json::Json& reply) {
    const bool ok = err.is_null() || (err.is_string() && err.get<std::string>() == "success");
    const bool idle = reply.is_boolean() && reply.get<bool>();
    if (!ok || !idle || !fx_playing || _fx_loading || clock() - _fx_started < IDLE_ASK_AFTER_S) return;
    log::info(lcOutput(), QStringLiteral("Vid %1: clip had already ended (missed message) - closing it").arg(index + 1));
    _finish_fx();
}

void OutputWindow::stop_fx() {
    if (!fx_playing) return;
    fx->stop_playback();
    _finish_fx();
}

void OutputWindow::_finish_fx() {
    _fx_watch->stop();
    _fx_loading = false;
    if (!fx_playing) return;
    fx_playing = false;
    stack->setCurrentIndex(base_page);
    Q_EMIT fx_finished();
    ++_fx_count;
    if (_fx_count >= FX_RECYCLE_EVERY)
        window_guard().later(RECYCLE_DELAY_MS, this, "_maybe_recycle_fx", [this] { _maybe_recycle_fx(); });
}

void OutputWindow::_maybe_recycle_fx() {
    if (fx_playing || _fx_count < FX_RECYCLE_EVERY) return;
    _fx_count = 0;
    fx->recycle();
}

void OutputWindow::bring_up() {
    if (!isVisible()) {
        set_live(true);
        return;
    }
    if (isMinimized()) {
        showNormal();
        const QList<QScreen*> screens = screens_in_order();
        if (screen_index >= 0 && screen_index < screens.size()) setGeometry(screens[screen_index]->geometry());
    }
    if (_full_mode) raise();
}

void OutputWindow::start_bgm_player() {
    if (bgmv) return;
    const QStringList args{QStringLiteral("--hwdec=") + _hwdec, QStringLiteral("--aid=no"), QStringLiteral("--mute=yes"),
                           QStringLiteral("--audio-exclusive=no"), QStringLiteral("--keep-open=no")};
    bgmv = new mpvplayer::MpvProcess(QStringLiteral("bgmv%1").arg(index + 1), _mpv_path, args,
                                     {QStringLiteral("time-pos")}, this);
    bgmv->set_timings(fx->timings());  // the window's players wait alike
    window_guard().connect(bgmv, &mpvplayer::MpvProcess::crashed, this, "start_bgm_player",
                           [](const QString& text) { log::warning(lcOutput(), text); });
    bgmv->start(qint64(bgm_surface->wid()));
}

}  // namespace velmora::ui

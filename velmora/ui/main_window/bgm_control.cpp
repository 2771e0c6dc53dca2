// Background music from the host window: starting the engine and its screens' follower, the
// engine's two questions about the singer's song, the options' delayed save, the music volume,
// the Background Music window's opener, and the indicator that glows with the music's state.

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/bgm/engine.h"
#include "velmora/bgm/screens.h"
#include "velmora/config/settings.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/pill.h"
#include "velmora/ui/main_window/host_logic_audience_windows.h"
#include "velmora/ui/main_window/host_logic_bgm.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/widgets/stepper.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTimer>

namespace velmora::ui {

namespace {

VELMORA_LOGGER(lcBgm, "velmora.ui.main_window")

// One screen as the music-video follower reads it: an audience window (its music-video player
// as it is now, none before it has one) or a preview player.
class BgmTarget : public QObject, public bgm::BgmvHost {
public:
    BgmTarget(OutputWindow* w, QObject* parent) : QObject(parent), _w(w) {}
    BgmTarget(mpvplayer::MpvProcess* p, QObject* parent) : QObject(parent), _p(p) {}
    mpvplayer::MpvProcess* bgmv() const override {
        if (_w) return _w->bgmv;
        return _p.data();
    }
    // Its window or player is gone.
    bool gone() const { return !_w && !_p; }

private:
    QPointer<OutputWindow> _w;
    QPointer<mpvplayer::MpvProcess> _p;
};

// The target of `source` in `targets` (children of `w`), made the first time. One left by a
// source that is gone is made again: a new window or player may sit at the same address.
template <class Source>
bgm::BgmvHost* target_of(QHash<const QObject*, QObject*>& targets, MainWindow& w, Source* source) {
    auto it = targets.find(source);
    if (it != targets.end()) {
        auto* t = static_cast<BgmTarget*>(it.value());
        if (!t->gone()) return t;
        delete t;
    }
    auto* t = new BgmTarget(source, &w);
    targets.insert(source, t);
    return t;
}

}  // namespace

bool MainWindow::_bgm_flag() { return bgm::BUILD_ON; }

void MainWindow::_start_bgm() {
    json::Json options = settings[std::string("bgm")];
    if (!options.is_object() || options.empty()) options = json::Json::object();
    bgm = new bgm::BackgroundMusic(
        engine, mpv_path, options, this, [this](double secs) { return _bgm_stop_karaoke(secs); }, ffmpeg,
        [this] { return _bgm_busy(); });
    bgm->start();
    for (OutputWindow* w : outputs)
        if (w) w->start_bgm_player();
    // Built afresh on every call: windows opened later and the preview are followed as they come.
    bgm_screens = new bgm::BgmScreens(
        bgm,
        [this] {
            QList<bgm::BgmvHost*> list;
            for (OutputWindow* w : outputs) list << (w ? target_of(_bgm_targets, *this, w) : nullptr);
            for (mpvplayer::MpvProcess* p : _bgm_pv_list()) list << (p ? target_of(_bgm_targets, *this, p) : nullptr);
            return list;
        },
        this);
    connect(bgm_screens, &bgm::BgmScreens::on_changed, this, [this] { update_outputs(); });
    connect(bgm, &bgm::BackgroundMusic::message, this, [this](const QString& text) { status(text); });
    _bgm_win = nullptr;
    _bgm_glow_t = new QTimer(this);
    _bgm_glow_t->setInterval(60);
    connect(_bgm_glow_t, &QTimer::timeout, this, [this] { threads::run_guarded([this] { _bgm_glow(); }); });
    _bgm_glow_t->start();
    _bgm_glow_last.reset();
    log::info(lcBgm(), QStringLiteral("Background music (beta) started"));
}

bool MainWindow::_bgm_busy() { return engine->loaded; }

bool MainWindow::_bgm_stop_karaoke(double secs) {
    const bool playing = engine->loaded && !engine->paused;
    if (playing && json::truthy(settings[std::string("confirm_interrupt")])) {
        QWidget* parent = _bgm_win ? static_cast<QWidget*>(_bgm_win) : this;
        const auto answer = QMessageBox::question(
            parent, QStringLiteral("Play background music?"),
            QStringLiteral("A singer's song is on. Fade it out and play background music?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) return false;
    }
    cancel_countdown();
    // Read again: the song may have ended while the question was open.
    if (engine->loaded) {
        engine->fade_picture = json::truthy(settings[std::string("stop_fade_picture")]);
        engine->fade_stop(secs);
    }
    return true;
}

void MainWindow::_bgm_save(const json::Json& opt) {
    settings.set("bgm", opt.is_object() ? opt : json::Json::object());
    if (!_bgm_save_t) {
        _bgm_save_t = new QTimer(this);
        _bgm_save_t->setSingleShot(true);
        _bgm_save_t->setInterval(1500);
        connect(_bgm_save_t, &QTimer::timeout, this, [this] { threads::run_guarded([this] { settings.save_async(); }); });
    }
    _bgm_save_t->start();
}

void MainWindow::_bgm_set_volume(int v) {
    if (!bgm) return;
    bgm->set_volume(v);
    if (_bgm_win && _bgm_win->vol && _bgm_win->vol->value() != v) {
        const QSignalBlocker quiet(_bgm_win->vol);
        _bgm_win->vol->setValue(v);
    }
    _bgm_save(bgm->opt);
}

void MainWindow::open_bgm() {
    if (!bgm) {
        QMessageBox::information(this, QStringLiteral("Background Music"),
                                 QStringLiteral("Background music isn't running (the video engine didn't start)."));
        return;
    }
    const bool fresh = _bgm_win == nullptr;
    BgmWindow* win = _ensure_bgm_win();
    if (!win) return;
    if (win->_embedded) {
        _show_section(section_tabs && section_tabs->currentIndex() == 1 ? 0 : 1);
        return;
    }
    // A click on the button takes the focus from the window first; was_in_front still knows.
    if (!fresh && win->isVisible() && !win->isMinimized() && (win->was_in_front() || !win->covered())) {
        win->hide();
        return;
    }
    win->showNormal();
    win->raise();
    win->activateWindow();
}

void MainWindow::_bgm_glow() {
    if (!bgm || !btn_bgm) return;
    QWidget* pill = bgm_pill ? static_cast<QWidget*>(bgm_pill) : btn_bgm;
    const int want = host_logic::bgm_stepper_value(bgm->opt);
    if (bgm_vol && bgm_vol->value() != want) {
        const QSignalBlocker quiet(bgm_vol);
        bgm_vol->setValue(want);
    }
    const host_logic::BgmState state =
        host_logic::bgm_state(bgm->level, bgm->held, !bgm->_ok_tracks().isEmpty(), bgm->current());
    const host_logic::BgmLook look =
        host_logic::bgm_look(state, settings[std::string("theme")], host_logic::bgm_pulse(_mono_now()));
    const std::pair<int, int> key{static_cast<int>(look.state), look.step};
    if (_bgm_glow_last != key) {
        _bgm_glow_last = key;
        pill->setStyleSheet(look.pill_css);
        if (section_tabs) {
            _tab_glow_css = look.tab_css;
            _style_section_tabs();
        }
    }
    const bool own_window =
        section_tabs == nullptr || json::truthy(settings[std::string("bgm_own_window")]);
    const QString tip = plain_tooltip(host_logic::bgm_tooltip(state, bgm->title(), own_window));
    if (btn_bgm->toolTip() != tip) btn_bgm->setToolTip(tip);
}

}  // namespace velmora::ui

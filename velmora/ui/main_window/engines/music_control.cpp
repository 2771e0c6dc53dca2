// Background music from the host window: starting the engine and its screens' follower, the
// engine's two questions about the singer's song, the options' delayed save, the music volume,
// and the indicator that glows with the music's state.

#include "velmora/ui/main_window/engines/music_control.h"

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
#include "velmora/ui/main_window/engines/host_logic_bgm.h"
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

// Runs background music beside the karaoke engine and shows its state in the transport bar's pill
// and the section tab. start makes the music engine, handing it karaoke_busy and stop_karaoke as
// callbacks, then the screens' follower and the indicator's timer. A volume change goes through
// set_volume to the engine and on to save, while each glow pass carries the engine's state back to
// the controls. The pill can be built before start, so set_volume, glow and shutdown return at
// once while there is no engine.
VELMORA_LOGGER(lcBgm, "velmora.ui.main_window")

using bgm_window::BgmWindow;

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
    // Each constructor fills one of the two. QPointer turns null when its object is destroyed,
    // which is how gone() notices.
    QPointer<OutputWindow> _w;
    QPointer<mpvplayer::MpvProcess> _p;
};

// The target of `source` in `targets` (children of `owner`), made the first time. One left by a
// source that is gone is made again: a new window or player may sit at the same address.
template <class Source>
bgm::BgmvHost* target_of(QHash<const QObject*, QObject*>& targets, QObject& owner, Source* source) {
    // The lookup compares addresses and never dereferences the key, which may belong to a source
    // already destroyed.
    auto it = targets.find(source);
    if (it != targets.end()) {
        // The cast holds because this function alone inserts into the table, and it inserts
        // nothing but BgmTarget.
        auto* t = static_cast<BgmTarget*>(it.value());
        if (!t->gone()) return t;
        // Deleting also takes the target off its owner's children; the insert below then replaces
        // the dangling value under the same key.
        delete t;
    }
    auto* t = new BgmTarget(source, &owner);
    targets.insert(source, t);
    return t;
}

}  // namespace

MusicControl::MusicControl(MusicHost host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

MusicControl::~MusicControl() = default;

bool MusicControl::enabled() const { return bgm::BUILD_ON; }

QWidget* MusicControl::build_pill() {
    _button = new QPushButton(QStringLiteral("🎵 BGM"));
    _button->setToolTip(QStringLiteral("Background music between singers (beta). Click to show or hide its "
                                       "window: the music keeps going either way."));
    const int start = config::read_in(_host.ctx.settings.get(config::setting::Bgm), config::bgm_option::Volume);
    _stepper = new StepVolume(0, 100, start, 5);
    _stepper->set_name(QStringLiteral("Background music volume"));
    _stepper->setToolTip(QStringLiteral("Background music volume, between singers (the mouse wheel works here "
                                        "too). The karaoke song has its own volume: 🎤 Karaoke vol."));
    _host.ctx.connect(_stepper, &StepVolume::valueChanged, this, "set_volume", [this](int v) { set_volume(v); });
    _pill = new bgm_window::BgmPill(_button, _stepper);
    return _pill;
}

void MusicControl::start() {
    json::Json options = _host.ctx.settings.get(config::setting::Bgm);
    // Whatever was stored, the engine is given an object, empty if there was nothing usable.
    if (!options.is_object() || options.empty()) options = json::Json::object();
    _music = new bgm::BackgroundMusic(
        &_host.ctx.engine, _host.ctx.mpv_path, options, this, [this](double secs) { return stop_karaoke(secs); },
        _host.ctx.ffmpeg, [this] { return karaoke_busy(); });
    _music->start();
    for (OutputWindow* w : _host.ctx.outputs)
        if (w) w->start_bgm_player();
    // Built afresh on every call: windows opened later and the preview are followed as they come.
    _screens = new bgm::BgmScreens(
        _music,
        [this] {
            QList<bgm::BgmvHost*> list;
            // A missing window or player goes in as null rather than being skipped, so the entries
            // after it keep their positions.
            for (OutputWindow* w : _host.ctx.outputs) list << (w ? target_of(_targets, *this, w) : nullptr);
            for (mpvplayer::MpvProcess* p : _host.preview_players())
                list << (p ? target_of(_targets, *this, p) : nullptr);
            return list;
        },
        this);
    _host.ctx.connect(_screens, &bgm::BgmScreens::on_changed, this, "outputs_changed",
                      [this] { _host.ctx.outputs_changed(); });
    _host.ctx.connect(_music, &bgm::BackgroundMusic::message, this, "status",
                      [this](const QString& text) { _host.ctx.status(text); });
    _glow_t = new QTimer(this);
    // At 60 ms there are about 27 passes in one 1.6 s swing of the pulse.
    _glow_t->setInterval(60);
    _host.ctx.connect(_glow_t, &QTimer::timeout, this, "glow", [this] { glow(); });
    _glow_t->start();
    _glow_last.reset();
    log::info(lcBgm(), QStringLiteral("Background music (beta) started"));
}

// A loaded but paused song counts as busy too, although stop_karaoke would end it without asking.
bool MusicControl::karaoke_busy() const { return _host.ctx.engine.loaded(); }

bool MusicControl::stop_karaoke(double secs) {
    playback::PlaybackEngine& engine = _host.ctx.engine;
    // Decides only whether to ask; a paused song is taken away without a question.
    const bool playing = engine.loaded() && !engine.paused();
    if (playing && _host.ctx.settings.get(config::setting::ConfirmInterrupt)) {
        // The question belongs to the music window when there is one, otherwise to the host
        // window.
        BgmWindow* win = _host.music_window ? _host.music_window() : nullptr;
        QWidget* parent = win ? static_cast<QWidget*>(win) : &_host.ctx.window;
        const auto answer = QMessageBox::question(
            parent, QStringLiteral("Play background music?"),
            QStringLiteral("A singer's song is on. Fade it out and play background music?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) return false;
    }
    // Reached only with consent or when none was needed, and also without a loaded song, since a
    // countdown can be running on its own.
    _host.ctx.countdown_cancel_wanted();
    // Read again: the song may have ended while the question was open.
    if (engine.loaded()) {
        // Set before fade_stop so that the setting is in place when the fade begins.
        engine.set_fade_picture(_host.ctx.settings.get(config::setting::StopFadePicture));
        engine.fade_stop(secs);
    }
    return true;
}

void MusicControl::save(const json::Json& opt) {
    _host.ctx.settings.set(config::setting::Bgm, opt.is_object() ? opt : json::Json::object());
    if (!_save_t) {
        _save_t = new QTimer(this);
        _save_t->setSingleShot(true);
        _save_t->setInterval(1500);
        _host.ctx.connect(_save_t, &QTimer::timeout, this, "save", [this] { _host.ctx.settings.save_async(); });
    }
    // Starting a running timer restarts it, so saves at 0 s and 1 s lead to a single write at 2.5
    // s.
    _save_t->start();
}

void MusicControl::set_volume(int v) {
    if (!_music) return;
    _music->set_volume(v);
    BgmWindow* win = _host.music_window ? _host.music_window() : nullptr;
    // The slider is touched only when it differs, with its signals blocked, so that following the
    // volume does not look like the user moving it.
    if (win && win->vol && win->vol->value() != v) {
        const QSignalBlocker quiet(win->vol);
        win->vol->setValue(v);
    }
    // Saves the options as the engine holds them after the change, not just the number passed in.
    save(_music->opt());
}

void MusicControl::glow() {
    if (!_music || !_button) return;
    QWidget* pill = _pill ? static_cast<QWidget*>(_pill) : _button;
    const int want = host_logic::bgm_stepper_value(_music->opt());
    // Without the blocker the stepper's valueChanged would call set_volume, and the indicator
    // would start a save by itself.
    if (_stepper && _stepper->value() != want) {
        const QSignalBlocker quiet(_stepper);
        _stepper->setValue(want);
    }
    const host_logic::BgmState state =
        host_logic::bgm_state(_music->level(), _music->held(), !_music->ok_tracks().isEmpty(), _music->current());
    const host_logic::BgmLook look =
        host_logic::bgm_look(state, _host.ctx.settings.get(config::setting::Theme), host_logic::bgm_pulse(_host.ctx.mono_now()));
    // Style sheets are set again only when this pair changes: alphas 145 and 149 share step 24, so
    // moving between them restyles nothing.
    const std::pair<int, int> key{static_cast<int>(look.state), look.step};
    if (_glow_last != key) {
        _glow_last = key;
        pill->setStyleSheet(look.pill_css);
        if (_host.has_section_tabs()) {
            // Stored before the signal, because listeners read the new style through tab_glow_css.
            _tab_glow_css = look.tab_css;
            Q_EMIT tab_glow_changed();
        }
    }
    // Without section tabs there is no tab to switch to, so the tooltip speaks of the window
    // whatever the option says.
    const bool own_window =
        !_host.has_section_tabs() || _host.ctx.settings.get(config::setting::BgmOwnWindow);
    const QString tip = plain_tooltip(host_logic::bgm_tooltip(state, _music->title(), own_window));
    if (_button->toolTip() != tip) _button->setToolTip(tip);
}

void MusicControl::shutdown() {
    if (!_music) return;
    // The options are read while the engine still runs and written with save, not save_async,
    // since a pending delayed write may not fire before the close.
    _host.ctx.settings.set(config::setting::Bgm, json::Json(_music->opt()));
    _host.ctx.settings.save();
    // The follower was built on the engine, so it stops first.
    if (_screens) _screens->shutdown();
    _music->shutdown();
}

}  // namespace velmora::ui

// The Background Music window's construction, first half: colours and style, size and title-bar
// buttons, then the top block (the two lanes, the playing song's strip and the transport row)
// wired to the engine. The second half is in options.cpp.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/base/log.h"
#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/lanes_logic.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/settings/theme_preview.h"
#include "velmora/ui/widgets/waveform.h"
#include "velmora/ui/guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora::ui::bgm_window {

namespace {
VELMORA_LOGGER(lcBgmWindow, "velmora.ui.bgm_window")

// A number, or text holding one; none otherwise (non-finite values included).
std::optional<double> as_number(const json::Json& v) {
    std::optional<double> x = json::number(v);
    if (x && !std::isfinite(*x)) x.reset();
    return x;
}

const json::Json& opt_of(const bgm::BackgroundMusic* m, const char* key) {
    static const json::Json none;
    if (!m || !m->opt().is_object()) return none;
    auto it = m->opt().find(key);
    return it == m->opt().end() ? none : *it;
}

// A label of the transport row whose text may come from outside (song titles, tags, engine
// messages): plain text, shrinking to 40 px whatever it says.
QLabel* row_label(const QString& text, const QString& css) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(css);
    l->setMinimumWidth(40);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

// A transport button showing a sign; `name` is what a screen reader calls it.
QPushButton* big_button(const QString& text, const QString& name, const QString& tip) {
    auto* b = new QPushButton(text);
    b->setAccessibleName(name);
    b->setObjectName(QStringLiteral("big"));
    b->setToolTip(tip);
    b->setStyleSheet(QStringLiteral("min-width: 44px; padding: 4px 8px;"));
    return b;
}
}  // namespace

double stored_zoom(const json::Json& value) {
    const std::optional<double> x = as_number(value);
    if (!x || *x <= 0.0) return ZoomWaves::DEFAULT_SECONDS;
    return std::clamp(*x, MIN_SECONDS, MAX_SECONDS);
}

int stored_volume(const json::Json& value) { return config::read_setting(config::bgm_option::Volume, &value); }

BgmWindow::BgmWindow(bgm::BackgroundMusic* bgm_, QWidget* parent, OnSave on_save_, const json::Json& theme)
    : QDialog(parent), bgm(bgm_), on_save(on_save_ ? std::move(on_save_) : OnSave([](const json::Json&) {})) {
    // The Settings dialog's theme preview reaches every open music window through this hook.
    dialogs::set_bgm_preview_hook(preview_theme);
    _build_top(theme);
    _build_rest();
    // A dialog clicks its default button on Enter: Enter in a number box or a search field must
    // not play, stop or dock the music.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    ensurePolished();
    _fit_spins();
}

void BgmWindow::_build_top(const json::Json& theme) {
    setWindowTitle(QStringLiteral("Background Music"));
    setObjectName(QStringLiteral("root"));
    try {
        _arrows = _arrow_files();
    } catch (const std::exception& e) {
        // Styled without arrow pictures rather than not opening at all.
        log::warning(lcBgmWindow(), QStringLiteral("bgm: no arrow pictures for the number boxes: %1")
                                        .arg(QString::fromUtf8(e.what())));
    }
    set_palette(theme);
    setStyleSheet(qss_with(_arrows));
    resize(1000, 600);
    setMinimumSize(840, 440);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(4);

    zoom = new ZoomWaves;
    zoom->setMinimumHeight(84);
    zoom->setMaximumHeight(110);
    window_guard().connect(zoom, &ZoomWaves::seek_requested, this, "_build_top", [this](double t) {
        if (bgm) bgm->seek(t);
    });
    window_guard().connect(zoom, &ZoomWaves::cue_cleared, this, "_build_top", [this] {
        if (bgm) bgm->clear_cue();
    });
    window_guard().connect(zoom, &ZoomWaves::cue_requested, this, "_build_top", [this](double t) {
        if (!bgm) return;
        // While the host still drags, the picks are quiet; the release sends the last one loud.
        bgm->set_cue(bgm->upcoming(), t, zoom->_drag.has_value());
    });
    window_guard().connect(zoom, &ZoomWaves::song_dropped, this, "_build_top", [this](const QString& path, bool now) {
        if (!bgm) return;
        bgm->take_song(path, now);
        save_options();
    });
    zoom->SECONDS = stored_zoom(opt_of(bgm, config::bgm_option::Zoom.key));
    window_guard().connect(zoom, &ZoomWaves::zoomed, this, "_on_zoomed", &BgmWindow::_on_zoomed);

    auto* topcol = new QVBoxLayout;
    topcol->setContentsMargins(0, 0, 0, 0);
    topcol->setSpacing(4);
    auto* toprow = new QHBoxLayout;
    toprow->setContentsMargins(0, 0, 0, 0);
    toprow->setSpacing(8);
    toprow->addLayout(topcol, 1);
    preview_slot = new QVBoxLayout;
    preview_slot->setContentsMargins(0, 0, 0, 0);
    toprow->addLayout(preview_slot);
    root->addLayout(toprow);
    topcol->addWidget(zoom);

    const Palette& pal = bgm_window::palette();
    now_wave = new ui::WaveformWidget;
    now_wave->set_colors(pal.WAVE_BG, pal.GOLD, pal.WAVE_UNPLAYED, pal.CURSOR);
    now_wave->setFixedHeight(22);
    now_wave->setMinimumHeight(22);
    window_guard().connect(now_wave, &ui::WaveformWidget::seek_requested, this, "_build_top", [this](double t) {
        if (bgm) bgm->seek(t);
    });
    topcol->addWidget(now_wave);

    auto* t = new QHBoxLayout;
    t->setSpacing(6);
    play = big_button(QStringLiteral("▶"), QStringLiteral("Play"),
                      QStringLiteral("Play / Pause background music (Space). Pressing Play during a karaoke song "
                                     "fades the song out."));
    window_guard().connect(play, &QPushButton::clicked, this, "_build_top", [this] {
        if (bgm) bgm->toggle_hold();
    });
    t->addWidget(play);
    auto* stop = big_button(QStringLiteral("⏹"), QStringLiteral("Stop"), QStringLiteral("Stop: fade out and go back to the start of the song"));
    window_guard().connect(stop, &QPushButton::clicked, this, "_build_top", [this] {
        if (bgm) bgm->stop();
    });
    t->addWidget(stop);

    now_title = row_label(QStringLiteral("—"), QStringLiteral("font-weight: 700; font-size: 11pt;"));
    t->addWidget(now_title, 3);
    now_time = new QLabel;
    now_time->setTextFormat(Qt::PlainText);
    now_time->setStyleSheet(QStringLiteral("font-family: Consolas, monospace; font-weight: 600;"));
    t->addWidget(now_time);
    next_title = row_label(QString(), QStringLiteral("color: %1;").arg(pal.BLUE));
    t->addWidget(next_title, 2);
    state = row_label(QString(), QStringLiteral("color: %1;").arg(pal.MUTED));
    t->addWidget(state, 2);

    meter = new QProgressBar;
    meter->setRange(0, 100);
    meter->setTextVisible(false);
    meter->setFixedSize(50, 8);
    meter->setToolTip(QStringLiteral("Background music level"));
    t->addWidget(meter);
    QLabel* vol_cap = _cap(QStringLiteral("Music vol"));
    t->addWidget(vol_cap);
    vol = new QSlider(Qt::Horizontal);
    vol_cap->setBuddy(vol);
    vol->setAccessibleName(QStringLiteral("Music volume"));
    vol->setRange(config::bgm_option::Volume.lo, config::bgm_option::Volume.hi);
    vol->setFixedWidth(110);
    vol->setValue(stored_volume(opt_of(bgm, config::bgm_option::Volume.key)));
    window_guard().connect(vol, &QSlider::valueChanged, this, "_build_top", [this](int v) {
        if (bgm) bgm->set_volume(v);
    });
    window_guard().connect(vol, &QSlider::valueChanged, this, "save_options", [this](int) { save_options(); });
    t->addWidget(vol);
    topcol->addLayout(t);
}

}  // namespace velmora::ui::bgm_window

#include "moc_bgm_window.cpp"

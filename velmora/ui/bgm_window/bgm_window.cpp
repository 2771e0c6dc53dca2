/*
 * Builds the window's lanes, preview column and volume row, and colours them from the host's
 * theme. Slider moves go to the engine first, and the engine's options are then handed to the host
 * for saving. Losing activation records a time, which the front test reads later.
 */
#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/base/log.h"
#include "velmora/bgm/engine.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/settings/theme_preview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace velmora::ui::bgm_window {

namespace {
VELMORA_LOGGER(lcBgmWindow, "velmora.ui.bgm_window")
}  // namespace

// A missing save callback is replaced by one that does nothing, so the slider handler can call it
// unchecked.
BgmWindow::BgmWindow(bgm::BackgroundMusic* bgm_, QWidget* parent, OnSave on_save_, const json::Json& theme)
    : QDialog(parent), bgm(bgm_), on_save(on_save_ ? std::move(on_save_) : OnSave([](const json::Json&) {})) {
    // The Settings dialog's theme preview reaches every open music window through this hook.
    dialogs::set_bgm_preview_hook(preview_theme);
    setWindowTitle(QStringLiteral("Background Music"));
    setObjectName(QStringLiteral("root"));
    try {
        // A failure here costs only the arrow pictures: it is logged and the window is still
        // built.
        _arrows = _arrow_files();
    } catch (const std::exception& e) {
        log::warning(lcBgmWindow(), QStringLiteral("bgm: no arrow pictures for the number boxes: %1")
                                        .arg(QString::fromUtf8(e.what())));
    }
    // The style sheet call gets the arrow files but not the theme, so the palette is set before
    // it, here and in apply_theme.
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
    // The lanes were made without a parent. This column already sits in the window's layout, so
    // adding them makes the window their owner.
    topcol->addWidget(zoom);

    auto* volrow = new QHBoxLayout;
    volrow->addWidget(new QLabel(QStringLiteral("Music vol")));
    vol = new QSlider(Qt::Horizontal);
    // The range comes before the value: a slider starts out with a maximum of 99, which would cut
    // a stored 100 down.
    vol->setRange(0, 100);
    vol->setValue(bgm ? static_cast<int>(bgm->_num("bgm_volume")) : 60);
    connect(vol, &QSlider::valueChanged, this, [this](int v) {
        if (!bgm) return;
        bgm->set_volume(v);
        on_save(bgm->opt);
    });
    volrow->addWidget(vol, 1);
    topcol->addLayout(volrow);
    // Takes up the spare height, so the rows above stay at the top when the window grows.
    root->addStretch(1);
}

void BgmWindow::apply_theme(const json::Json& theme) {
    set_palette(theme);
    setStyleSheet(qss_with(_arrows));
    // Dropped before the repaint is requested, so that nothing cached under the old colours is
    // drawn again.
    zoom->_cache.reset();
    zoom->update();
}

void BgmWindow::set_embedded(bool on) { _embedded = on; }
bool BgmWindow::was_in_front() {
    if (isActiveWindow()) return true;
    // Left at 10.0 s and asked at 10.5 s gives true, at 11.0 s false; with no loss recorded yet
    // the answer is false.
    return _left_front_at && mpvplayer::monotonic_seconds() - *_left_front_at < 0.8;
}

bool BgmWindow::covered() { return false; }

void BgmWindow::changeEvent(QEvent* e) {
    // A click on the host window's BGM button takes the focus first: remember when this window
    // lost it, so that click still counts as made while the window was in front.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) _left_front_at = mpvplayer::monotonic_seconds();
    QDialog::changeEvent(e);
}
void BgmWindow::refresh(bool) {}

}  // namespace velmora::ui::bgm_window

#include "moc_bgm_window.cpp"

// The Background Music window as a tab of the host window or a window of its own, the two
// tests the host window's show-or-hide control asks of the own window, and its close.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/base/threads.h"
#include "velmora/platform/windows/window_cover.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPushButton>

namespace velmora::ui::bgm_window {

void BgmWindow::set_embedded(bool on) {
    _embedded = on;
    if (on) {
        setMinimumSize(360, 260);
        dock_btn->setText(QStringLiteral("⧉ Own window"));
        dock_btn->setToolTip(
            QStringLiteral("Move Background Music into its own window (handy on a second monitor). Click the "
                           "Background Music tab to bring it back."));
    } else {
        setMinimumSize(840, 440);
        dock_btn->setText(QStringLiteral("↩ Back into Host"));
        dock_btn->setToolTip(QStringLiteral("Put Background Music back in Host as a tab"));
    }
}

void BgmWindow::reject() {
    // Escape in the tab would hide the page and leave the tab blank.
    if (_embedded) return;
    QDialog::reject();
}

void BgmWindow::changeEvent(QEvent* e) {
    // A click on the host window's Background Music button takes the focus first: remember when
    // this window lost it, so that click still counts as made while the window was in front.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) _left_front = _clock();
    // The host's text size changed (or first applied).
    if (e->type() == QEvent::FontChange) _fit_spins();
    QDialog::changeEvent(e);
}

void BgmWindow::closeEvent(QCloseEvent* e) {
    // The window goes with the host's close before its 800 ms column timer could fire: the
    // host writes the music options right after, so the layout is stored now.
    threads::run_guarded([this] { save_pending_cols(); });
    QDialog::closeEvent(e);
}

bool BgmWindow::was_in_front() {
    if (isActiveWindow()) return true;
    return _clock() - _left_front.value_or(-99.0) < 0.8;
}

bool BgmWindow::covered() {
    // Asked of the own window only; a tab lies inside the host window and is never covered.
    return isWindow() && platform::window_mostly_covered(effectiveWinId());
}

}  // namespace velmora::ui::bgm_window

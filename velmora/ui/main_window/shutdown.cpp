// The orderly close: ask before cutting off a singer, keep the layout, settle the song, stop
// every timer, window, player and worker the host window owns, then back up when one is due.
//
// Every player is told to quit first, so they end side by side; the close then blocks the GUI
// thread only for bounded waits (a player gets 1.5 s to end, then is killed; the phone sync
// waits at most 4 s). The windows are hidden before that so the screens clear at once. The
// archive, the slow part, is written last on a worker while a small window shows the wait;
// the close returns once it is complete.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/library/manager.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/main_window/audience_screens.h"
#include "velmora/ui/main_window/bgm_preview.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/host_logic_close.h"
#include "velmora/ui/main_window/host_logic_show.h"
#include "velmora/ui/main_window/library_panel.h"
#include "velmora/ui/main_window/music_control.h"
#include "velmora/ui/main_window/phone_requests_host.h"
#include "velmora/ui/main_window/section_tabs.h"
#include "velmora/ui/main_window/show_backups.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QMessageBox>
#include <QSet>
#include <QTimer>

namespace velmora::ui {

namespace {

VELMORA_LOGGER(lcShutdown, "velmora.ui.main_window")

QString base64_text(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

}  // namespace

double MainWindow::_wall_now() const {
    return _wall_clock ? _wall_clock() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

bool MainWindow::quit_without_asking() {
    _quitting = true;
    return close();
}

bool MainWindow::_confirm_quit() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quit"), QStringLiteral("A song is playing. Quit anyway?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.raise();
    return box.exec() == QMessageBox::Yes;
}

// A step that may fail without harm to the rest: its error is logged under `label` and the
// close goes on with the next step.
void MainWindow::_close_step(const QString& label, const std::function<void()>& step) {
    try {
        if (_hooks.on_close_step) _hooks.on_close_step(label);
        step();
    } catch (...) {
        log::exception(lcShutdown(), label);
    }
}

void MainWindow::_close_steps() {
    _quitting = true;
    _close_step(QStringLiteral("back to karaoke tab on close"), [this] { _sections->_show_section(0); });
    _close_step(QStringLiteral("save on close"), [this] {
        settings.set("window_geometry", json::from_qstring(base64_text(saveGeometry())));
        settings.set("window_state", json::from_qstring(base64_text(saveState(0))));
        _library_panel->_save_library_header();
        settings.save();
    });

    if (show_mgr.playing_item()) {
        const double threshold = host_logic::setting_number(settings[std::string("sung_threshold_seconds")], 30.0);
        show_mgr.end_turn(QStringLiteral("stopped"), engine->time_pos, threshold);
    }

    _close_step(QStringLiteral("players asked to quit"), [this] { _players_begin_stop(); });
    const bool backup = host_logic::backup_due(settings["last_backup_at"], _wall_now());
    if (backup) {
        _close_step(QStringLiteral("hide before backup"), [this] {
            QList<QWidget*> windows{this, _sections->bgm_win()};
            for (OutputWindow* w : _screens->outputs()) windows << w;
            for (QWidget* w : windows)
                if (w && w->isVisible()) w->hide();
        });
    }

    ui_timer->stop();
    if (_sections->bgm_win()) {
        _close_step(QStringLiteral("background music window close"), [this] {
            BgmWindow* win = _sections->bgm_win();
            _sections->set_bgm_win(nullptr);
            win->close();
            win->deleteLater();
        });
    }
    if (_music->music()) _close_step(QStringLiteral("background music shutdown"), [this] { _music->shutdown(); });
    engine->shutdown();
    if (BgmPreview* pv = _sections->bgm_preview(); pv && pv->bgmv)
        _close_step(QStringLiteral("bgm preview stop"), [pv] { pv->bgmv->stop(); });
    for (OutputWindow* w : _screens->outputs()) {
        if (!w) continue;
        if (w->fx) w->fx->stop();
        if (w->bgmv) w->bgmv->stop();
        w->allow_close = true;
        w->close();
    }
    if (auto* live = _phone->client())
        _close_step(QStringLiteral("phone requests shutdown"), [live] { live->shutdown(); });
    library.stop();
    if (backup) {
        // Nothing of the window runs while the wait lets events in.
        for (const TimerRow& row : timer_table())
            if (row.timer) (this->*(row.timer))->stop();
        _backups->_backup_on_close();
    }
}

void MainWindow::_players_begin_stop() {
    QList<QObject*> owners{this, _sections->bgm_win()};
    for (OutputWindow* w : _screens->outputs()) owners << w;
    QSet<mpvplayer::MpvProcess*> told;
    for (QObject* owner : owners) {
        if (!owner) continue;
        for (mpvplayer::MpvProcess* p : owner->findChildren<mpvplayer::MpvProcess*>()) {
            if (told.contains(p)) continue;
            told.insert(p);
            p->begin_stop();
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (engine && engine->loaded && !_quitting && !_confirm_quit()) {
        e->ignore();
        return;
    }
    // A request to close while the close's steps run (its backup lets events in) waits for them.
    if (_closing) {
        e->ignore();
        return;
    }
    // A step that is not expected to fail ends the close where it failed; the error is reported
    // as any other the program did not catch, and the window still closes (its players end with
    // the process).
    _closing = true;
    threads::run_guarded([this] { _close_steps(); });
    // The program ends with a hard exit: every save handed to the settings writer is on disk
    // before it.
    settings.flush();
    _closing = false;
    e->accept();
}

}  // namespace velmora::ui

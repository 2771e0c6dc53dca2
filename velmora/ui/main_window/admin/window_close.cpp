// The orderly close: ask before cutting off a singer, keep the layout, settle the song, stop
// every timer, window, player and worker the host window owns, then back up when one is due (and
// let a backup under way end).
//
// Every player is told to quit first, so they end side by side; the close then blocks the GUI
// thread only for bounded waits (a player gets 1.5 s to end, then is killed; the phone sync
// waits at most 4 s). The windows are hidden before that so the screens clear at once. The
// archive, the slow part, is written last on a worker while a small window shows the wait; the
// event loop runs meanwhile, and the window closes for real when the archive is done.

#include "velmora/ui/main_window/admin/window_close.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/library/manager.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/main_window/frame/bgm_preview.h"
#include "velmora/ui/main_window/host_hooks.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/host_logic_close.h"
#include "velmora/ui/main_window/show/host_logic_show.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/admin/phone_requests_host.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/admin/show_backups.h"

#include <QCloseEvent>
#include <QEventLoopLocker>
#include <QMainWindow>
#include <QMessageBox>
#include <QSet>
#include <QTimer>

#include <utility>

namespace velmora::ui {

namespace {

VELMORA_LOGGER(lcShutdown, "velmora.ui.main_window")

QString base64_text(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

}  // namespace

WindowClose::WindowClose(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

WindowClose::~WindowClose() = default;

bool WindowClose::quit_without_asking() {
    _quitting = true;
    return _host.ctx.window.close();
}

bool WindowClose::_confirm_quit() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quit"), QStringLiteral("A song is playing. Quit anyway?"),
                    QMessageBox::Yes | QMessageBox::No, &_host.ctx.window);
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.raise();
    return box.exec() == QMessageBox::Yes;
}

// A step that may fail without harm to the rest: its error is logged under `label` and the
// close goes on with the next step.
void WindowClose::_close_step(const QString& label, const std::function<void()>& step) {
    try {
        if (_host.ctx.hooks.on_close_step) _host.ctx.hooks.on_close_step(label);
        step();
    } catch (...) {
        log::exception(lcShutdown(), label);
    }
}

void WindowClose::_close_steps() {
    _quitting = true;
    QMainWindow& window = _host.ctx.window;
    config::Settings& settings = _host.ctx.settings;
    playback::PlaybackEngine* const engine = &_host.ctx.engine;
    _close_step(QStringLiteral("back to karaoke tab on close"), [this] { _host.sections.show_section(0); });
    _close_step(QStringLiteral("save on close"), [&] {
        settings.set(config::setting::WindowGeometry, base64_text(window.saveGeometry()));
        settings.set(config::setting::WindowState, base64_text(window.saveState(0)));
        Q_EMIT saving_layout();
        settings.save();
    });

    if (_host.ctx.show.playing_item()) {
        const double threshold = settings.get(config::setting::SungThresholdSeconds);
        _host.ctx.show.end_turn(QStringLiteral("stopped"), engine->time_pos(), threshold);
    }

    _close_step(QStringLiteral("players asked to quit"), [this] { _players_begin_stop(); });
    const bool backup = host_logic::backup_due(settings.get(config::setting::LastBackupAt), _host.ctx.wall_now());
    const auto hide_all = [&] {
        _close_step(QStringLiteral("hide before backup"), [&] {
            QList<QWidget*> windows{&window, _host.sections.bgm_win()};
            for (OutputWindow* w : _host.ctx.outputs) windows << w;
            for (QWidget* w : windows)
                if (w && w->isVisible()) w->hide();
        });
    };
    if (backup) hide_all();

    _host.tick_timer->stop();
    if (_host.sections.bgm_win()) {
        _close_step(QStringLiteral("background music window close"), [this] { _host.sections.close_bgm_window(); });
    }
    if (_host.music.music()) _close_step(QStringLiteral("background music shutdown"), [this] { _host.music.shutdown(); });
    engine->shutdown();
    if (BgmPreview* pv = _host.sections.bgm_preview(); pv && pv->bgmv)
        _close_step(QStringLiteral("bgm preview stop"), [pv] { pv->bgmv->stop(); });
    for (OutputWindow* w : _host.ctx.outputs) {
        if (!w) continue;
        if (w->fx) w->fx->stop();
        if (w->bgmv) w->bgmv->stop();
        w->allow_close = true;
        w->close();
    }
    if (phone_requests::LiveRequests* live = _host.phone.client())
        _close_step(QStringLiteral("phone requests shutdown"), [live] { live->shutdown(); });
    _host.ctx.library.stop();
    // A backup written meanwhile (Back Up Now, New Night's) ends before the program does: a
    // hard exit would cut it short.
    if (_host.backups.backup_on_close(backup, [this] { _archive_written(); })) {
        if (!backup) hide_all();
        // Nothing of the window runs while the archive is written and events go on.
        Q_EMIT archiving_started();
        _archiving = true;
        _hold_run = std::make_unique<QEventLoopLocker>();
    }
}

void WindowClose::_players_begin_stop() {
    // The music control owns the music engine's players; the window's concerns are not its children.
    QList<QObject*> owners{&_host.ctx.window, &_host.music, _host.sections.bgm_win()};
    for (OutputWindow* w : _host.ctx.outputs) owners << w;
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

void WindowClose::close_event(QCloseEvent* e) {
    // The archive is written: this is the close it waited for.
    if (_archive_done) {
        _finish(e);
        return;
    }
    const playback::PlaybackEngine* engine = &_host.ctx.engine;
    if (engine && engine->loaded() && !_quitting && !_confirm_quit()) {
        e->ignore();
        return;
    }
    // A request to close while the close's steps run or its archive is written is the same
    // close: the window closes once they are done.
    if (_closing) {
        e->ignore();
        return;
    }
    // A step that is not expected to fail ends the close where it failed; the error is reported
    // through the window's guard, and the window still closes (its players end with the process).
    _closing = true;
    _host.ctx.guarded("_close_steps", [this] { _close_steps(); });
    if (_archiving) {
        e->ignore();
        return;
    }
    _finish(e);
}

void WindowClose::_archive_written() {
    _archiving = false;
    _archive_done = true;
    _host.ctx.window.close();
    // With the window closed, the run ends as after any last window's close.
    _hold_run.reset();
}

void WindowClose::_finish(QCloseEvent* e) {
    // The program ends with a hard exit: every save handed to the settings writer is on disk
    // before it.
    _host.ctx.settings.flush();
    _closing = false;
    _archive_done = false;
    e->accept();
    Q_EMIT closed();
}

}  // namespace velmora::ui

// The window's side of its sign-up sheet requests (SheetRequests, sheet_requests.h): making them
// and the entries other windows call, which hand on to them; the Requests Inbox's and the Song
// Maker's hand-overs to the queue (QueueControl), phone requests and the Song Maker launchers.

#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/queue_control.h"
#include "velmora/ui/main_window/sheet_requests.h"

#include "velmora/base/log.h"
#include "velmora/db/showdb.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/ui/phone_requests/live_settings.h"
#include "velmora/ui/requests_inbox/requests_dialog.h"
#include "velmora/ui/song_maker/song_maker.h"

#include <QAction>

namespace velmora::ui {

namespace {
VELMORA_LOGGER(lcRequests, "velmora.ui.main_window")
}  // namespace

void MainWindow::_make_sheet_requests() {
    _sheet_requests = new SheetRequests(
        SheetRequests::Host{
            .settings = settings,
            .sdb = sdb,
            .window = this,
            .button = _ui.btn_requests,
            .status = [this](const QString& text) { status(text); },
            .singer_names = [this] { return singer_names_tonight(); },
            .phone_on = [this] { return live && live->enabled(); },
            .make_inbox = [this] { return new requests_inbox::RequestsDialog(this); },
        },
        this);
}

void MainWindow::poll_requests() { _sheet_requests->poll_requests(); }

void MainWindow::update_requests_badge() { _sheet_requests->update_requests_badge(); }

void MainWindow::open_live_settings() { phone_requests::open_settings(this, settings, live, *this); }

void MainWindow::live_refresh_inbox() { _sheet_requests->refresh_inbox(); }

void MainWindow::refresh_songmaker_menu() {
    const bool on = song_maker::available(settings);
    for (QAction* a : _songmaker_actions)
        if (a) a->setVisible(on);
}

void MainWindow::open_studio_connect() { song_maker::open_connect(this); }

void MainWindow::_index_music() {
    try {
        song_maker::index_music_async(settings);
    } catch (...) {
        log::exception(lcRequests(), QStringLiteral("music index at startup"));
    }
}

void MainWindow::open_song_maker() { song_maker::open_make_dialog(this); }

void MainWindow::open_song_maker_jobs() { song_maker::open_jobs(this); }

bool MainWindow::setup_requests() { return _sheet_requests->setup_requests(); }

// The inbox's and the Song Maker's hand-overs to the queue (queue_control.h).
std::optional<int> MainWindow::queue_songs(qint64 sid, const SongList& songs, bool ask) {
    return _queue->queue_songs(sid, songs, ask);
}

void MainWindow::apply_key_to_last(qint64 sid, int semitones) { _queue->apply_key_to_last(sid, semitones); }

}  // namespace velmora::ui

// The window's side of its requests: making the phone requests (PhoneRequestsHost,
// phone_requests_host.h), the Song Maker link (SongMakerLink, song_maker_link.h) and the sign-up
// sheet's requests (SheetRequests, sheet_requests.h) over what they may use of it, the entries other
// windows call, which hand on to them, and the Requests Inbox's and the Song Maker's hand-overs
// to the rotation (RotationControl), the library panel (LibraryPanel) and the queue
// (QueueControl).

#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/phone_requests_host.h"
#include "velmora/ui/main_window/admin/sheet_requests.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/rotation_control.h"

#include "velmora/ui/requests_inbox/requests_dialog.h"

namespace velmora::ui {

void MainWindow::_make_sheet_requests() {
    _phone = std::make_unique<PhoneRequestsHost>(PhoneRequestsHost::Host{
        .ctx = _ctx,
        .status_target = *this,
    });
    _maker = std::make_unique<SongMakerLink>(SongMakerLink::Host{
        .ctx = _ctx,
        .queue_songs = [this](qint64 sid, const SongList& songs, bool ask) { return queue_songs(sid, songs, ask); },
        .singer_names = [this] { return singer_names_tonight(); },
    });
    _sheet_requests = std::make_unique<SheetRequests>(
        SheetRequests::Host{
            .ctx = _ctx,
            .ui = _ui.requests,
            .phone = *_phone,
            .singer_names = [this] { return singer_names_tonight(); },
            .make_inbox =
                [this] {
                    auto* inbox = new requests_inbox::RequestsDialog(this);
                    inbox->make_dialog = [this](QWidget* parent, const QString& artist, const QString& title,
                                                const QString& singer) {
                        _maker->make_song(parent, artist, title, singer);
                    };
                    return inbox;
                },
        },
        nullptr);
}

void MainWindow::poll_requests() { _sheet_requests->poll_requests(); }

void MainWindow::update_requests_badge() { _sheet_requests->update_requests_badge(); }

bool MainWindow::setup_requests() { return _sheet_requests->setup_requests(); }

requests_inbox::RequestLinks MainWindow::request_links() const { return _sheet_requests->request_links(); }

// The inbox's hand-overs to the rotation and the library panel.
void MainWindow::select_singer(qint64 sid, std::optional<int> note_key) { _rotation->select_singer(sid, note_key); }

void MainWindow::search_library(const QString& text) { _library_panel->search_from_inbox(text); }

// The inbox's and the Song Maker's hand-overs to the queue (queue_control.h).
std::optional<int> MainWindow::queue_songs(qint64 sid, const SongList& songs, bool ask) {
    return _queue->queue_songs(sid, songs, ask);
}

void MainWindow::apply_key_to_last(qint64 sid, int semitones) { _queue->apply_key_to_last(sid, semitones); }

}  // namespace velmora::ui

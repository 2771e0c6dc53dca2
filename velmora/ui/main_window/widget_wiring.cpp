// Connecting the blocks' and panels' buttons and lists to the concerns that answer them, once
// those are made (the first step of the wiring).

#include "velmora/ui/main_window/main_window.h"

#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/rotation_control.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/admin/sheet_requests.h"
#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/ui/main_window/show/transport.h"
#include "velmora/ui/main_window/admin/window_launchers.h"
#include "velmora/ui/widgets/stepper.h"
#include "velmora/ui/widgets/waveform.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace velmora::ui {

// Ties the signals of widgets already built to the objects that act on them, so both the widgets
// and the objects behind _transport, _song_controls, _rotation, _queue and _launchers must exist
// before it runs. The lambdas capture the objects these local references name, not the references
// themselves, so they stay usable after the method returns for as long as those objects live.
// Buttons that differ only in an amount are listed in two small tables and connected in loops.
// Calling the method twice would connect the lot twice.
void MainWindow::_wire_widgets() {
    Transport& transport = *_transport;
    SongControls& song = *_song_controls;
    RotationControl& rotation = *_rotation;
    QueueControl& queue = *_queue;
    WindowLaunchers& launchers = *_launchers;
    // Every button and list answers through the window's guard, under the answer's name.
    const HostContext& ctx = _ctx;

    // The transport bar and the song-controls row.
    ctx.connect(_ui.transport.btn_restart, &QPushButton::clicked, &transport, "on_restart",
                [&transport] { transport.on_restart(); });
    ctx.connect(_ui.song.btn_play, &QPushButton::clicked, &transport, "on_play_pause",
                [&transport] { transport.on_play_pause(); });
    ctx.connect(_ui.transport.btn_stop, &QPushButton::clicked, &transport, "on_stop", [&transport] { transport.on_stop(); });
    // toggled carries the new state and also fires when code changes the check mark, so on_mute
    // hears about both; clicked would come from the user's presses only.
    ctx.connect(_ui.song.btn_mute, &QPushButton::toggled, &song, "on_mute", [&song](bool on) { song.on_mute(on); });
    ctx.connect(_ui.song.btn_eq, &QPushButton::clicked, &song, "open_eq", [&song] { song.open_eq(); });
    // button() may be null, and then there is nothing to connect. The name bgm exists only inside
    // this if.
    if (QPushButton* bgm = _music->button())
        ctx.connect(bgm, &QPushButton::clicked, _sections.get(), "open_bgm", [s = _sections.get()] { s->open_bgm(); });
    ctx.connect(_ui.song.vol, &StepVolume::valueChanged, &song, "on_volume", [&song](int v) { song.on_volume(v); });
    // One row per step button: the label given to the connection, the method to call and the
    // signed amount to pass. Three presses of btn_sync_down call adjust_sync(-25) three times, 75
    // in all, while the key and tempo buttons move by 1 a press.
    const struct {
        QPushButton* button;
        const char* name;
        void (SongControls::*adjust)(int);
        int step;
    } steps[] = {
        {_ui.song.btn_key_down, "adjust_live_key", &SongControls::adjust_live_key, -1},
        {_ui.song.btn_key_up, "adjust_live_key", &SongControls::adjust_live_key, 1},
        {_ui.song.btn_tempo_down, "adjust_live_tempo", &SongControls::adjust_live_tempo, -1},
        {_ui.song.btn_tempo_up, "adjust_live_tempo", &SongControls::adjust_live_tempo, 1},
        {_ui.song.btn_sync_down, "adjust_sync", &SongControls::adjust_sync, -25},
        {_ui.song.btn_sync_up, "adjust_sync", &SongControls::adjust_sync, 25},
    };
    // Each lambda keeps its own copy of the row, because the table and the loop variable are gone
    // by the time a button is pressed. Capturing s by reference would leave it dangling.
    for (const auto& s : steps)
        ctx.connect(s.button, &QPushButton::clicked, &song, s.name, [&song, s] { (song.*s.adjust)(s.step); });
    ctx.connect(_ui.screens.btn_display, &QPushButton::toggled, _screens.get(), "on_display_toggled",
                [s = _screens.get()](bool on) { s->on_display_toggled(on); });
    ctx.connect(_ui.requests.btn_requests, &QPushButton::clicked, _sheet_requests.get(), "open_requests",
                [r = _sheet_requests.get()] { r->open_requests(); });
    ctx.connect(_ui.transport.btn_next, &QPushButton::clicked, &transport, "on_next_singer",
                [&transport] { transport.on_next_singer(); });
    ctx.connect(_ui.strip.wave, &WaveformWidget::seek_requested, &song, "on_wave_seek",
                [&song](double t) { song.on_wave_seek(t); });

    // The library panel's button for a song it doesn't have.
    ctx.connect(_ui.library.btn_wanted, &QPushButton::clicked, this, "log_wanted", [&launchers] { launchers.log_wanted(); });

    // The rotation panel.
    ctx.connect(_ui.rotation.rotation_list, &QListWidget::currentItemChanged, this, "on_rotation_select",
                [&rotation](QListWidgetItem* cur, QListWidgetItem* prev) { rotation.on_rotation_select(cur, prev); });
    // For a list widget the point is in viewport coordinates, which is also what itemAt() expects.
    ctx.connect(_ui.rotation.rotation_list, &QListWidget::customContextMenuRequested, this, "on_rotation_menu",
                [&rotation](const QPoint& p) { rotation.on_rotation_menu(p); });
    ctx.connect(_ui.rotation.rotation_list, &RotationList::songs_dropped, this, "on_songs_dropped_on_singer",
                [&queue](qint64 sid, const SongList& songs) { queue.on_songs_dropped_on_singer(sid, songs); });
    // Files from outside arrive as bare paths, not as song records, so they take a different route
    // from songs_dropped. The FileDrop value tells the queue which list they landed on, and sid
    // travels along as the singer.
    ctx.connect(_ui.rotation.rotation_list, &RotationList::files_dropped, this, "read_dropped_files",
                [&queue](qint64 sid, const QStringList& paths) {
                    queue.read_dropped_files(paths, QueueControl::FileDrop::Rotation, sid);
                });
    ctx.connect(_ui.rotation.rotation_list, &RotationList::order_changed, this, "on_rotation_reordered",
                [&rotation] { rotation.on_rotation_reordered(); });
    // The singer's id is read from the item's UserRole data, so each row has to carry it there; an
    // item without one would give 0.
    ctx.connect(_ui.rotation.rotation_list, &QListWidget::itemDoubleClicked, this, "open_history",
                [&launchers](QListWidgetItem* item) { launchers.open_history(item->data(Qt::UserRole).toLongLong()); });
    // Enter in the field and the Add button lead to the same call, and neither passes the typed
    // name along.
    ctx.connect(_ui.rotation.add_singer_edit, &QLineEdit::returnPressed, this, "on_add_singer",
                [&rotation] { rotation.on_add_singer(); });
    ctx.connect(_ui.rotation.btn_add_singer, &QPushButton::clicked, this, "on_add_singer",
                [&rotation] { rotation.on_add_singer(); });
    ctx.connect(_ui.rotation.btn_saved_singers, &QPushButton::clicked, this, "open_singers_dialog",
                [&launchers] { launchers.open_singers_dialog(); });

    // The queue panel: its history and the selected queued song's key and tempo.
    ctx.connect(_ui.queue.btn_history, &QPushButton::clicked, this, "open_history_selected",
                [&launchers] { launchers.open_history_selected(); });
    // Each button changes one of the two values and passes 0 for the other: key down ends in
    // adjust_item(-1, 0), tempo up in adjust_item(0, 1).
    const struct {
        QPushButton* button;
        int key, tempo;
    } items[] = {
        {_ui.queue.btn_item_key_down, -1, 0}, {_ui.queue.btn_item_key_up, 1, 0},
        {_ui.queue.btn_item_tempo_down, 0, -1}, {_ui.queue.btn_item_tempo_up, 0, 1},
    };
    // The row is copied into the lambda here too, since the table is local to this method.
    for (const auto& i : items)
        ctx.connect(i.button, &QPushButton::clicked, &queue, "adjust_item",
                    [&queue, i] { queue.adjust_item(i.key, i.tempo); });
}

}  // namespace velmora::ui

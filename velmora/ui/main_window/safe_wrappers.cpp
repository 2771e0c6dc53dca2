// The host window's entry points: handlers of buttons, lists, drops, pads and menus, the start
// of the players, the whole-window refresh, the start of a turn and the end of a song. Each runs
// its body through `safe`, so a failure is logged and reported and the show goes on; every
// caller, a signal or another method, comes through here.

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

// Pairs each entry point with a `_body` method of the same name that holds the work, and runs that
// body through `safe` under the entry point's name. Arguments pass through unchanged, captured by
// reference, so a body has to finish before its wrapper returns. Code that calls a `_body` method
// directly steps around the guard. The name given to `safe` is a plain string, so renaming a
// method means changing it by hand too.
void MainWindow::_free_host_screen(const QString& why) {
    safe("_free_host_screen", [&] { _free_host_screen_body(why); });
}
void MainWindow::_section_changed(int i) { safe("_section_changed", [&] { _section_changed_body(i); }); }
void MainWindow::_start_players() { safe("_start_players", [&] { _start_players_body(); }); }
void MainWindow::reset_output_windows() { safe("reset_output_windows", [&] { reset_output_windows_body(); }); }
void MainWindow::fullscreen_output_here() {
    safe("fullscreen_output_here", [&] { fullscreen_output_here_body(); });
}
// The guard covers the pass as a whole: a step that throws ends it, and the steps after it in the
// body do not run. A handler that refreshes as its last act does so inside its own guard, with
// this one nested in it.
void MainWindow::refresh_all() { safe("refresh_all", [&] { refresh_all_body(); }); }
void MainWindow::open_feedback(const QString& topic) { safe("open_feedback", [&] { open_feedback_body(topic); }); }
void MainWindow::open_bgm() { safe("open_bgm", [&] { open_bgm_body(); }); }
void MainWindow::_on_song_ended(const QString& reason, double played) {
    safe("_on_song_ended", [&] { _on_song_ended_body(reason, played); });
}
void MainWindow::on_play_pause() { safe("on_play_pause", [&] { on_play_pause_body(); }); }
void MainWindow::on_stop() { safe("on_stop", [&] { on_stop_body(); }); }
void MainWindow::on_stop_all() { safe("on_stop_all", [&] { on_stop_all_body(); }); }
void MainWindow::on_restart() { safe("on_restart", [&] { on_restart_body(); }); }
void MainWindow::on_mute(bool on) { safe("on_mute", [&] { on_mute_body(on); }); }
void MainWindow::on_next_singer() { safe("on_next_singer", [&] { on_next_singer_body(); }); }
void MainWindow::on_display_toggled(bool on) { safe("on_display_toggled", [&] { on_display_toggled_body(on); }); }
void MainWindow::start_item(qint64 qid) { safe("start_item", [&] { start_item_body(qid); }); }
void MainWindow::refresh_library(bool keep_view, bool fuzzy_ok) {
    safe("refresh_library", [&] { refresh_library_body(keep_view, fuzzy_ok); });
}
// A QModelIndex is good only until the model changes, so the body has to use it during this call
// and not keep it.
void MainWindow::on_library_double(const QModelIndex& index) {
    safe("on_library_double", [&] { on_library_double_body(index); });
}
// The one wrapper here with a result: the lambda returns the body's optional count, and `safe`
// hands it on to the caller.
std::optional<int> MainWindow::queue_songs(qint64 sid, const SongList& songs, bool ask) {
    return safe("queue_songs", [&] { return queue_songs_body(sid, songs, ask); });
}
void MainWindow::on_add_singer() { safe("on_add_singer", [&] { on_add_singer_body(); }); }
void MainWindow::on_rotation_reordered() { safe("on_rotation_reordered", [&] { on_rotation_reordered_body(); }); }
// The song list is not copied on the way to the body; it belongs to the caller and is only
// borrowed for the length of the call.
void MainWindow::on_songs_dropped_on_singer(qint64 sid, const SongList& songs) {
    safe("on_songs_dropped_on_singer", [&] { on_songs_dropped_on_singer_body(sid, songs); });
}
void MainWindow::on_play_singer_now() { safe("on_play_singer_now", [&] { on_play_singer_now_body(); }); }
void MainWindow::adjust_item(int key, int tempo) { safe("adjust_item", [&] { adjust_item_body(key, tempo); }); }
void MainWindow::on_songs_dropped_on_queue(const SongList& songs) {
    safe("on_songs_dropped_on_queue", [&] { on_songs_dropped_on_queue_body(songs); });
}
void MainWindow::on_queue_reordered() { safe("on_queue_reordered", [&] { on_queue_reordered_body(); }); }
void MainWindow::open_settings(const QString& tab) { safe("open_settings", [&] { open_settings_body(tab); }); }
void MainWindow::play_pad(int n) { safe("play_pad", [&] { play_pad_body(n); }); }
void MainWindow::play_meme(int n) { safe("play_meme", [&] { play_meme_body(n); }); }

}  // namespace velmora::ui

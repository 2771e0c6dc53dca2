// The transport from the host window: Next Singer, Play/Pause, Stop, Stop All and Start Over.
// The turns they start and stop are the TurnRunner's (turn_runner.h).

#include "velmora/ui/main_window/main_window.h"

#include "velmora/bgm/engine.h"
#include "velmora/config/settings.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/main_window/audience_screens.h"
#include "velmora/ui/main_window/host_logic_show.h"
#include "velmora/ui/main_window/live_controls.h"
#include "velmora/ui/main_window/music_control.h"
#include "velmora/ui/main_window/turn_runner.h"
#include "velmora/ui/main_window/wait_estimates.h"

#include <QPushButton>

namespace velmora::ui {

// Turns the host's transport actions into calls on the turn runner, the song engine and the
// background music. Whether a song is loaded decides what Play/Pause and Stop do: the first
// toggles the pause or else starts the next turn, the second fades the song out or else stops
// audible music.
double MainWindow::_mono_now() const { return _waits->mono_now(); }

// ---- the transport ---------------------------------------------------------------------------

void MainWindow::on_next_singer() { _turns->start_next(); }

void MainWindow::_on_engine_state() {
    _live->_update_live_labels();
    _screens->update_outputs();
}

void MainWindow::on_play_pause() {
    if (engine->loaded)
        engine->toggle_pause();
    else
        _turns->start_next();
}

void MainWindow::on_stop() try {
    _turns->cancel_countdown();
    const double secs = host_logic::stop_fade(settings["stop_fade_seconds"]);
    bgm::BackgroundMusic* music = _music->music();
    // Music counts as audible by its present level or by where it is heading: level 0.2 with
    // target 40 is stopped, level 0.2 with target 0 is left alone.
    if (!engine->loaded && music != nullptr && (music->level > 0.5 || music->audible_target() > 0)) {
        music->stop();
        status(QStringLiteral(
            "Background music stopped. It comes back after the next singer, or press Play on the BGM box."));
        return;
    }
    if (engine->loaded) {
        // Set before `fade_stop`, so that this fade starts with the current setting.
        engine->fade_picture = settings.get_bool("stop_fade_picture");
        engine->fade_stop(secs);
    }
} catch (...) {
    _report_failure("on_stop", std::current_exception());
}

void MainWindow::on_stop_all() {
    // With a song loaded, `on_stop` takes its fade branch and leaves the music to the next line.
    if (engine->loaded) on_stop();
    if (_music->music() != nullptr) _music->music()->stop();
    status(QStringLiteral("Stopped everything (Ctrl+Shift+S)"));
}

void MainWindow::on_restart() { engine->restart(); }

}  // namespace velmora::ui

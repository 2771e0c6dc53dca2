#pragma once
// What a window of the program may use of the host: the settings, the show database and the
// show manager, the library, the status line and the colour theme. The host window hands a
// fresh one to each window it makes (MainWindow::services); a test makes one of real parts and
// no host window. Windows that must act on the host window go through a narrow interface of
// their own (requests_inbox/requests_host.h, onboarding/tour_targets.h and onboarding_host.h,
// song_maker/maker_windows.h).
//
// GUI thread only, like everything it points to; the objects it names outlive the windows made
// with it.

#include "velmora/base/json.h"

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::library { class LibraryManager; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

struct HostServices {
    config::Settings& settings;
    db::ShowDB& sdb;
    show::ShowManager& show;
    // None where the window is made without a library (tests).
    library::LibraryManager* library = nullptr;
    // Shows a line in the host's status bar.
    std::function<void(const QString&)> status;
    // The colours in force now, as config::theme gives them (they change with the settings).
    std::function<json::Json()> theme;
    // Redraws the host's lists after a window changed the show behind them.
    std::function<void()> refresh;
    // Whether a karaoke song or a music track is loaded right now.
    std::function<bool()> playing;
    // The window the new one opens over; none for a window of its own.
    QWidget* window = nullptr;
    // Writes a backup of the show into the backup folder before a window's change, on the host's
    // backup worker, one backup at a time, and notes it as the last one; `done` runs on the GUI
    // thread with the error that stopped it (null once written), never before this returns.
    // False while another backup is being written (the status line says so): nothing is started
    // and `done` never runs.
    std::function<bool(const QString& reason, std::function<void(std::exception_ptr)> done)> backup;

    void say(const QString& text) const {
        if (status) status(text);
    }
    void redraw() const {
        if (refresh) refresh();
    }
    bool is_playing() const { return playing && playing(); }
    json::Json colours() const { return theme ? theme() : json::Json::object(); }
};

}  // namespace velmora::ui

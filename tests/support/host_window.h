#pragma once
// The host window as start-up makes it, for tests: real settings and show database files in a
// fresh folder of the test's profile, a real ShowManager and LibraryManager (workers not
// started), then the MainWindow over them.

#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/main_window.h"

#include <QString>

#include <memory>

namespace velmora::test {

class HostWindow {
public:
    // `settings_json` is written as the settings file before anything reads it (empty: none).
    // With `start_players` the window starts its players and audience screens from the event
    // loop, as the program does; without, they stay down unless the test starts them.
    // With `folder` (an earlier window's folder()) the settings and show database found there
    // are opened again, as at the next start of the program.
    explicit HostWindow(const QByteArray& settings_json = QByteArray(), const QString& mpv_path = QString(),
                        const QString& ffmpeg = QString(), bool start_players = false,
                        const QString& folder = QString());
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    ui::MainWindow& window() { return *_window; }
    ui::MainWindow* operator->() { return _window.get(); }
    config::Settings& settings() { return *_settings; }
    db::ShowDB& db() { return *_db; }
    show::ShowManager& show() { return *_show; }
    library::LibraryManager& library() { return *_library; }
    const QString& folder() const { return _folder; }

private:
    QString _folder;
    std::unique_ptr<config::Settings> _settings;
    std::unique_ptr<db::ShowDB> _db;
    std::unique_ptr<show::ShowManager> _show;
    std::unique_ptr<library::LibraryManager> _library;
    std::unique_ptr<ui::MainWindow> _window;
};

// Lets `w` take a size past the test screen's edges and keep it. The window pulls itself back
// inside its screen once, 800 ms after a fresh layout is made (when it is made), and then at each
// periodic on-screen check; on a loaded machine either can come after a resize and shrink the
// window under the test. This waits for the first to be over and stops the second. True when the
// waits ended in time.
bool hold_off_screen_pull_back(ui::MainWindow& w);

}  // namespace velmora::test

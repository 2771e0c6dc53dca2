#include "tests/support/probes.h"
#include "tests/support/host_window.h"

#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/db/connection.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/audience/output_window.h"

#include <QTimer>
#include <QUuid>

namespace velmora::test {

HostWindow::HostWindow(const QByteArray& settings_json, const QString& mpv_path, const QString& ffmpeg,
                       bool start_players, const QString& folder) {
    _folder = folder.isEmpty()
                  ? make_temp_dir(QStringLiteral("host-") + QUuid::createUuid().toString(QUuid::Id128).left(8))
                  : folder;
    const QString settings_path = _folder + QStringLiteral("/settings.json");
    const QString db_path = _folder + QStringLiteral("/velmorahost.db");
    if (!settings_json.isEmpty()) write_file(settings_path, settings_json);
    _settings = std::make_unique<config::Settings>(settings_path);
    // Window tests log errors on purpose: no crash report threads unless a test asks for them
    // (a report still sending when the test program ends would outlive what it uses).
    if (!settings_json.contains("\"crash_reports\"")) _settings->set("crash_reports", false);
    db::init_db(db_path);
    _db = std::make_unique<db::ShowDB>(db_path);
    _show = std::make_unique<show::ShowManager>(*_db);
    _library = std::make_unique<library::LibraryManager>(*_settings, db_path);
    ui::AudienceScreens::start_players_on_open = start_players;
    _window = std::make_unique<ui::MainWindow>(*_settings, *_db, *_show, *_library, mpv_path, ffmpeg);
    ui::AudienceScreens::start_players_on_open = true;
}

HostWindow::~HostWindow() {
    // The players stop before the audience windows they draw into close; the windows go
    // before the host window, whose engine renders their CD+G pages.
    if (_window) {
        test::probe(*_window).playback()->shutdown();
        ui::AudienceScreens& screens = test::probe(*_window).audience_screens();
        for (int i = 0; i < int(screens.outputs().size()); ++i) {
            ui::OutputWindow* w = screens.outputs()[i];
            if (w == nullptr) continue;
            w->fx->stop();
            if (w->bgmv) w->bgmv->stop();
            w->allow_close = true;
            delete w;
            velmora::test::probe(screens).set_output(i, nullptr);
        }
    }
    // The window goes first: it holds references to everything else.
    _window.reset();
    _library.reset();
    _show.reset();
    _db.reset();
    _settings.reset();
}

bool hold_off_screen_pull_back(ui::MainWindow& w) {
    // The one-off pull-back is a one-shot started with the window that does its work in a
    // zero-delay timer of its own.
    if (!wait_for_timers(800) || !wait_for_zero_timers()) return false;
    QTimer* onscreen = test::probe(w).timer_for(ui::WindowTimer::KeepOnScreen);
    if (!onscreen) return false;
    onscreen->stop();
    return true;
}

}  // namespace velmora::test

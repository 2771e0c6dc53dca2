#pragma once
// The host window. For now it holds the show's core objects, the status line, the freeze
// recorder and the application style sheet; the panels arrive with their own modules.

#include "velmora/ui/application.h"

#include <QMainWindow>
#include <QString>

#include <memory>

namespace velmora {
namespace app { class FreezeWatch; }
namespace show { class ShowManager; }
namespace config { class Settings; }
namespace db { class ShowDB; }
namespace library { class LibraryManager; }
namespace net::crash_report { class CrashReporter; }
}  // namespace velmora

namespace velmora::ui {

class MainWindow : public QMainWindow, public StatusTarget {
    Q_OBJECT
public:
    MainWindow(config::Settings& settings, db::ShowDB& db, show::ShowManager& show, library::LibraryManager& library,
               const QString& mpv_path, const QString& ffmpeg_path, QWidget* parent = nullptr);

    // Writes "status: <text>" to the log and shows the text in the status bar for 10 s.
    void status(const QString& text) override;
    // Opens the Settings dialog on its first page.
    void open_settings();

    config::Settings& settings() { return _settings; }
    const QString& mpv_path() const { return _mpv; }
    const QString& ffmpeg_path() const { return _ffmpeg; }

    // The crash reporter started with the window (null when it could not start).
    std::shared_ptr<net::crash_report::CrashReporter> crash_reporter;

private:
    config::Settings& _settings;
    db::ShowDB& _db;
    show::ShowManager& _show;
    library::LibraryManager& _library;
    QString _mpv;
    QString _ffmpeg;
    app::FreezeWatch* _freeze = nullptr;
};

}  // namespace velmora::ui

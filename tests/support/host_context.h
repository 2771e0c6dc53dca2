#pragma once
// A HostContext for a concern of the host window tested without the window: over the parts the
// test gives, with those it does not give (settings, show database, show manager, library, an
// idle karaoke engine) made fresh in a temporary folder, a plain main window as the window, no
// theme, no helper programs, no audience windows and empty hooks. `said` collects
// the status lines, `failures` the names of the guarded bodies that threw (with their error
// texts in `failure_texts`).

#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_hooks.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmora::test {

class ContextParts {
    std::unique_ptr<QMainWindow> _own_window;

public:
    struct Given {
        config::Settings* settings = nullptr;
        db::ShowDB* sdb = nullptr;
        show::ShowManager* show = nullptr;
        library::LibraryManager* library = nullptr;
        playback::PlaybackEngine* engine = nullptr;
        // The window the context names (a plain one of its own when not given).
        QMainWindow* window = nullptr;
    };
    ContextParts();
    explicit ContextParts(Given given);
    ~ContextParts();

    ui::HostContext& ctx() { return *_ctx; }

    QMainWindow& window;
    ui::HostHooks hooks;
    // What the context reads: the colours, the helper programs' paths, the audience windows and
    // what the other windows get; a test may change them before it starts its concern.
    json::Json theme = json::Json::object();
    QString mpv_path;
    QString ffmpeg;
    ui::ScreenSlots outputs{};
    std::function<ui::HostServices()> services;
    QStringList said;
    QStringList failures;
    // The error text of each of those failures, in the same order.
    QStringList failure_texts;
    // Called after each status line and each failure (a test's wait may end there).
    std::function<void()> after_report;

private:
    QString _dir;
    std::unique_ptr<config::Settings> _settings;
    std::unique_ptr<db::ShowDB> _sdb;
    std::unique_ptr<show::ShowManager> _show;
    std::unique_ptr<library::LibraryManager> _library;
    std::unique_ptr<playback::PlaybackEngine> _engine;
    std::unique_ptr<ui::HostContext> _ctx;
};

}  // namespace velmora::test

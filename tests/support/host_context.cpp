/*
 * Fills each part the test left null with a fresh one, then builds the context over the whole set
 * and turns its reports into lists a test can read. The parts are made in the order they need each
 * other: settings and show database, then the show manager and library over them, then the engine
 * and the context. Failures and status lines both end in the after_report call.
 */
#include "tests/support/host_context.h"

#include "tests/support/profile.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/host_services.h"
#include "velmora/show/manager.h"

namespace velmora::test {

// `given` is a copy whose null pointers are filled in below, so each can be dereferenced when the
// context is built. _own_window is declared before `window`, so it exists when the reference binds
// to it.
ContextParts::ContextParts(Given given)
    : _own_window(given.window ? nullptr : std::make_unique<QMainWindow>()),
      window(given.window ? *given.window : *_own_window),
      _dir(make_temp_dir(QStringLiteral("host-context"))) {
    const QString db_file = _dir + QStringLiteral("/velmorahost.db");
    // Done before ShowDB and LibraryManager get the path of this file.
    db::init_db(db_file);
    if (!given.settings) {
        _settings = std::make_unique<config::Settings>(_dir + QStringLiteral("/settings.json"));
        given.settings = _settings.get();
    }
    if (!given.sdb) {
        _sdb = std::make_unique<db::ShowDB>(db_file);
        given.sdb = _sdb.get();
    }
    if (!given.show) {
        _show = std::make_unique<show::ShowManager>(*given.sdb);
        given.show = _show.get();
    }
    if (!given.library) {
        _library = std::make_unique<library::LibraryManager>(*given.settings, db_file);
        given.library = _library.get();
    }
    if (!given.engine) {
        _engine = std::make_unique<playback::PlaybackEngine>(QStringLiteral("mpv"), QStringLiteral("no"));
        given.engine = _engine.get();
    }
    // `services` is looked up at each call, so a test may set it after construction; calling it
    // while empty throws std::bad_function_call.
    _ctx = std::make_unique<ui::HostContext>(ui::HostParts{.settings = *given.settings,
                                                           .sdb = *given.sdb,
                                                           .show = *given.show,
                                                           .library = *given.library,
                                                           .engine = *given.engine,
                                                           .theme = theme,
                                                           .mpv_path = mpv_path,
                                                           .ffmpeg = ffmpeg,
                                                           .outputs = outputs,
                                                           .window = window,
                                                           .hooks = hooks},
                                             [this] { return services(); },
                                             [this](const char* name, std::exception_ptr e) {
                                                 failures << QString::fromUtf8(name);
                                                 try {
                                                     std::rethrow_exception(e);
                                                 } catch (const std::exception& err) {
                                                     failure_texts << QString::fromUtf8(err.what());
                                                 } catch (...) {
                                                     // An empty text for what is not a std::exception
                                                     // keeps failure_texts in step with failures.
                                                     failure_texts << QString();
                                                 }
                                                 // Called last, when both lists already hold this
                                                 // failure.
                                                 if (after_report) after_report();
                                             });
    QObject::connect(_ctx.get(), &ui::HostContext::status, _ctx.get(), [this](const QString& text) {
        said << text;
        if (after_report) after_report();
    });
}

ContextParts::ContextParts() : ContextParts(Given{}) {}

// Members go in reverse order of declaration: the context first, then the engine, library, show
// manager, show database and settings made for it.
ContextParts::~ContextParts() = default;

}  // namespace velmora::test

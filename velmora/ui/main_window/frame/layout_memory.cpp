// Bringing back the window layout the host left: the window's size and place, its docks, the
// library table's columns and the lock, with older saved layouts carried forward.

#include "velmora/ui/main_window/frame/window_layout.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/library/rows.h"
#include "velmora/ui/main_window/frame/host_logic_layout.h"
#include "velmora/ui/main_window/host_hooks.h"
#include "velmora/ui/main_window/show/library_model.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QTimer>

namespace velmora::ui {

VELMORA_LOGGER(lcLayout, "velmora.ui.main_window")

namespace {

// A stored Base64 text as bytes.
QByteArray stored_bytes(const QString& text) { return QByteArray::fromBase64(text.toLatin1()); }

}  // namespace

void WindowLayout::restore_geometry() {
    config::Settings& settings = _host.ctx.settings;
    try {
        using namespace config;
        const QByteArray geometry = stored_bytes(settings.get(setting::WindowGeometry));
        if (!geometry.isEmpty()) _host.ctx.window.restoreGeometry(geometry);

        QByteArray header = stored_bytes(settings.get(setting::LibraryHeader));
        // The markers: an old layout generation drops what it covers and is raised at once, so a
        // failure further on leaves the raised markers behind.
        const int layout_version = settings.get(setting::LayoutVersion);
        if (layout_version < 2) settings.set(setting::LayoutVersion, 2);
        const int columns_version = settings.get(setting::ColumnsVersion);
        const host_logic::RestorePlan plan = host_logic::restore_plan(layout_version, columns_version);
        if (columns_version < host_logic::COLUMNS_VERSION) settings.set(setting::ColumnsVersion, plan.columns_version);
        if (!plan.keep_header) header.clear();
        if (!header.isEmpty()) {
            _host.ui.library.lib_view->horizontalHeader()->restoreState(header);
            // Category stays hidden whatever the saved state said.
            _host.ui.library.lib_view->setColumnHidden(LibraryModel::HIDDEN_SECTION, true);
            // Once the sheet's text size has reached the header.
            _host.ctx.later(0, this, "columns_widen_wanted", [this] { Q_EMIT columns_widen_wanted(); });
        } else {
            _host.ctx.later(0, this, "columns_fit_wanted", [this] {
                if (_host.ctx.hooks.on_startup_task) _host.ctx.hooks.on_startup_task(QStringLiteral("_fit_columns_to_width"));
                Q_EMIT columns_fit_wanted();
            });
        }

        QByteArray state = stored_bytes(settings.get(setting::WindowState));
        if (!plan.keep_docks) {
            state.clear();
            settings.set(setting::LayoutVersion, plan.layout_version);
            _host.ctx.later(800, this, "refit_to_screen", [this] {
                if (_host.ctx.hooks.on_startup_task) _host.ctx.hooks.on_startup_task(QStringLiteral("_refit_to_screen"));
                refit_to_screen();
            });
        }
        if (!state.isEmpty()) _host.ctx.window.restoreState(state);

        // A missing lock means unlocked.
        if (settings.get(setting::LayoutLocked)) set_layout_locked(true);
    } catch (...) {
        log::exception(lcLayout(), QStringLiteral("restore layout"));
    }
}

}  // namespace velmora::ui

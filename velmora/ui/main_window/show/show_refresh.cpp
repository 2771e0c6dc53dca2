// The refresh chain: one pass over every view per turn of the event loop, and the lengths the
// library learns.

#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/main_window/host_hooks.h"

#include "velmora/base/threads.h"
#include "velmora/db/showdb.h"

#include <QTimer>

namespace velmora::ui {

ShowRefresh::ShowRefresh(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

void ShowRefresh::schedule_refresh() {
    if (_refresh_pending) return;
    _refresh_pending = true;
    _host.ctx.later(0, this, "refresh_all", [this] {
        // A pass asked for directly since (a start redraws at once) has drawn these changes.
        if (_refresh_pending) refresh_all();
    });
}

void ShowRefresh::refresh_all() try {
    // Cleared first, so a change made while the views are redrawn schedules one more pass.
    _refresh_pending = false;
    if (_host.ctx.hooks.on_refresh_pass) _host.ctx.hooks.on_refresh_pass();
    _host.ctx.rotation_changed();  // may clear the selected singer, which the queue then follows
    _host.ctx.queue_changed();
    _host.ctx.next_up_changed();
    _host.ctx.display_content_changed();
    _host.ctx.live_labels_changed();
} catch (...) {
    _host.ctx.report_failure("refresh_all", std::current_exception());
}

void ShowRefresh::on_duration(const QString& path, double dur) {
    _host.ctx.sdb.update_durations_for_path(path, dur);
    schedule_refresh();
}

}  // namespace velmora::ui

#include "moc_show_refresh.cpp"

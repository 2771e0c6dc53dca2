#pragma once
// The host window's refresh chain: any number of show changes before control returns to the
// event loop cost one redraw of every view (the rotation, the queue, the NEXT UP panel, the
// audience screens and the live read-outs), and a song length the library learned reaches the
// queue and history rows of its file. Each view is redrawn by the context's notice for it, which
// the window connects to the concern that draws it.
//
// GUI thread only.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"

#include <QObject>
#include <QString>

#include <exception>

namespace velmora::db { class ShowDB; }

namespace velmora::ui {

struct HostHooks;

class ShowRefresh : public HostObject {
    Q_OBJECT
public:
    // What the chain uses of the host window; the objects named outlive it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
    };

    explicit ShowRefresh(Host host, QObject* parent = nullptr);

    // Any number of calls before control returns to the event loop give one refresh_all, and
    // none when a refresh_all runs meanwhile.
    void schedule_refresh();
    // One pass over every view, by the notices in this order: the rotation first (it may clear
    // the selected singer, which the queue then follows), the queue, the NEXT UP panel, the
    // audience screens' texts and the live read-outs. A failure is reported under "refresh_all"
    // and ends the pass.
    void refresh_all();
    // A song length the library learned: the queue and history rows of its file take it, and
    // the views show it with the next refresh.
    void on_duration(const QString& path, double dur);


private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<ShowRefresh>;
    // A pass is scheduled and has not started yet.
    bool refresh_pending() const { return _refresh_pending; }

    Host _host;
    bool _refresh_pending = false;
};

}  // namespace velmora::ui

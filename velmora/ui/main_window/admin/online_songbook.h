#pragma once
// The host window's online songbook: its publisher (songbook/publisher.h), made and started with
// the window's wiring as a child of the window, fed the library's changes, its status lines shown
// on the status line, and told when the host saves changed songbook settings. The window makes it
// with the show administration and hands it only what it uses (OnlineSongbook::Host).
//
// GUI thread only; the publisher's runs work on their own threads and answer on this one.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"

#include <QObject>

namespace velmora::songbook { class SongbookPublisher; }

namespace velmora::ui {

class OnlineSongbook : public HostObject {
    Q_OBJECT
public:
    // What the online songbook uses of the host window; the objects named outlive it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
    };

    explicit OnlineSongbook(Host host, QObject* parent = nullptr);

    // Makes the publisher, a child of the window, connects its status lines and the library's
    // changes to it, and starts it (once).
    void start();
    // Saved songbook settings: a publish at once, unless nothing changed (none before start()).
    void publish_now();

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<OnlineSongbook>;
    // The publisher; null before start().
    songbook::SongbookPublisher* publisher() const { return _publisher; }

    Host _host;
    // The window's child: it ends with the window, after this.
    songbook::SongbookPublisher* _publisher = nullptr;
};

}  // namespace velmora::ui

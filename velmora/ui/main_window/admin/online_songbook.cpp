// The online songbook's publisher in the host window: made with the wiring, fed the library's
// changes, told about saved songbook settings, its status lines shown in the status bar
// (online_songbook.h).

#include "velmora/ui/main_window/admin/online_songbook.h"

#include "velmora/library/manager.h"
#include "velmora/songbook/publisher.h"

#include <utility>

namespace velmora::ui {

OnlineSongbook::OnlineSongbook(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

void OnlineSongbook::start() {
    if (_publisher) return;
    auto* pub = new songbook::SongbookPublisher(_host.ctx.settings, &_host.ctx.window);
    _publisher = pub;
    _host.ctx.connect(pub, &songbook::SongbookPublisher::status, &_host.ctx.window, "status",
                      [&ctx = _host.ctx](const QString& text) { ctx.status(text); });
    // The library reports from its worker threads: the publisher's timer starts on this thread.
    _host.ctx.connect(&_host.ctx.library, &library::LibraryManager::changed, pub, "library_changed",
                      [pub] { pub->library_changed(); });
    pub->startup();
}

void OnlineSongbook::publish_now() {
    if (_publisher) _publisher->publish_now(false);
}

}  // namespace velmora::ui

#include "moc_online_songbook.cpp"

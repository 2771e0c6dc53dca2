// The online songbook's publisher in the host window: made at construction, fed the library's
// changes, told about saved songbook settings, its status lines shown in the status bar.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/library/manager.h"
#include "velmora/songbook/publisher.h"
#include "velmora/ui/main_window/admin/settings_apply.h"

namespace velmora::ui {

void MainWindow::_start_songbook() {
    auto* pub = new velmora::songbook::SongbookPublisher(settings, this);
    songbook = pub;
    _ctx.connect(pub, &velmora::songbook::SongbookPublisher::status, this, "status",
                 [this](const QString& text) { status(text); });
    // The library reports from its worker threads: the publisher's timer starts on this thread.
    _ctx.connect(&library, &library::LibraryManager::changed, pub, "library_changed",
                 [pub] { pub->library_changed(); });
    // Saved songbook settings are published at once.
    _ctx.connect(_settings_apply.get(), &SettingsApply::songbook_changed, pub, "publish_now",
                 [pub] { pub->publish_now(false); });
    pub->startup();
}

}  // namespace velmora::ui

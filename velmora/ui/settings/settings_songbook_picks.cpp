// The Songbook page's follow-up to a publish: the picks go to the service after it.

#include "velmora/picks/picks.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/guard.h"

namespace velmora::ui::dialogs {

void SettingsDialog::_connect_songbook_picks() {
    window_guard().connect(this, &SettingsDialog::sb_published, this, "_connect_songbook_picks",
                           [this](const SongbookPublished& result) {
        if (!result.success) return;
        picks::SongList songs;
        songs.reserve(size_t(result.songs.size()));
        for (const auto& [artist, title] : result.songs) songs.emplace_back(artist, title);
        // The program's one Settings object outlives the thread.
        picks::refresh_in_background(settings, std::move(songs), true);
    });
}

}  // namespace velmora::ui::dialogs

#pragma once
// What the Song Maker's windows need of the host window: its services, the job owner and the
// jobs window it keeps for the run, and its Song Maker menu entries. The entry points
// (song_maker.h) are handed one with the widget they open over. GUI thread only.

#include "velmora/ui/host_services.h"

namespace velmora::song_maker { class SongMaker; class SongMakerHost; }

namespace velmora::ui::song_maker {

class JobsDialog;

class MakerWindowHost {
public:
    virtual ~MakerWindowHost() = default;
    // The settings, the library, the status line; `window` is the host window.
    virtual HostServices services() = 0;
    // What the job owner is made over.
    virtual velmora::song_maker::SongMakerHost& maker_host() = 0;
    // Where the job owner (get_maker) and the jobs window (open_jobs) are kept once made.
    virtual velmora::song_maker::SongMaker*& maker_slot() = 0;
    virtual JobsDialog*& jobs_slot() = 0;
    // The Song Maker's menu entries follow whether it is available now.
    virtual void refresh_songmaker_menu() = 0;
};

}  // namespace velmora::ui::song_maker

#pragma once
// What the audience screens and the host's NEXT UP panel show of tonight's show: the coming
// singers on every UP NEXT screen, the singer on stage on every audio-only screen, the one
// scrolling marquee line, the NEXT UP panel and tonight's singer names. Each call rebuilds its
// texts from the show as it stands. The host window makes it and hands it only what it uses
// (AudienceTexts::Host).
//
// GUI thread only.

#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/base/json.h"

#include <QList>
#include <QStringList>

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

class NextSongCheck;
class OutputWindow;
class SongControls;
class TurnRunner;
class WaitEstimates;

class AudienceTexts {
public:
    // What the texts use of the host window. The references name the window's own objects and
    // members, which outlive the texts; the NEXT UP label is made before the texts.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The next song's file check: the problem the panel shows, and the song it now shows.
        NextSongCheck& next_check;
        // The marquee's wait texts.
        WaitEstimates& waits;
        // The song controls: GET READY shows on the audience screens (the song is near its end).
        SongControls& song_controls;
        // The turns: the song the NEXT UP panel shows, which Next Singer reads ahead.
        TurnRunner& turns;
        // Its widget: the NEXT UP panel.
        const NextUpWidgets& ui;
    };

    explicit AudienceTexts(Host host);

    // The NEXT UP panel: the next singer and song, a long song and a problem with its file; the
    // turns are handed the song it shows.
    void refresh_next_up();
    // UP NEXT, the singer on stage and the marquee line on every open audience window.
    void refresh_display_content();
    // The rotation's singer names, in rotation order.
    QStringList singer_names_tonight();

private:
    Host _host;
};

}  // namespace velmora::ui

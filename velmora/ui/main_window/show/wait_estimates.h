#pragma once
// The host window's wait estimates and the changeover they are built on: the bounded changeover,
// its learning from the gap between one song's end and the next song's start (on the context's
// monotonic clock), and the marquee's wait texts.
//
// GUI thread only.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace velmora::config { class Settings; }
namespace velmora::playback { class PlaybackEngine; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

class WaitEstimates {
public:
    // What the estimates use of the host window; the objects named outlive them.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
    };

    explicit WaitEstimates(Host host);

    // The next song start learns the changeover from the gap since the last song end (each end
    // teaches at most once, learned or not); the first start of the program teaches nothing.
    void learn_changeover();
    // The changeover in force, from the stored value within its bounds.
    double changeover();
    // The marquee's wait text of each singer of `order` who waits ("up next" for the first).
    QHash<qint64, QString> estimated_waits(const QList<qint64>& order);

    // The song end not taken yet: the context's `mono_now()` when the last queue song ended by "eof" or
    // "stopped" (the song-end handler sets it).
    void set_last_song_end(std::optional<double> at) { _last_song_end = at; }

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<WaitEstimates>;
    const std::optional<double>& last_song_end() const { return _last_song_end; }

    // ---- its own steps ----------------------------------------------------------------
    static QString _fmt_wait(double sec);

    Host _host;
    std::optional<double> _last_song_end;
};

}  // namespace velmora::ui

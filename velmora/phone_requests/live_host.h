#pragma once
// The host window as the phone-request client sees it (live_requests.h): the show's objects it
// reads and the few things it asks of the window. A header of its own so the window can be one
// without taking in the client.

#include <QString>

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::show { class ShowManager; }
namespace velmora::playback { class PlaybackEngine; }

namespace velmora::phone_requests {

// What the phone-request client needs of the host window. Main thread only.
class LiveHost {
public:
    virtual ~LiveHost() = default;
    virtual config::Settings& live_settings() = 0;
    virtual show::ShowManager& live_show() = 0;
    virtual db::ShowDB& live_db() = 0;
    // The karaoke engine, or null when there is none.
    virtual const playback::PlaybackEngine* live_engine() const = 0;
    // A line in the status bar (and the log).
    virtual void live_status(const QString& text) = 0;
    // Shows the number of waiting requests on the Requests button.
    virtual void live_update_badge() = 0;
    // Reloads the Requests Inbox when it is open and visible.
    virtual void live_refresh_inbox() = 0;
};

}  // namespace velmora::phone_requests

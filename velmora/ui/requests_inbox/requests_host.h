#pragma once
// What the Requests Inbox needs of the host window beyond its services: queueing a request's
// song, its key change, handing a request over to the library search, and the sign-up sheet's
// and the phone link's state. The host window is one; GUI thread only.

#include "velmora/db/song_records.h"
#include "velmora/ui/host_services.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::ui::requests_inbox {

// How the sign-up sheet and the phone link stand, for the inbox's status line.
struct RequestLinks {
    double sheet_last_ok = 0.0;  // seconds since the epoch of the last good read; 0 never
    QString sheet_error;         // the last read's failure, empty when it went well
    bool phone_on = false;       // phone requests are turned on
    QString phone_error;         // the phone link's failure, empty when it is well
};

class RequestsHost {
public:
    virtual ~RequestsHost() = default;
    // The settings, the show, the library, the status line and the theme.
    virtual HostServices services() = 0;
    // Queues songs for a singer; with `ask` false nothing
    // is asked. How many were added, none when it failed and told the host.
    virtual std::optional<int> queue_songs(qint64 sid, const QList<db::SongRecord>& songs, bool ask) = 0;
    // Shifts the key of the singer's newest queued song by `semitones`.
    virtual void apply_key_to_last(qint64 sid, int semitones) = 0;
    // Makes the singer the one songs are queued for; `note_key`, when given, is the key change
    // for the next song queued for them.
    virtual void select_singer(qint64 sid, std::optional<int> note_key) = 0;
    // Puts `text` in the library's search box and brings the host window forward, the box focused.
    virtual void search_library(const QString& text) = 0;
    // The count of waiting requests on the host's Requests button follows the stored rows.
    virtual void update_requests_badge() = 0;
    // Reads the sign-up sheet now; asks for the sheet's link.
    virtual void poll_requests() = 0;
    virtual bool setup_requests() = 0;
    // The display names of tonight's rotation, in rotation order.
    virtual QStringList singer_names_tonight() = 0;
    virtual RequestLinks request_links() const = 0;
};

}  // namespace velmora::ui::requests_inbox

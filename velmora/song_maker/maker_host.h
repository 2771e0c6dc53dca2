#pragma once
// The host window as the song-making job owner (jobs.h) sees it. A header of its own so the
// window can be one without taking in the jobs.

#include "velmora/base/json.h"
#include "velmora/db/song_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora::db { class ShowDB; }
namespace velmora::config { class Settings; }

namespace velmora::song_maker {

// What the job owner needs of the host window. Main thread only, except maker_settings, whose
// object is locked and outlives the owner.
class SongMakerHost {
public:
    virtual ~SongMakerHost() = default;
    virtual config::Settings& maker_settings() = 0;
    // The main thread's show database.
    virtual db::ShowDB& show_db() = 0;
    // A line in the status bar (and the log).
    virtual void status(const QString& text) = 0;
    // Finds or makes the singer and puts them in tonight's rotation; none for a blank name.
    virtual std::optional<qint64> add_singer(const QString& name) = 0;
    // Queues songs for a singer; with `ask` false nothing
    // is asked. Answers how many were added (none when it failed and told the host).
    virtual std::optional<int> queue_songs(qint64 sid, const QList<db::SongRecord>& songs, bool ask) = 0;
    // The display names of tonight's rotation, in rotation order.
    virtual QStringList singer_names_tonight() = 0;
    // Has the library look at one path again soon.
    virtual void note_change(const QString& path) = 0;
    // The "Song ready" notice, not modal. `extra` is a plain-text second line (may be empty);
    // with `offer`, a button adds the song to that singer's queue by calling `take_offer`.
    virtual void ready_notice(const QString& label, const QString& extra, const QString& offer,
                              std::function<void()> take_offer) = 0;
};

}  // namespace velmora::song_maker

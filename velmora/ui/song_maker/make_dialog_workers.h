#pragma once
// What the make-a-song dialog's worker threads hand back through: the download watch's listing
// relay, and the owned-copy search that tests may stand in for. A relay belongs to no window
// and is shared between the worker and the dialog's connection, so a late answer after the
// dialog closed reaches nothing.

#include "velmora/song_maker/files.h"

#include <QObject>

#include <functional>
#include <mutex>
#include <vector>

namespace velmora::config { class Settings; }

namespace velmora::ui::song_maker {

// One listing of the watched folders ("songmaker-watch" thread): the worker puts the list, then
// emits `listed`; the dialog takes the list on the main thread.
class WatchRelay : public QObject {
    Q_OBJECT
public:
    void put(std::vector<velmora::song_maker::NewAudio> found);
    std::vector<velmora::song_maker::NewAudio> take();
Q_SIGNALS:
    void listed();

private:
    std::mutex _lock;
    std::vector<velmora::song_maker::NewAudio> _found;
};

// The owned-copy search the dialog's worker runs: find_owned unless a finder is set. The
// finder runs on the worker thread. For tests; an empty one restores find_owned.
using OwnedFinder = std::function<velmora::song_maker::Scored(const QStringList& folders, const QString& artist,
                                                              const QString& title, const config::Settings* settings)>;
void set_owned_finder(OwnedFinder finder);

// The dialog's workers (listings and owned searches) still running. They are daemon threads, so
// the process waits at exit, at most 5 s, for the ones still running before its globals go.
int running_workers();
// Starts `body` on a detached named worker that running_workers counts.
void _start_worker(const QString& name, std::function<void()> body);

}  // namespace velmora::ui::song_maker

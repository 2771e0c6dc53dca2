#pragma once
// A scripted display adapter for the vertical-blank clock. Windows sit on monitors by their
// handle (handle / 10; below 10 is on none); each adapter opened gets the id monitor × 100 +
// the number of opens so far. A wait blocks until the test lets one blank of that adapter
// through with a chosen status, so the test decides exactly what each wait returns and when.

#include "velmora/platform/windows/vblank.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::test {

class VBlankScript : public std::enable_shared_from_this<VBlankScript> {
public:
    static std::shared_ptr<VBlankScript> make() { return std::shared_ptr<VBlankScript>(new VBlankScript); }
    // The operations table on this script (it keeps the script alive).
    platform::VBlankOps ops();

    // Lets waits of the latest adapter (or of the given one) through, one per status: 0 is a
    // blank, anything else a failed wait.
    void blanks(const std::vector<qint32>& statuses);
    void blanks_for(quint32 adapter, const std::vector<qint32>& statuses);
    void let_through(int n, qint32 status = 0) { blanks(std::vector<qint32>(size_t(n), status)); }
    // From now on every wait fails at once (lets stray runs end when a test is over).
    void finish();
    // True when the latest adapter's run sits in a wait with nothing let through.
    bool idle_in_wait();

    // What open does: refuse (nothing), throw, or open; and what the probe wait of the
    // adapter it opens returns.
    enum class Open { Ok, Refuse, Throw };
    void set_open(Open mode, qint32 probe = 0);

    // From now on every window (but handle 0) is on this monitor.
    void put_every_window_on(quintptr monitor);
    // How often the monitor of a window was looked up.
    int lookups();

    quint32 latest();
    int opens();
    int closes();
    int pauses();
    int waiting();  // waits in progress, all adapters
    std::vector<quint32> closed_adapters();

private:
    VBlankScript() = default;
    std::mutex _m;
    std::condition_variable _cv;
    std::map<quint32, std::deque<qint32>> _queues;
    std::map<quint32, int> _waiting;
    quint32 _latest = 0;
    Open _open = Open::Ok;
    quintptr _every_window_on = 0;
    int _lookups = 0;
    qint32 _probe = 0;
    bool _finished = false;
    int _opens = 0, _closes = 0, _pauses = 0;
    std::vector<quint32> _closed;
};

}  // namespace velmora::test

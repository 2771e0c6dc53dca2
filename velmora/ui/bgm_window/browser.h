#pragma once
// What the music browser's listing and search threads share with their window, and the records
// they hand back through the window's bridge.

#include "velmora/bgm/handover.h"
#include "velmora/ui/bgm_window/browse.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::ui::bgm_window {

class Bridge;

// The search the window runs on its search thread (smart_match; tests give a slower one).
using Matcher = std::function<Rows(const Rows& rows, const QString& query, int limit,
                                   const std::function<bool()>& cancel)>;

// Lives as long as the window or the last of its workers, whichever is later.
struct BrowseShared {
    // Listing and search generations: written on the GUI thread, read by the workers.
    std::atomic<int> gen{0};
    std::atomic<int> sgen{0};
    // Tag-request generation: every request for the shown rows makes the older one stale.
    std::atomic<int> tgen{0};
    // The bridge, reached only while it lives (closed when it goes).
    Bridge* bridge = nullptr;
    bgm::MailboxPtr box;
    // Runs emit with the bridge unless the program is closing or the bridge has gone.
    void deliver(const std::function<void(Bridge&)>& emit);
};

// A finished listing: its rows and whether it holds the subfolders.
struct Listing {
    RowsPtr rows;
    bool deep = false;
};

// A finished search: its rows (none when it was cancelled) and the query searched.
struct Matched {
    std::optional<Rows> result;
    QString q;
};

}  // namespace velmora::ui::bgm_window

Q_DECLARE_METATYPE(velmora::ui::bgm_window::Listing)
Q_DECLARE_METATYPE(velmora::ui::bgm_window::Matched)

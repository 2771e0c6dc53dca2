#pragma once
// The texts and numbers of the update's offer, without widgets: its heading and notes, the
// download's address and progress line, and the words for a copy that does not install updates.
//
// Pure functions over their arguments: any thread may call them.

#include "velmora/base/json.h"

#include <QString>

#include <optional>

namespace velmora::ui::dialogs {

// A feed value as text: a text as it is, a number or a flag in its JSON form, nothing (null or
// missing) as the empty text.
QString json_text(const json::Json& v);

// "<h3>Velmora Host 1.6 is available</h3>You have version 1.5." with both versions escaped.
QString update_heading(const QString& version, const QString& current);
// "<b>What's new:</b><ul><li>...</li></ul>" with the first 12 notes escaped; empty when there
// are none (missing, not a list, or an empty list).
QString update_notes(const json::Json& notes);

// The address of the feed's download for this system (update::FEED_ENTRY's "url"), empty when none.
QString update_download_url(const json::Json& feed);
// For a copy that cannot install updates: "This copy of Velmora Host was not installed from its
// package, so it can't install the update itself. Get the new version here:" and a link to `url`
// (escaped), or to the maker's site when `url` is not an https address.
QString update_elsewhere_text(const QString& url);

struct DownloadProgress {
    int bar = 0;      // 0..1000, done x 1000 / total cut toward zero
    QString message;  // "Downloading the update... 2 of 80 MB"
};
// Progress of a download; none while the total is unknown (0), when the bar stays busy.
std::optional<DownloadProgress> download_progress(qint64 done, qint64 total);

}  // namespace velmora::ui::dialogs

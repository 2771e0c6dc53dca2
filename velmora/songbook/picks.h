#pragma once
// The songbook's "Picked for you" data: which songs the same singers tend to sing, named by their
// positions in the published song list, sent to the maker's service beside the songbook.
//
// Not built yet: refresh does nothing. Blocking when built: call it from a worker thread.

#include "velmora/net/service.h"
#include "velmora/songbook/songbook.h"

#include <memory>

namespace velmora::config {
class Settings;
}

namespace velmora::songbook::picks {

// Builds the picks against `songs` (the list just published, in page order) and sends them when
// they changed, when the last send is 12 hours old, or with `force`; stores
// "songbook_picks_hash" and "songbook_picks_at" in `settings` and saves after a good send.
// `client` absent: the shared ServiceClient. Logs its outcome and never throws.
void refresh(config::Settings& settings, const SongList& songs,
             std::shared_ptr<const net::ServiceClient> client = nullptr, bool force = false);

}  // namespace velmora::songbook::picks

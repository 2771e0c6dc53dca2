/*
 * Supplies an empty body for refresh, so calling it changes nothing.
 */
#include "velmora/songbook/picks.h"

namespace velmora::songbook::picks {

void refresh(config::Settings&, const SongList&, std::shared_ptr<const net::ServiceClient>, bool) {}

}  // namespace velmora::songbook::picks

/*
 * Returns a deck to its empty, paused state, stopping but keeping its player.
 */
#include "velmora/bgm/deck.h"

namespace velmora::bgm {

void Deck::clear() {
    path.clear();
    pos = 0.0;
    dur = 0.0;
    paused = true;
    loading = false;
    lead_due = false;
    gain = 0.0;
    if (player) player->stop_playback();
}

}  // namespace velmora::bgm

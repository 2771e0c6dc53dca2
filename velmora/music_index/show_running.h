#pragma once
// The hook through which the own-music index asks whether a karaoke song is playing, so its
// walk can slow down and leave the disk to the show. Empty until the host window sets it.

#include <functional>

namespace velmora::music_index {

// Sets (or, with an empty callable, clears) the hook. Safe from any thread.
void set_show_running(std::function<bool()> fn);
// The hook's answer; false while no hook is set. Called on the index's worker thread.
bool show_running();

}  // namespace velmora::music_index

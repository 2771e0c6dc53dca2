#pragma once
// Song lengths in the background (LibraryManager::fill_durations on the LibraryWorker) and on
// request (LibraryManager::request_duration, answered by the DurationWorker). The pacing of the
// background fill, which must never bog down an external drive or the search box:

#include <chrono>

namespace velmora::library {

// Songs measured per batch; each batch is written in one transaction.
inline constexpr int FILL_BATCH = 25;
// Pause after each measured song.
inline constexpr std::chrono::milliseconds FILL_PAUSE{5};
// Least time between two `changed` signals while the fill runs.
inline constexpr std::chrono::seconds FILL_CHANGED_EVERY{20};

}  // namespace velmora::library

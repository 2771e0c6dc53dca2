#pragma once
// Song lengths in the background (LibraryManager::_fill_durations on the LibraryWorker) and on
// request (LibraryManager::request_duration, answered by the DurationWorker).

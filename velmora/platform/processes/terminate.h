#pragma once
// A polite request to end (SIGTERM or SIGINT on Linux, as at log-out or from a terminal) is turned
// into a call on the main thread, so the host window can close the show in its usual way.

#include <QObject>
#include <functional>

namespace velmora::platform {

// Calls `on_request` on the thread of `context` (from its event loop) when the process is asked
// to end. Install once.
void on_end_request(QObject* context, std::function<void()> on_request);

}  // namespace velmora::platform

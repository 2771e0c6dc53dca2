#include "velmora/live/live_requests.h"

namespace velmora::live {

LiveRequests::LiveRequests(QObject* parent) : QObject(parent) {}

bool LiveRequests::enabled() const { return false; }

}  // namespace velmora::live

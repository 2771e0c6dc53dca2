#include "velmora/live/live_requests.h"

namespace velmora::live {

LiveRequests::LiveRequests(QObject* parent) : QObject(parent) {}

bool LiveRequests::enabled() const { return false; }

void LiveRequests::startup() {}

void LiveRequests::shutdown() {}

}  // namespace velmora::live

#include "moc_live_requests.cpp"

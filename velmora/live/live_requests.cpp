/*
 * Keeps only a pointer to the settings and asks requests_enabled on every call, so the settings
 * must outlive this object.
 */
#include "velmora/live/live_requests.h"

#include "velmora/config/settings.h"

namespace velmora::live {

LiveRequests::LiveRequests(QObject* parent, const config::Settings* settings) : QObject(parent), _settings(settings) {}

bool LiveRequests::enabled() const { return _settings && requests_enabled(*_settings); }

void LiveRequests::startup() {}

void LiveRequests::shutdown() {}

}  // namespace velmora::live

#include "moc_live_requests.cpp"

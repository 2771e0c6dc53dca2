#include "velmora/songbook/publisher.h"

#include "velmora/base/json.h"
#include "velmora/config/settings.h"
#include "velmora/songbook/songbook.h"

namespace velmora::songbook {

SongbookPublisher::SongbookPublisher(config::Settings& settings, QObject* parent)
    : QObject(parent), _settings(settings) {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] { _publish(); });
}

bool SongbookPublisher::_enabled() const {
    const json::Json on = _settings.get("songbook_enabled", false);
    return on.is_boolean() && on.get<bool>();
}

void SongbookPublisher::startup() {
    if (_enabled()) _timer.start(30000);
}

void SongbookPublisher::library_changed() {
    if (_enabled()) _timer.start(AUTO_DELAY_MS);
}

// Publishing in the background comes with the songbook's own upkeep; until then the wait ends
// without sending anything.
void SongbookPublisher::_publish() {}

}  // namespace velmora::songbook

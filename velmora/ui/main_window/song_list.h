#pragma once
// The song records the host window moves between the library table, the lists and the queue.

#include "velmora/base/json.h"

#include <QList>

namespace velmora::ui {

// The song dictionary ("path", "artist", "title", "discid", "duration", ...), a JSON object.
using SongDict = json::Json;
using SongList = QList<json::Json>;

}  // namespace velmora::ui

#pragma once
// The song records the host window moves between the library table, the lists and the queue.

#include "velmora/db/song_records.h"

#include <QList>

namespace velmora::ui {

// Songs as the queue takes them, from a library row, a drag, a dropped file or a history.
using SongList = QList<db::SongRecord>;

}  // namespace velmora::ui

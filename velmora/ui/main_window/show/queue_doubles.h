#pragma once
// Songs of a queueing that already wait in a queue (queueing.cpp asks the host about them).

#include "velmora/ui/main_window/song_list.h"

#include <QStringList>

namespace velmora::ui {

// One song already sitting in a queue: the song, the other singers who have it queued, and
// whether it already stands in this singer's own queue.
struct QueueDouble {
    db::SongRecord song;
    QStringList others;
    bool own = false;
    // Where the song stands in the list being queued (the same record, not an equal one).
    qsizetype index = -1;
};

}  // namespace velmora::ui

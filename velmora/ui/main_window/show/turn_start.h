#pragma once
// A song's start as one value: the queue row it starts, where it resumes, the reading of its
// file on a "SongStart" worker and the stage the start has reached. The turn runner makes a
// start when a row is to play and drops it when the start ends one way or another; a late
// answer (the reading of a file on a share that stopped answering, the search for a moved file)
// holds the start it belongs to as a weak reference and finds it gone once the runner has
// dropped it or made another.
//
// GUI thread only; the reading runs on a "SongStart" worker and answers on the GUI thread.

#include "velmora/base/run_then.h"
#include "velmora/db/records.h"
#include "velmora/playback/engine.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace velmora::ui {

// What the "SongStart" worker read of a song's file.
struct SongRead {
    // The file was there.
    bool found = false;
    playback::PreparedSong song;
    // Where the song starts by the silent-start setting (0.0: from the top).
    double skip = 0.0;
};

// The reading of a song file on a "SongStart" worker, begun at once.
using SongReading = threads::StandbyJob<SongRead>;

// A reading begun before the row to start was known for sure (the song NEXT UP shows), of the
// file at `path`.
struct EarlyRead {
    EarlyRead(QString path_, SongReading read_) : path(std::move(path_)), read(std::move(read_)) {}
    QString path;
    SongReading read;
};

// A start that picks a song back up: where it starts (none: from the top, as any start), and
// the status line once it really plays.
struct Resume {
    std::optional<double> at;
    QString line;
};

struct TurnStart {
    enum class Stage {
        // Its file is being read; the row is not marked playing yet.
        reading,
        // The row is marked playing; the reading of its file has not answered yet.
        marked,
        // The row's file was missing: the library is searched for where it went.
        relocating,
        // Its player has the song.
        playing,
    };

    TurnStart(db::QueueRow row_, std::optional<Resume> resume_) : row(std::move(row_)), resume(std::move(resume_)) {}

    // The row as it was read when the start began (or after its file was found elsewhere).
    db::QueueRow row;
    std::optional<Resume> resume;
    Stage stage = Stage::reading;
    // The library has been searched for its file once: a file still missing is played (and
    // refused) as it is.
    bool looked_for = false;
    // "Starting Bob's song…" has been said.
    bool said_starting = false;
    // The singer's name, read once the start waits on its file (for the silent folder's line).
    QString who;
};

// How a late answer names its start: gone once the runner dropped it or made another.
using TurnStartRef = std::weak_ptr<TurnStart>;

}  // namespace velmora::ui

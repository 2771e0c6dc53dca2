#pragma once
// One deck of the background music: one audio-only player and the song on it, as the player
// last reported it. The engine (engine.h) runs two, so that one song can crossfade into the
// next.

#include "velmora/mpvplayer/mpv_process.h"

#include <QString>

#include <optional>

namespace velmora::bgm {

// One deck: one audio-only player and the song on it.
struct Deck {
    explicit Deck(int number) : n(number) {}
    int n;
    mpvplayer::MpvProcess* player = nullptr;
    QString path;          // empty: the deck is empty
    double pos = 0.0;
    double dur = 0.0;
    bool paused = true;
    bool loading = false;
    double load_started = 0.0;
    double gain = 0.0;
    std::optional<double> sent;
    int loads = 0;
    bool cued = false;
    bool lead_due = false;  // an analysis came while the file was opening: skip its intro once open

    // Empties the deck and stops its player's playback (the player stays).
    void clear();
};

}  // namespace velmora::bgm

#pragma once
// The background-music engine on two real headless players, for end-to-end tests: a fixture that
// makes it (stepped by hand on a 40 ms clock, or on its own timer), asks its players for
// properties and waits for songs to load.

#include "velmora/base/json.h"
#include "velmora/bgm/engine.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

// The karaoke engine as the music sees it: only "a song is loaded" moves.
struct LoadedKaraoke : bgm::KaraokeView {
    bool is_loaded = false;
    bool karaoke_loaded() const override { return is_loaded; }
};

class BgmPlayersTest : public ::testing::Test {
protected:
    static constexpr int LONG_WAIT_MS = 30000;

    void SetUp() override;
    void TearDown() override;

    // An engine with both players connected. stepped: the clock moves only in step(), and the
    // engine's timer is stopped so that every step is the test's.
    void make(const json::Json& options, bool stepped);
    // Moves the clock 40 ms and runs one step of the engine, n times.
    void step(int n = 1);
    // Asks a deck's player for a property and waits for the answer ("no reply" when none came).
    static json::Json get(bgm::Deck& d, const char* prop);
    // Waits until the deck has loaded a song.
    static bool wait_loaded(bgm::Deck& d);

    LoadedKaraoke k;
    double clock = 100.0;
    std::unique_ptr<bgm::BackgroundMusic> m;
};

}  // namespace velmora::test

/*
 * Drives the music engine with live players, on its own timer or tick by tick on the fixture's
 * clock. SetUp opens logging and clears the shared CLOSING flag, make builds and starts the
 * engine, and step, get and wait_loaded work on it. TearDown shuts the engine down before logging
 * and clears the flag again for the next test.
 */
#include "tests/support/bgm_players.h"

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "tests/support/wait.h"

#include <optional>

namespace velmora::test {

void BgmPlayersTest::SetUp() {
    log::setup_logging(config::LOG_DIR());
    bgm::CLOSING.store(false);
}

void BgmPlayersTest::TearDown() {
    if (m) m->shutdown();
    m.reset();
    bgm::CLOSING.store(false);
    log::shutdown_logging();
}

void BgmPlayersTest::make(const json::Json& options, bool stepped) {
    m = std::make_unique<bgm::BackgroundMusic>(&k, QStringLiteral("mpv"), options);
    if (stepped) m->set_clock([this] { return clock; });
    m->start();
    if (stepped) m->seam()._timer->stop();
    // A failed ASSERT leaves make only; the calling test goes on unless it checks for fatal
    // failures itself.
    ASSERT_TRUE(
        wait_until([&] { return m->decks()[0].player->alive() && m->decks()[1].player->alive(); }, LONG_WAIT_MS));
}

void BgmPlayersTest::step(int n) {
    for (int i = 0; i < n; ++i) {
        // 25 steps make one second: from 100.0 the clock reaches about 101.0.
        clock += 0.04;
        m->tick();
    }
}

json::Json BgmPlayersTest::get(bgm::Deck& d, const char* prop) {
    std::optional<json::Json> reply;
    d.player->command(json::Json::array({"get_property", prop}),
                      [&](const json::Json&, const json::Json& v) { reply = v; });
    EXPECT_TRUE(wait_until([&] { return reply.has_value(); }, LONG_WAIT_MS)) << "no reply about " << prop;
    return reply.value_or(json::Json("no reply"));
}

bool BgmPlayersTest::wait_loaded(bgm::Deck& d) {
    return wait_until([&] { return !d.loading && !d.path.isEmpty(); }, LONG_WAIT_MS);
}

}  // namespace velmora::test

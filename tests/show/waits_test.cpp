/*
 * Checks how long the singers in the rotation wait: the time left in the playing song plus one
 * changeover, then a song and a changeover more for each waiting singer ahead. The tests fill
 * rotation and queue through the fixture and compare whole lists or single entries from the
 * manager. Asking for waits must not count as a change.
 */
#include "tests/show/show_fixture.h"

namespace VELMORA_UNITY_ID {
using namespace velmora;
using show::Wait;
using show::WaitInfo;
using WaitsTest = test::ShowTest;

TEST_F(WaitsTest, EachSingerWaitsForThoseBeforeThemAndTheirSongs) {
    const auto ids = rotation_of({"A", "B", "C", "D"});
    const qint64 a = ids[0], b = ids[1], c = ids[2], d = ids[3];
    queue(a, "a.cdg", 240.0);
    queue(a, "a2.cdg", 60.0);  // only the next song counts
    queue(c, "c.cdg", 1000.0);
    auto& m = start();
    // A waits 100 + 45 = 145, B 145 + 240 + 45 = 430. B has no song, so 215 stands in and C waits
    // 430 + 215 + 45 = 690. C's 1000 counts as 215 too, so D waits 950.
    const QList<Wait> expected{{a, 145.0}, {b, 430.0}, {c, 690.0}, {d, 950.0}};
    EXPECT_EQ(m.wait_list(100, 45), expected);
    EXPECT_EQ(m.wait_info(c, 100, 45), (WaitInfo{2, 690.0}));
    EXPECT_EQ(m.wait_info(99, 100, 45), (WaitInfo{-1, 0.0}));
    EXPECT_EQ(velmora::show::ShowManager::wait_of(expected, d), (WaitInfo{3, 950.0}));

    // Nothing playing: the first singer waits one changeover; a negative time left counts as 0.
    EXPECT_EQ(m.wait_list().first(), (Wait{a, 45.0}));
    EXPECT_EQ(m.wait_list(-20, 30).first(), (Wait{a, 30.0}));
    EXPECT_EQ(changes, 0);
}

TEST_F(WaitsTest, SongLengthsOutsideTheBoundsCountAsNoSong) {
    const auto ids = rotation_of({"A", "B"});
    auto& m = start();
    const std::pair<std::optional<double>, double> cases[] = {
        {30.0, 30.0}, {900.0, 900.0}, {29.9, 215.0}, {900.1, 215.0}, {std::nullopt, 215.0}, {0.0, 215.0},
    };
    for (const auto& [length, counted] : cases) {
        // The manager is already started, so the new length must be picked up from the database.
        db::exec(con(), "DELETE FROM queue");
        queue(ids[0], "a.cdg", length);
        EXPECT_DOUBLE_EQ(m.wait_list(0, 10)[1].seconds, 10 + counted + 10) << length.value_or(-1);
    }
}

TEST_F(WaitsTest, SingersOnStageOrOnBreakHaveNoEntry) {
    const auto ids = rotation_of({"A", "B", "C"});
    const qint64 a = ids[0], b = ids[1], c = ids[2];
    const qint64 playing = queue(a, "a.cdg", 200.0);
    queue(a, "a2.cdg", 100.0);
    auto& m = start();
    m.put_on_stage(a, playing);
    m.set_current(a);
    m.set_away(b, true);
    // Neither A's second song nor B adds time: C waits just 50 + 45.
    EXPECT_EQ(m.wait_list(50, 45), (QList<Wait>{{c, 95.0}}));  // A sings, B is on break
    EXPECT_EQ(m.wait_info(a, 50, 45), (WaitInfo{-1, 0.0}));
    EXPECT_EQ(m.wait_info(b, 50, 45), (WaitInfo{-1, 0.0}));

    m.set_away(c, true);  // only the singer on stage is left
    EXPECT_TRUE(m.wait_list(50, 45).isEmpty());
    db::exec(con(), "DELETE FROM rotation");
    EXPECT_TRUE(m.wait_list().isEmpty());
}
}  // namespace VELMORA_UNITY_ID

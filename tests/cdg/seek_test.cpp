// Seeking: forward walks, rewinds through snapshots, and the path never mattering.

#include "velmora/cdg/decoder.h"
#include "tests/support/cdg_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using cdg::CdgDecoder;

namespace {

std::vector<qint64> keys(const CdgDecoder& d) {
    std::vector<qint64> out;
    for (const auto& [k, snap] : d.snaps()) out.push_back(k);
    return out;
}

::testing::AssertionResult same_state(const CdgDecoder& a, const CdgDecoder& b) {
    if (a.pos() != b.pos()) return ::testing::AssertionFailure() << "pos " << a.pos() << " vs " << b.pos();
    if (a.palette() != b.palette()) return ::testing::AssertionFailure() << "palettes differ at " << a.pos();
    if (a.border() != b.border()) return ::testing::AssertionFailure() << "borders differ at " << a.pos();
    if (a.screen() != b.screen()) return ::testing::AssertionFailure() << "screens differ at " << a.pos();
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(CdgSeek, SnapshotsAreStoredOnTheWayAndRewindsReplayAtMost1199Packets) {
    const QByteArray bytes = test::random_cdg(3, 6000);
    struct Step {
        qint64 target;
        qint64 applied;  // packets applied by this step
        std::vector<qint64> keys;
    };
    const std::vector<Step> steps = {
        {1200, 1200, {0}},                       // a walk ending on a multiple does not store it
        {1300, 100, {0, 1200}},                  // the next walk from there does
        {5000, 3700, {0, 1200, 2400, 3600, 4800}},
        {4000, 400, {0, 1200, 2400, 3600, 4800}},  // restores 3600
        {3600, 0, {0, 1200, 2400, 3600, 4800}},    // restores 3600 and applies none
        {500, 500, {0, 1200, 2400, 3600, 4800}},   // from 3600: key 0, packets 0-499
        {100, 100, {0, 1200, 2400, 3600, 4800}},   // from 500: key 0, packets 0-99
        {5999, 5899, {0, 1200, 2400, 3600, 4800}}, // forward never uses snapshots
    };
    CdgDecoder d(bytes);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.target);
        const auto before = d.packets_applied();
        d.seek_packet(s.target);
        EXPECT_EQ(qint64(d.packets_applied() - before), s.applied);
        EXPECT_EQ(d.pos(), s.target);
        EXPECT_EQ(keys(d), s.keys);
        CdgDecoder fresh(bytes);
        fresh.seek_packet(s.target);
        EXPECT_TRUE(same_state(d, fresh));
    }
}

TEST(CdgSeek, TargetsOutsideTheFileAreClamped) {
    const QByteArray bytes = test::random_cdg(4, 2000);
    CdgDecoder d(bytes);
    d.seek_packet(800);
    d.clear_dirty();
    d.seek_packet(-25);
    EXPECT_EQ(d.pos(), 0);
    EXPECT_TRUE(d.dirty()) << "going back to the start restores key 0";
    EXPECT_TRUE(same_state(d, CdgDecoder(bytes)));
    EXPECT_TRUE(std::all_of(d.palette().begin(), d.palette().end(), [](QRgb c) { return c == 0xFF000000u; }));

    d.seek_packet(10'000'000);
    EXPECT_EQ(d.pos(), 2000);
    d.clear_dirty();
    const auto applied = d.packets_applied();
    d.seek_packet(10'000'000);
    d.seek_packet(2000);
    EXPECT_FALSE(d.dirty()) << "standing still changes nothing";
    EXPECT_EQ(d.packets_applied(), applied);
}

// Wherever the decoder was, seeking to a packet gives what one walk from the start gives:
// after palette loads, XOR tiles and copy scrolls between the snapshot and the target too.
TEST(CdgSeek, AnyPathEqualsDecodingFromTheStart) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const QByteArray bytes = test::random_cdg(seed * 101, 5000 + seed * 357);
        CdgDecoder d(bytes);
        std::mt19937 rng(seed);
        for (int i = 0; i < 40; ++i) {
            qint64 target;
            switch (rng() % 4) {
            case 0: target = d.pos() + qint64(rng() % 12); break;               // a tick
            case 1: target = d.pos() - qint64(rng() % 1500); break;             // a small jump back
            case 2: target = qint64(rng() % unsigned(d.n_packets() + 400)) - 200; break;  // anywhere
            default: target = (qint64(rng() % 5) + 1) * cdg::SNAP_EVERY + qint64(rng() % 3) - 1; break;  // at a key
            }
            d.seek_packet(target);
            CdgDecoder fresh(bytes);
            fresh.seek_packet(target);
            ASSERT_TRUE(same_state(d, fresh)) << "target " << target;
        }
    }
}
}  // namespace VELMORA_UNITY_ID

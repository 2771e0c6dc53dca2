// The sound settings as the host window hands them to the engine.

#include "velmora/ui/main_window/host_logic_construction.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
namespace hl = velmora::ui::host_logic;

TEST(ConstructionLogic, AudioBufferIsHeldInRangeAndBadValuesGiveHalfASecond) {
    const std::pair<Json, double> cases[] = {
        {0, 0.5},     {5, 2.0},     {0.05, 0.1},  {1.25, 1.25}, {"abc", 0.5}, {"", 0.5},
        {nullptr, 0.5}, {"0.7", 0.7}, {-3, 0.1},  {Json::array({1}), 0.5},
    };
    for (const auto& [in, want] : cases) EXPECT_DOUBLE_EQ(hl::audio_buffer_seconds(in), want) << in.dump();
}

TEST(ConstructionLogic, SyncOffsetTakesOnlyWholeNumbers) {
    const std::pair<Json, int> cases[] = {
        {25, 25}, {-1250, -1250}, {30.0, 30}, {12.5, 0}, {"40", 0}, {nullptr, 0}, {true, 0}, {1e12, 0},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(hl::sync_offset_ms(in), want) << in.dump();
}

TEST(ConstructionLogic, LoudnessCarryForwardRunsOnce) {
    struct Case {
        Json flag, mode;
        bool changed;
        Json mode_after;
    };
    const Case cases[] = {
        {nullptr, "tame", true, "off"},
        {false, "tame", true, "off"},
        {nullptr, "broadcast", true, "broadcast"},
        {true, "tame", false, "tame"},
    };
    for (const auto& c : cases) {
        Json flag = c.flag, mode = c.mode;
        EXPECT_EQ(hl::carry_loudness_forward(flag, mode), c.changed) << c.flag.dump() << c.mode.dump();
        EXPECT_EQ(mode, c.mode_after);
        EXPECT_EQ(flag, Json(true));
    }
}
}  // namespace VELMORA_UNITY_ID

// The sound settings as the host window hands them to the engine.

#include "velmora/config/setting_rows.h"
#include "velmora/ui/main_window/host_logic_construction.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
namespace hl = velmora::ui::host_logic;
using config::read_setting;

// The audio buffer is held to 0.1 to 2.0 s; a stored 0, a blank or a value that reads as no
// number is half a second.
TEST(ConstructionLogic, AudioBufferIsHeldInRangeAndBadValuesGiveHalfASecond) {
    const std::pair<Json, double> cases[] = {
        {0, 0.5},     {5, 2.0},     {0.05, 0.1},  {1.25, 1.25}, {"abc", 0.5}, {"", 0.5},
        {nullptr, 0.5}, {"0.7", 0.7}, {-3, 0.1},  {Json::array({1}), 0.5},
    };
    for (const auto& [in, want] : cases)
        EXPECT_DOUBLE_EQ(read_setting(config::setting::AudioBufferSeconds, &in), want) << in.dump();
}

// The lyric sync offset is a whole number of milliseconds within what the sync steps reach.
TEST(ConstructionLogic, SyncOffsetIsAWholeNumberWithinTheStepsReach) {
    const std::pair<Json, int> cases[] = {
        {25, 25}, {-1250, -1250}, {30.0, 30}, {12.5, 12}, {"40", 40}, {nullptr, 0}, {true, 0}, {1e12, 2000}, {"x", 0},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(read_setting(config::setting::SyncMs, &in), want) << in.dump();
}

TEST(ConstructionLogic, LoudnessCarryForwardRunsOnce) {
    struct Case {
        bool carried;
        const char* mode;
        bool changed;
        const char* mode_after;
    };
    const Case cases[] = {
        {false, "tame", true, "off"},
        {false, "level", true, "level"},
        {true, "tame", false, "tame"},
    };
    for (const auto& c : cases) {
        bool carried = c.carried;
        QString mode = QString::fromLatin1(c.mode);
        EXPECT_EQ(hl::carry_loudness_forward(carried, mode), c.changed) << c.mode;
        EXPECT_EQ(mode, QString::fromLatin1(c.mode_after));
        EXPECT_TRUE(carried);
    }
}
}  // namespace VELMORA_UNITY_ID

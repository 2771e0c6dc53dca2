// Limits of the live key, tempo and sync steps, and the song controls' texts.

#include "velmora/config/setting_rows.h"
#include "velmora/ui/main_window/show/host_logic_live.h"
#include "velmora/ui/main_window/show/host_logic_queueing.h"

#include <gtest/gtest.h>

#include <climits>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::host_logic;

// The arguments of live_key are the stored key, the step and the limit. The expected values are
// the stepped sum pulled into minus limit to plus limit, so a stored 6 stepped by -1 makes 5 and
// still lands on 4.
TEST(SongControlsLogic, StepsAreHeldWithinTheirLimits) {
    struct Case {
        const char* what;
        int got;
        int want;
    };
    // The INT_MAX and INT_MIN rows step past the ends of int, so the sum must not be formed in
    // plain int arithmetic before it is limited. Tempo is held to 50 to 150 and sync to -2000 to
    // 2000: 1990 + 25 is 2015, which becomes 2000.
    const Case cases[] = {
        {"key within the limit", live_key(2, 1, 4), 3},
        {"key at the limit", live_key(4, 1, 4), 4},
        {"a stored +6 comes back to +4 going up", live_key(6, 1, 4), 4},
        {"a stored +6 comes back to +4 going down", live_key(6, -1, 4), 4},
        {"a stored -6 comes back to -4", live_key(-6, 1, 4), -4},
        {"limit 0 keeps the key at 0", live_key(0, 1, 0), 0},
        {"limit 0 takes a stored key to 0", live_key(-3, -1, 0), 0},
        {"key far out of range", live_key(INT_MAX, 1, 4), 4},
        {"tempo at 150", live_tempo(150, 1), 150},
        {"tempo at 50", live_tempo(50, -1), 50},
        {"tempo within", live_tempo(100, -1), 99},
        {"sync up to the top", live_sync(1990, 25), 2000},
        {"sync at the bottom", live_sync(-2000, -25), -2000},
        {"sync below zero", live_sync(0, -25), -25},
        {"sync far out of range", live_sync(INT_MIN, -25), -2000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // A limit that is no number counts as 4, as in the queue controls.
    const velmora::json::Json four("four");
    // Starting at 4 makes the fallback visible: with a larger limit the step would give 5.
    EXPECT_EQ(live_key(4, 1, velmora::config::read_setting(velmora::config::setting::MaxKeySteps, &four)), 4);
}

// The texts are compared whole, so a change of wording, icon or line break has to be made here
// too.
TEST(SongControlsLogic, Texts) {
    EXPECT_EQ(mute_text(true), QStringLiteral("🔇 Muted"));
    EXPECT_EQ(mute_text(false), QStringLiteral("🔊 Mute"));
    EXPECT_EQ(dpi_title(), QStringLiteral("Display scaling"));
    EXPECT_EQ(dpi_message(true), QStringLiteral("Close and reopen Velmora Host for this to take effect.\n\nEverything may "
                                                "look a little smaller, but clicks line up with the buttons."));
    EXPECT_EQ(dpi_message(false),
              QStringLiteral("Close and reopen Velmora Host for this to take effect.\n\nBack to the desktop's exact scaling."));
}
}  // namespace VELMORA_UNITY_ID

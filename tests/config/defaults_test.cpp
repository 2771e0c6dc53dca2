/*
 * Pins the default settings and themes as ordered JSON tables: which keys they hold, in what
 * order, and in what number form. The tests read a table's keys through one helper and compare
 * positions, counts or dumped text with fixed values. The theme table ties the tests together: it
 * is the "theme" setting, the first preset, and the key list that the presets are measured
 * against. The tables are only read here, so the tests can run in any order.
 */
#include "velmora/config/defaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {

// Iteration follows the object's own order rather than the alphabet, so an index into the result
// is a position in the table.
std::vector<std::string> keys_of(const Json& obj) {
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
    return keys;
}

}  // namespace

TEST(Defaults, SettingsTableHasItsKeysInOrder) {
    const Json& d = config::DEFAULT_SETTINGS();
    std::vector<std::string> keys = keys_of(d);
    // ASSERT stops the test on a wrong count, because the fixed indexes below, up to 93, would
    // read past the end of a shorter vector.
    ASSERT_EQ(keys.size(), 94u);
    // Spot checks along the table: first, a few in the middle, last.
    EXPECT_EQ(keys[0], "library_folders");
    EXPECT_EQ(keys[7], "volume");
    EXPECT_EQ(keys[27], "studio_url");
    EXPECT_EQ(keys[48], "outputs");
    EXPECT_EQ(keys[52], "theme_name");
    EXPECT_EQ(keys[53], "theme");
    EXPECT_EQ(keys[70], "eq");
    EXPECT_EQ(keys[77], "last_backup_at");
    EXPECT_EQ(keys[93], "dpi_whole_steps");

    EXPECT_EQ(d["studio_url"], "http://127.0.0.1:8765");
    EXPECT_EQ(d["requests_rows_seen"], -1);
    EXPECT_EQ(d["break_message"], "Request slips at the KJ booth");
    EXPECT_EQ(d["theme_name"], "Velmora (dark + gold)");
    EXPECT_EQ(d["theme"], config::DEFAULT_THEME());
    // Comparing dumped text also checks the key order and the number form: 1000.0 in place of 1000
    // would fail here, although the two are equal as Json values.
    EXPECT_EQ(json::dumps(d["eq"]), R"({"low": 0, "mid": 0, "mid_f": 1000, "high": 0})");
    EXPECT_EQ(json::dumps(d["outputs"]),
              R"([{"enabled": true, "screen": -1}, {"enabled": false, "screen": -1}, {"enabled": false, "screen": -1}])");
    ASSERT_EQ(d["soundboard"].size(), 9u);
    ASSERT_EQ(d["memes"].size(), 9u);
    EXPECT_EQ(json::dumps(d["memes"][8]), R"({"path": "", "label": ""})");
    EXPECT_EQ(d["optin_pending"], Json::object());
}

TEST(Defaults, OnlyTheTwoFractionsAreDecimalNumbers) {
    // Looks at top-level values only, so numbers inside "eq" or "theme" are not covered by this
    // list.
    std::vector<std::string> floats;
    for (auto it = config::DEFAULT_SETTINGS().begin(); it != config::DEFAULT_SETTINGS().end(); ++it)
        if (it.value().is_number_float()) floats.push_back(it.key());
    EXPECT_EQ(floats, (std::vector<std::string>{"stop_fade_seconds", "audio_buffer_seconds"}));
    EXPECT_EQ(json::dumps(config::DEFAULT_SETTINGS()["stop_fade_seconds"]), "4.0");
}

TEST(Defaults, ThemePresetsAreCompleteAndInOrder) {
    const Json& presets = config::THEME_PRESETS();
    std::vector<std::string> names = keys_of(presets);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Velmora (dark + gold)", "Midnight Blue", "Neon Night", "Light", "Silver", "Pitch Black",
                         "Graphite", "Charcoal Blue", "Gunmetal", "Dark Ember", "Synthwave Sunset", "Emerald Lounge",
                         "Crimson Stage", "Ocean Deep", "Honky Tonk", "Royal Purple"}));
    std::vector<std::string> theme_keys = keys_of(config::DEFAULT_THEME());
    ASSERT_EQ(theme_keys.size(), 21u);
    EXPECT_EQ(theme_keys.front(), "window_bg");
    EXPECT_EQ(theme_keys.back(), "break_next");
    for (auto it = presets.begin(); it != presets.end(); ++it)
        EXPECT_EQ(keys_of(it.value()), theme_keys) << it.key();

    EXPECT_EQ(presets["Velmora (dark + gold)"], config::DEFAULT_THEME());
    const Json& light = presets["Light"];
    EXPECT_EQ(light["current_singer"], "#2e7d32");  // from the defaults
    EXPECT_EQ(light["marquee_bg"], "#000000");      // from the defaults
    EXPECT_EQ(light["accent"], "#a85d00");
    // "Neon Night" names current_singer last; it still sits in the default order.
    EXPECT_EQ(presets["Neon Night"]["current_singer"], "#7b1fa2");
    EXPECT_EQ(presets["Royal Purple"]["break_next"], "#ffd54f");
}
}  // namespace VELMORA_UNITY_ID

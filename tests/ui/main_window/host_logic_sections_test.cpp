// The section tabs' style sheet: theme colours with their fallbacks, the accent's tint, the glow.

#include "velmora/ui/main_window/host_logic_sections.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
namespace hl = velmora::ui::host_logic;

namespace {

// Builds the exact text the tests compare against. Muted (%1) serves twice, for the idle tab's
// text and the hover underline, and accent (%4) for both selected borders. The tint is a bare
// "r,g,b" triple, as the alpha of 80 stands in the pattern. Any change of spacing or rule order in
// section_tabs_css must be repeated here.
QString sheet(const QString& muted, const QString& text, const QString& tint, const QString& accent) {
    return QStringLiteral("QTabBar#sectionTabs::tab { padding: 4px 16px; margin: 2px 2px 0 2px; border: 1px solid "
                          "transparent; border-bottom: 3px solid transparent; color: %1; font-weight: 600; background: "
                          "transparent; }QTabBar#sectionTabs::tab:selected { color: %2; background: rgba(%3,80); "
                          "border: 1px solid %4; border-bottom: 3px solid %4; border-radius: 6px; }"
                          "QTabBar#sectionTabs::tab:hover:!selected { border-bottom: 3px solid %1; }")
        .arg(muted, text, tint, accent);
}

}  // namespace

TEST(SectionTabsCss, ColoursFallBackAndTheAccentTints) {
    // The tint is the accent's own channels in decimal: f0, a0, 20 gives 240,160,32.
    const QString house = sheet("#8a90a2", "#e8e8ec", "240,160,32", "#f0a020");
    const struct {
        const char* name;
        json::Json theme;
        QString want;
    } rows[] = {
        {"no value", nullptr, house},
        {"empty map", json::Json::object(), house},
        {"empty and missing keys", {{"accent", ""}, {"text", ""}}, house},
        {"not a map", json::Json::array({1, 2}), house},
        {"own colours", {{"accent", "#102030"}, {"muted_text", "#aaaaaa"}, {"text", "#ffffff"}},
         sheet("#aaaaaa", "#ffffff", "16,32,48", "#102030")},
        {"accent alone", {{"accent", "#ff0000"}}, sheet("#8a90a2", "#e8e8ec", "255,0,0", "#ff0000")},
        {"accent no colour", {{"accent", "notacolour"}}, sheet("#8a90a2", "#e8e8ec", "0,0,0", "notacolour")},
    };
    // With no glow passed the whole sheet must match. An accent that is no colour still goes into
    // the borders as written, while its tint becomes 0,0,0.
    for (const auto& row : rows) EXPECT_EQ(hl::section_tabs_css(row.theme, QString()), row.want) << row.name;
}

// Qt lets the later of two equally specific rules win, so the glow has to follow the sheet's own
// rules, with nothing added between or after.
TEST(SectionTabsCss, GlowStandsLastAndLeavesWithItsRule) {
    const QString glow = QStringLiteral("QTabBar#sectionTabs::tab:last { color: #00ff00; }");
    const QString with = hl::section_tabs_css(json::Json::object(), glow);
    EXPECT_TRUE(with.endsWith(QStringLiteral(":hover:!selected { border-bottom: 3px solid #8a90a2; }") + glow));
    EXPECT_TRUE(hl::section_tabs_css(json::Json::object(), QString())
                    .endsWith(QStringLiteral(":hover:!selected { border-bottom: 3px solid #8a90a2; }")));
}
}  // namespace VELMORA_UNITY_ID

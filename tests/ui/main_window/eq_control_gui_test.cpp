// The host window's side of the house EQ: one panel seeded from the engine and the saved presets,
// each change applied, cleaned and written at once, and the EQ button showing whether it is on.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "velmora/config/settings.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/eq/eq_panel.h"
#include "velmora/ui/main_window/show/host_logic_live.h"
#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/ui/main_window/main_window.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::json::Json;

namespace {

// The settings file as the settings writer leaves it once its queue is written.
QJsonObject on_disk(config::Settings& settings) {
    settings.flush();
    QFile f(settings.path());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

}  // namespace

TEST(EqControl, ButtonLook) {
    struct Case {
        const char* eq;
        const char* theme;
        const char* text;
        const char* style;
    };
    const Case cases[] = {
        {R"({"low":0,"mid":0,"mid_f":3000,"high":0})", R"({"accent":"#112233"})", "🎚 EQ", ""},
        {R"({"low":0,"mid":1.5,"mid_f":1000,"high":0})", R"({"accent":"#112233"})", "🎚 EQ ON",
         "color:#112233; font-weight:bold;"},
        {R"({"low":-3,"mid":0,"mid_f":1000,"high":0})", R"({})", "🎚 EQ ON", "color:#f2a33a; font-weight:bold;"},
        {R"({"low":0,"mid":0,"mid_f":1000,"high":2})", "null", "🎚 EQ ON", "color:#f2a33a; font-weight:bold;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eq);
        const auto look = ui::host_logic::eq_button_look(Json::parse(c.eq), Json::parse(c.theme));
        EXPECT_EQ(look.text, QString::fromUtf8(c.text));
        EXPECT_EQ(look.style, QString::fromUtf8(c.style));
    }
}

TEST(EqControl, OnePanelChangesAppliedCleanedAndSaved) {
    test::HostWindow host{QByteArray(R"({"eq_presets": {"Mine": {"low": 2, "mid": 0, "mid_f": 900, "high": 1}}})")};
    ui::MainWindow& w = host.window();
    EXPECT_EQ(test::probe(w).widgets().song.btn_eq->text(), QStringLiteral("🎚 EQ"));

    w.song_controls().open_eq();
    ui::EqPanel* panel = test::probe(w.song_controls()).eq_panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->custom, host.settings().get("eq_presets"));
    w.song_controls().open_eq();  // the same panel again, never a second one
    EXPECT_EQ(test::probe(w.song_controls()).eq_panel(), panel);
    EXPECT_EQ(w.findChildren<ui::EqPanel*>().size(), 1);

    // A value beyond the engine's limits is stored as the engine cleaned it.
    Q_EMIT panel->changed(Json::parse(R"({"low": 30, "mid": 0, "mid_f": 99999, "high": 0})"));
    EXPECT_EQ(test::probe(host.window()).playback()->eq(), host.settings().get("eq"));
    const QJsonObject eq = on_disk(host.settings()).value("eq").toObject();
    EXPECT_EQ(eq.value("low").toDouble(), 12.0);
    EXPECT_EQ(eq.value("mid_f").toDouble(), 6000.0);
    EXPECT_EQ(test::probe(w).widgets().song.btn_eq->text(), QStringLiteral("🎚 EQ ON"));

    // Presets are written whole and leave the button alone.
    Q_EMIT panel->presets_changed(Json::parse(R"({"Loud": {"low": 5, "mid": 0, "mid_f": 1000, "high": 5}})"));
    const QJsonObject presets = on_disk(host.settings()).value("eq_presets").toObject();
    EXPECT_EQ(presets.keys(), QStringList{QStringLiteral("Loud")});
    EXPECT_EQ(test::probe(w).widgets().song.btn_eq->text(), QStringLiteral("🎚 EQ ON"));

    Q_EMIT panel->changed(Json::parse(R"({"low": 0, "mid": 0, "mid_f": 2000, "high": 0})"));
    EXPECT_EQ(test::probe(w).widgets().song.btn_eq->text(), QStringLiteral("🎚 EQ"));
    EXPECT_TRUE(test::probe(w).widgets().song.btn_eq->styleSheet().isEmpty());
}

TEST(EqControl, PanelSeededFromTheEngineWithoutStoredPresets) {
    test::HostWindow host{QByteArray(R"({"eq": {"low": 40, "mid": 0, "mid_f": 50, "high": 0}})")};
    ui::MainWindow& w = host.window();
    // The stored EQ is taken cleaned, and the button shows it from the start.
    EXPECT_EQ(test::probe(host.window()).playback()->eq().value("low", 0.0), 12.0);
    EXPECT_EQ(test::probe(w).widgets().song.btn_eq->text(), QStringLiteral("🎚 EQ ON"));

    w.song_controls().open_eq();
    ASSERT_NE(test::probe(w.song_controls()).eq_panel(), nullptr);
    EXPECT_EQ(test::probe(w.song_controls()).eq_panel()->eq, test::probe(host.window()).playback()->eq());
    EXPECT_TRUE(test::probe(w.song_controls()).eq_panel()->custom.is_object());
    EXPECT_TRUE(test::probe(w.song_controls()).eq_panel()->custom.empty());
}

// A hand-edited settings file: a band that holds no number takes the band's default, a preset
// with one is left out, and the window, the EQ and the good presets work as ever.
TEST(EqControl, BadStoredValuesStopNeitherTheStartNorTheEqWindow) {
    struct Case {
        const char* eq;
        const char* odd_preset;
        const char* engine_eq;
    };
    const Case cases[] = {
        {R"({"low": "abc", "mid": 2, "mid_f": 1000, "high": 0})", R"({"low": "abc"})",
         R"({"low": 0, "mid": 2, "mid_f": 1000, "high": 0})"},
        {R"({"low": "3dB", "mid_f": [1000], "high": 1})", R"({"mid_f": [1000]})",
         R"({"low": 0, "mid": 0, "mid_f": 1000, "high": 1})"},
        {R"({"high": {"x": 1}, "mid_f": "900", "low": "-2"})", R"({"high": {"x": 1}})",
         R"({"low": -2, "mid": 0, "mid_f": 900, "high": 0})"},
        {R"("loud")", R"({"low": 1, "mid": "lots"})", R"({"low": 0, "mid": 0, "mid_f": 1000, "high": 0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eq);
        const QByteArray settings = QStringLiteral(R"({"eq": %1, "eq_presets": {"Odd": %2, "Good": {"low": 3, "mid": 0, "mid_f": 1000, "high": -1}}})")
                                        .arg(QLatin1String(c.eq), QLatin1String(c.odd_preset))
                                        .toUtf8();
        std::unique_ptr<test::HostWindow> host;
        ASSERT_NO_THROW(host = std::make_unique<test::HostWindow>(settings));
        ui::MainWindow& w = host->window();
        EXPECT_EQ(test::probe(w).playback()->eq(), Json::parse(c.engine_eq));

        w.song_controls().open_eq();
        ui::EqPanel* panel = test::probe(w.song_controls()).eq_panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->custom, Json::parse(R"({"Good": {"low": 3, "mid": 0, "mid_f": 1000, "high": -1}})"));
        EXPECT_EQ(panel->preset->findText(QStringLiteral("★ Odd")), -1);
        const int good = panel->preset->findText(QStringLiteral("★ Good"));
        ASSERT_GT(good, 0);
        Q_EMIT panel->preset->activated(good);
        EXPECT_EQ(test::probe(w).playback()->eq(), Json::parse(R"({"low": 3, "mid": 0, "mid_f": 1000, "high": -1})"));
        EXPECT_EQ(test::probe(w).widgets().song.btn_eq->text(), QStringLiteral("🎚 EQ ON"));
    }
}
}  // namespace VELMORA_UNITY_ID

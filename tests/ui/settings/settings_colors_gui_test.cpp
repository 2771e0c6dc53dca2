// The Colors page offscreen: what it shows from the stored look, presets and picks previewed on
// the whole application, and how each ending of the dialog leaves the look.

#include "tests/support/modal.h"
#include "tests/ui/settings/settings_fixture.h"
#include "tests/support/profile.h"
#include "velmora/config/defaults.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/ui/settings/color_button.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/theme_preview.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::dialogs::ColorButton;
using velmora::ui::dialogs::SettingsDialog;
using json::Json;
namespace dl = velmora::ui::dialogs;

namespace {

// Each test keeps the returned settings in a local declared before the dialog, so the dialog,
// which is handed the dereferenced object, is destroyed first.
std::unique_ptr<config::Settings> settings_with(const Json& stored) {
    return test::settings_file(stored, QStringLiteral("colors"));
}

// Collects the buttons into one object keyed like a theme, so a single comparison with a preset
// also fails on a missing or extra key.
Json shown_colours(SettingsDialog& d) {
    Json out = Json::object();
    for (const auto& [key, button] : d.color_btns) out[key.toStdString()] = button->color.toStdString();
    return out;
}

// Gives null for a key without a button. Callers use the result unchecked, so they must pass a key
// that the page shows.
ColorButton* button_of(SettingsDialog& d, const char* key) {
    for (const auto& [k, button] : d.color_btns)
        if (k == key) return button;
    return nullptr;
}

// Records what the Background Music windows were asked to show, and puts the application's
// style sheet back after each test.
class ColorsPage : public ::testing::Test {
protected:
    // The hook captures this fixture, so it must not outlive the test: TearDown clears it before
    // the fixture is destroyed.
    void SetUp() override {
        _sheet = qApp->styleSheet();
        dl::set_bgm_preview_hook([this](const Json& colours) { bgm_calls.push_back(colours); });
    }
    void TearDown() override {
        dl::set_bgm_preview_hook({});
        qApp->setStyleSheet(_sheet);
    }
    // One entry for each call of the hook, oldest first; the size counts previews and restores
    // together.
    std::vector<Json> bgm_calls;

private:
    QString _sheet;
};

const Json& preset(const char* name) { return config::THEME_PRESETS()[name]; }

}  // namespace

// The stored name and the stored colours disagree on purpose: the name only selects the list
// entry, while the buttons follow the stored theme. Only an exact name matches, so "light", an
// empty name and null all show the default entry.
TEST_F(ColorsPage, OpeningShowsTheStoredLookAndPreviewsNothing) {
    // A sheet no theme would build, so a preview during opening could not go unnoticed.
    qApp->setStyleSheet("QLabel { color: #123456; }");
    Json stored_theme = preset("Midnight Blue");
    stored_theme["accent"] = "#010203";
    stored_theme.erase("wave_cursor");  // a key missing from the stored theme shows its default
    const struct {
        Json name;
        const char* shown;
    } names[] = {{"Light", "Light"}, {"", "Velmora (dark + gold)"}, {"light", "Velmora (dark + gold)"},
                 {nullptr, "Velmora (dark + gold)"}};
    for (const auto& c : names) {
        auto s = settings_with({{"theme_name", c.name}, {"theme", stored_theme}, {"font_size", 12.7}});
        SettingsDialog d(*s, nullptr);
        d.ensure_all_pages();
        EXPECT_EQ(d.preset->currentText(), c.shown);
        EXPECT_EQ(d.preset->count(), 16);
        ASSERT_EQ(d.color_btns.size(), 21);
        Json expected = stored_theme;
        expected["wave_cursor"] = config::DEFAULT_THEME()["wave_cursor"];
        for (const auto& [key, button] : d.color_btns)
            EXPECT_EQ(button->color.toStdString(), expected[key.toStdString()].get<std::string>()) << key.toStdString();
        EXPECT_EQ(d.font_size->value(), 12);  // the fraction is dropped
        EXPECT_FALSE(d._qss_before.has_value());
    }
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: #123456; }");
    EXPECT_TRUE(bgm_calls.empty());

    // Sizes outside 8 to 18 end at the nearer limit, 3 as 8 and 40 as 18. A value that is not a
    // number gives 10, the size also used when none is stored.
    for (const auto& [stored, shown] : std::vector<std::pair<Json, int>>{{3, 8}, {40, 18}, {"big", 10}}) {
        auto s = settings_with({{"font_size", stored}});
        SettingsDialog d(*s, nullptr);
        d.ensure_all_pages();
        EXPECT_EQ(d.font_size->value(), shown) << stored;
    }
}

TEST_F(ColorsPage, GridPairsEachLabelWithItsButtonTwoAPairsRow) {
    auto s = settings_with(Json::object());
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    // The grid is reached from a button: it is the second item in the layout of that button's
    // parent. Putting another item ahead of it makes this lookup miss.
    auto* grid = qobject_cast<QGridLayout*>(button_of(d, "window_bg")->parentWidget()->layout()->itemAt(1)->layout());
    ASSERT_NE(grid, nullptr);
    // 21 colours at two a row fill ten rows and leave one for the eleventh. Labels stand in
    // columns 0 and 2, each with its button to the right.
    EXPECT_EQ(grid->rowCount(), 11);
    auto text_at = [&](int r, int c) {
        QLayoutItem* item = grid->itemAtPosition(r, c);
        // An empty cell or a widget that is not a label reads as an empty string instead of
        // crashing the test.
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        return label ? label->text() : QString();
    };
    EXPECT_EQ(text_at(0, 0), "Window background");
    EXPECT_EQ(text_at(0, 2), "Panels");
    EXPECT_EQ(text_at(9, 2), "Singer display names");
    EXPECT_EQ(text_at(10, 0), "Singer display next-up name");
    EXPECT_EQ(grid->itemAtPosition(10, 1)->widget(), button_of(d, "break_next"));
    EXPECT_EQ(grid->itemAtPosition(10, 2), nullptr);
}

TEST_F(ColorsPage, APresetChangeSetsEveryButtonAndPreviewsOnceResetPreviewsAgain) {
    auto s = settings_with({{"font_size", 13}});
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    d.preset->setCurrentText("Light");
    EXPECT_EQ(shown_colours(d), preset("Light"));
    // Every button changed, yet there is one call: setting a button's colour from code is silent,
    // and the preview runs once for the whole preset.
    ASSERT_EQ(bgm_calls.size(), 1u);
    EXPECT_EQ(bgm_calls[0], preset("Light"));
    EXPECT_EQ(qApp->styleSheet(), config::build_qss(preset("Light"), 13));

    d.preset->setCurrentText("Light");  // the entry already chosen: no change, nothing loaded
    EXPECT_EQ(bgm_calls.size(), 1u);

    button_of(d, "accent")->set_color("#00ff00");  // by hand: emits nothing
    EXPECT_EQ(bgm_calls.size(), 1u);
    QPushButton* reset = nullptr;
    for (auto* b : d.findChildren<QPushButton*>())
        if (b->text() == "↺ Reset colors") reset = b;
    ASSERT_NE(reset, nullptr);
    // Reset goes back to the preset selected in the list, here Light, and previews although the
    // selection itself does not change.
    reset->click();
    EXPECT_EQ(bgm_calls.size(), 2u);
    EXPECT_EQ(button_of(d, "accent")->color.toStdString(), preset("Light")["accent"].get<std::string>());
}

TEST_F(ColorsPage, PickingAColourPreviewsEvenTheSameOneACancelledPickerDoesNot) {
    auto s = settings_with(Json::object());
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    ColorButton* text = button_of(d, "text");
    const QString before = text->color;

    // The answer is arranged before the click, because the click returns only after the picker has
    // closed.
    test::answer_modal<QColorDialog>([](QColorDialog* box) { box->reject(); });
    text->click();
    EXPECT_TRUE(bgm_calls.empty());
    EXPECT_FALSE(d._qss_before.has_value());

    test::answer_modal<QColorDialog>([](QColorDialog* box) { box->accept(); });  // the same colour
    text->click();
    ASSERT_EQ(bgm_calls.size(), 1u);
    EXPECT_EQ(bgm_calls[0]["text"], before.toStdString());

    // The text size alone previews nothing; the next preview takes it.
    d.font_size->setValue(16);
    EXPECT_EQ(bgm_calls.size(), 1u);
    test::answer_modal<QColorDialog>([](QColorDialog* box) {
        box->setCurrentColor(QColor("#ff0000"));
        box->accept();
    });
    text->click();
    ASSERT_EQ(bgm_calls.size(), 2u);
    // The hook receives the whole set of colours, not just the one picked, so the expectation
    // starts from the full default theme.
    Json expected = config::DEFAULT_THEME();
    expected["text"] = "#ff0000";
    EXPECT_EQ(bgm_calls[1], expected);
    EXPECT_EQ(qApp->styleSheet(), config::build_qss(expected, 16));
}

TEST_F(ColorsPage, EveryEndingButSaveRestoresTheFirstCapturedSheetAndTheSavedColours) {
    Json saved_theme = preset("Ocean Deep");
    // The empty sheet is a case of its own: a captured empty string must still count as captured,
    // or cancelling would leave the preview in place.
    for (const char* before : {"", "QToolTip { color: #abcdef; }"}) {
        for (const bool cancel : {true, false}) {
            bgm_calls.clear();
            qApp->setStyleSheet(before);
            auto s = settings_with({{"theme", saved_theme}});
            SettingsDialog d(*s, nullptr);
            d.ensure_all_pages();
            d.preset->setCurrentText("Neon Night");
            // The second preview runs while the first one's sheet is applied. Capturing again here
            // would make cancelling return to Neon Night instead of the sheet from before the
            // dialog.
            d.preset->setCurrentText("Light");
            ASSERT_TRUE(d._qss_before.has_value());
            EXPECT_EQ(*d._qss_before, before);
            const QString previewed = qApp->styleSheet();
            ASSERT_NE(previewed, before);
            if (cancel) {
                d.reject();
                EXPECT_EQ(qApp->styleSheet(), before);
                // Two previews and one restore, which hands the music windows the saved theme.
                // Accepting makes no further call, so the count stays at two there.
                ASSERT_EQ(bgm_calls.size(), 3u);
                EXPECT_EQ(bgm_calls.back(), saved_theme);
            } else {
                d.accept();
                EXPECT_EQ(qApp->styleSheet(), previewed);
                EXPECT_EQ(bgm_calls.size(), 2u);
            }
        }
    }

    // Without a preview no ending touches the look; a text size change alone captures nothing.
    qApp->setStyleSheet("QLabel {}");
    auto s = settings_with(Json::object());
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    d.font_size->setValue(17);
    d.reject();
    EXPECT_EQ(qApp->styleSheet(), "QLabel {}");
    // The two calls are left over from the last pass of the loop, which accepted; an unchanged
    // count means this dialog made none.
    EXPECT_EQ(bgm_calls.size(), 2u);
}

TEST_F(ColorsPage, AFailingMusicWindowNeitherStopsThePreviewNorTheRestore) {
    // Replaces the recording hook from SetUp, so it throws on the preview and again on the
    // restore. The application's sheet has to change both times regardless.
    dl::set_bgm_preview_hook([](const Json&) { throw std::runtime_error("window gone"); });
    qApp->setStyleSheet("QLabel {}");
    auto s = settings_with(Json::object());
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    d.preset->setCurrentText("Silver");
    EXPECT_EQ(qApp->styleSheet(), config::build_qss(preset("Silver"), 10));
    d.reject();
    EXPECT_EQ(qApp->styleSheet(), "QLabel {}");
    EXPECT_EQ(d.result(), QDialog::Rejected);
}
}  // namespace VELMORA_UNITY_ID

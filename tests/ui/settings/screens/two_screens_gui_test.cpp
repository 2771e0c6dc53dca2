// The Video Outputs page with two monitors (the offscreen platform reads them from
// two_screens.json beside this file): the list of places and Save's refusal of a clash.

#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "velmora/config/settings.h"
#include "velmora/ui/settings/dialogs.h"
#include "velmora/ui/settings/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::dialogs::SettingsDialog;
using json::Json;

TEST(TwoScreens, ListsBothMonitorsAndRefusesTwoOutputsOnOne) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with the offscreen screen file";
    EXPECT_EQ(ui::dialogs::screen_choices(),
              (QList<ui::dialogs::ScreenChoice>{{"Window (movable)", -1},
                                                {"Monitor 1: DESK (1920x1080)", 0},
                                                {"Monitor 2: TV (1280x720)", 1}}));

    const QString path = test::make_temp_dir(QStringLiteral("two")) + "/settings.json";
    test::write_file(path, R"({"outputs": [{"enabled": true, "screen": 0}, {"enabled": false, "screen": 0},
                                           {"enabled": true, "screen": 1}]})");
    config::Settings s(path);
    SettingsDialog d(s, nullptr, nullptr, QStringLiteral("Video Outputs"));
    d.ensure_all_pages();
    d.show();
    EXPECT_EQ(d.out_screen[1]->currentIndex(), 1);  // Vid 2 off, on the same monitor as Vid 1
    EXPECT_EQ(d.out_screen[2]->currentIndex(), 2);

    // Vid 2 switched on, still on monitor 1: refused, the dialog stays open with every edit.
    d.out_enabled[1]->setChecked(true);
    d.auto_delay->setValue(42);
    test::ModalAnswer answer(QStringLiteral("OK"));
    d.save_settings();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.seen().title, "Monitors");
    EXPECT_EQ(answer.seen().text, "Two outputs are set to the same monitor. Pick different monitors.");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(d.findChild<QTabWidget*>()->currentIndex(), 1);
    EXPECT_TRUE(d.out_enabled[1]->isChecked());
    EXPECT_EQ(d.auto_delay->value(), 42);

    // Vid 2 as a window: Save goes through.
    d.out_screen[1]->setCurrentIndex(0);
    d.save_settings();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.data["outputs"], Json::parse(R"([{"enabled": true, "screen": 0}, {"enabled": true, "screen": -1},
                                                 {"enabled": true, "screen": 1}])"));
    EXPECT_EQ(d.data["auto_play_delay"], 42);
}
}  // namespace VELMORA_UNITY_ID

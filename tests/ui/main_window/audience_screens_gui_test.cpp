// The host window's side of the audience screens that stands on its own: the players' device
// pair from the settings and the Singer Display button following the real state.

#include "tests/support/host_window.h"
#include "velmora/config/settings.h"
#include "velmora/ui/main_window/main_window.h"

#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velmora;

TEST(AudienceScreens, AudioDevicesFollowTheSettings) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    w.settings.set("audio_device", json::Json(""));
    w.settings.set("sfx_device", json::Json("same"));
    EXPECT_EQ(w._audio_devices(), std::make_pair(QStringLiteral("auto"), QStringLiteral("auto")));
    w.settings.set("audio_device", json::Json("wasapi/{a}"));
    w.settings.set("sfx_device", json::Json("wasapi/{b}"));
    EXPECT_EQ(w._audio_devices(), std::make_pair(QStringLiteral("wasapi/{a}"), QStringLiteral("wasapi/{b}")));
    w.settings.set("sfx_device", json::Json(nullptr));
    EXPECT_EQ(w._audio_devices(), std::make_pair(QStringLiteral("wasapi/{a}"), QStringLiteral("wasapi/{a}")));
}

TEST(AudienceScreens, DisplayButtonFollowsTheStateWithoutItsToggleHandler) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    QPushButton* b = w.btn_display;
    ASSERT_NE(b, nullptr);
    QSignalSpy toggled(b, &QPushButton::toggled);

    w.display_on = true;
    w._sync_display_button();
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(b->text(), QStringLiteral("Singer Display: ON"));

    w.display_on = false;
    w._sync_display_button();
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(b->text(), QStringLiteral("Singer Display: OFF"));
    EXPECT_EQ(toggled.count(), 0);
    EXPECT_FALSE(b->signalsBlocked());

    // Checked but labelled wrongly: only the label is corrected.
    b->blockSignals(true);
    b->setChecked(true);
    b->blockSignals(false);
    w.display_on = true;
    b->setText(QStringLiteral("x"));
    w._sync_display_button();
    EXPECT_EQ(b->text(), QStringLiteral("Singer Display: ON"));
    EXPECT_EQ(toggled.count(), 0);
}

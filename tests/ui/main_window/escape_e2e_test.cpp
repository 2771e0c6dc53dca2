// Escape on a real X server, pressed as a keyboard does (xdotool): in the library search box it
// clears the search (or stops the effects while they run); in a window of its own (the background
// music's window, the EQ tool window, Settings) it hides or closes that window and leaves the
// effects alone; anywhere else in the host window it stops the effects; while something else has taken Escape over (the tour), it leaves the key
// to that.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/eq/eq_panel.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/frame/music_room.h"
#include "velmora/ui/main_window/admin/settings_apply.h"
#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/widgets/stepper.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_ESCAPE_ON_SCREEN";

}  // namespace

TEST(EscapeInXServer, EachWindowAndTheSearchBoxGetTheirOwn) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside EscapeOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString display = qEnvironmentVariable("DISPLAY");
    test::HostWindow host(QByteArray(R"({"crash_reports": false})"));
    ui::MainWindow& w = host.window();
    test::probe(test::probe(w).music_control()).set_music(new bgm::BackgroundMusic(test::probe(w).playback(), QString(), json::Json::object(), &w));
    ui::Soundboard& pads = w.soundboard();
    // A sound effect playing for the next hour, as far as the window can tell.
    const auto play_effect = [&] { test::probe(pads).set_sfx_until(double(QDateTime::currentSecsSinceEpoch()) + 3600.0); };
    const auto escape = [&] { test::xdotool(display, {QStringLiteral("key"), QStringLiteral("Escape")}); };
    w.setGeometry(0, 0, 1600, 1000);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == &w; }, 20000));

    // The search box: Escape clears the search.
    QLineEdit* search = test::probe(w).widgets().library.search;
    search->setFocus();
    ASSERT_TRUE(test::wait_until([&] { return search->hasFocus(); }, 20000));
    search->setText(QStringLiteral("love"));
    escape();
    ASSERT_TRUE(test::wait_until([&] { return search->text().isEmpty(); }, 20000)) << "the search was not cleared";
    // ... and while an effect plays, it stops the effect and keeps the search.
    search->setText(QStringLiteral("love"));
    play_effect();
    escape();
    ASSERT_TRUE(test::wait_until([&] { return !pads.effects_running(); }, 20000)) << "the effect went on";
    EXPECT_EQ(search->text(), QStringLiteral("love"));

    // The library table: Escape goes back to the search, its text selected.
    test::probe(w).widgets().library.lib_view->setFocus();
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).widgets().library.lib_view->hasFocus(); }, 20000));
    escape();
    ASSERT_TRUE(test::wait_until([&] { return search->hasFocus(); }, 20000)) << "the search box got no focus";
    EXPECT_EQ(search->selectedText(), QStringLiteral("love"));

    // Elsewhere in the host window, Escape stops the effects.
    test::probe(w).widgets().song.vol->setFocus();
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).widgets().song.vol->hasFocus(); }, 20000));
    play_effect();
    escape();
    ASSERT_TRUE(test::wait_until([&] { return !pads.effects_running(); }, 20000)) << "the effect went on";
    EXPECT_EQ(search->text(), QStringLiteral("love"));

    // The background music in a window of its own: Escape hides it; the effect plays on.
    ui::bgm_window::BgmWindow* music = w.sections().ensure_bgm_win();
    ASSERT_NE(music, nullptr);
    test::probe(w.sections()).music_room().pop_out();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(music));
    music->activateWindow();
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == music; }, 20000));
    play_effect();
    escape();
    ASSERT_TRUE(test::wait_until([&] { return !music->isVisible(); }, 20000)) << "the music window stayed";
    EXPECT_TRUE(pads.effects_running());
    // Back in the host window, its own Escape again.
    w.activateWindow();
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == &w; }, 20000));
    escape();
    ASSERT_TRUE(test::wait_until([&] { return !pads.effects_running(); }, 20000)) << "the effect went on";

    // The EQ, a tool window over the host window: Escape closes it; the effect plays on.
    w.song_controls().open_eq();
    ui::EqPanel* eq = test::probe(w.song_controls()).eq_panel();
    ASSERT_NE(eq, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(eq));
    eq->activateWindow();
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == eq; }, 20000));
    play_effect();
    escape();
    ASSERT_TRUE(test::wait_until([&] { return !eq->isVisible(); }, 20000)) << "the EQ stayed open";
    EXPECT_TRUE(pads.effects_running());
    pads.stop_all_effects();

    // Settings, a modal dialog: Escape closes it (its exec() returns) and the effect plays on.
    bool pressed = false;
    test::answer_modal_widget([&](QWidget* dialog) {
        if (!dialog->inherits("velmora::ui::dialogs::SettingsDialog")) return false;
        dialog->activateWindow();
        if (!test::wait_until([&] { return QApplication::activeWindow() == dialog; }, 20000)) return false;
        escape();
        pressed = true;
        // Should the key go astray, the dialog still closes, and the test fails below.
        QTimer::singleShot(20000, dialog, [dialog, &pressed] {
            pressed = false;
            dialog->close();
        });
        return true;
    });
    play_effect();
    test::probe(w).settings_apply().open_settings(QString());
    EXPECT_TRUE(pressed) << "Escape did not close Settings";
    EXPECT_TRUE(pads.effects_running());
    pads.stop_all_effects();
    w.activateWindow();
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == &w; }, 20000));

    // While something else takes Escape over (the tour pauses the window's own and makes one of
    // its own), the search box leaves the key to it.
    QShortcut* own = nullptr;
    for (QShortcut* s : w.findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        if (s->key() == QKeySequence(Qt::Key_Escape)) own = s;
    ASSERT_NE(own, nullptr);
    own->setEnabled(false);
    QShortcut other(QKeySequence(Qt::Key_Escape), &w);
    other.setContext(Qt::ApplicationShortcut);
    int taken = 0;
    QObject::connect(&other, &QShortcut::activated, &w, [&] { ++taken; });
    search->setFocus();
    ASSERT_TRUE(test::wait_until([&] { return search->hasFocus(); }, 20000));
    escape();
    ASSERT_TRUE(test::wait_until([&] { return taken == 1; }, 20000)) << "the other Escape never fired";
    EXPECT_EQ(search->text(), QStringLiteral("love"));
    own->setEnabled(true);
}

TEST(EscapeOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN,
                                   QStringLiteral("EscapeInXServer.EachWindowAndTheSearchBoxGetTheirOwn"), 120000);
}

}  // namespace VELMORA_UNITY_ID

// The music browser in the host window on a real X server, background music on over the real
// mpv, with a home folder holding a Music folder of 2,000 songs in artist subfolders: the browser
// opens at ~/Music, typing finds a song in a subfolder, a double-click on its Length cell starts
// it on the music deck, and the settings file then holds the folder and the column layout.
//
// VELMORA_TEST_SHOT_DIR=<folder>: where the picture of the browser goes (else a temporary folder).

#include "tests/support/fake_mpv.h"
#include "tests/support/host_window.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/song_table.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "tests/support/probes.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_BROWSER_ON_SCREEN";
// The home the run on the X server takes for its own (its test main gives it a profile's home).
const char* const MUSIC_HOME = "VELMORA_TEST_BROWSER_HOME";
const char* const SONG = "/Music/Rock/Ada Greene/Ada Greene - Coffee at Noon.mp3";

// ~/Music: 40 songs of its own and 1,960 in 14 genre folders of 7 artists each; one of them a
// real 20 s tone, the rest empty files.
void make_music(const QString& home) {
    static const char* const GENRES[] = {"Rock", "Jazz", "Soul", "Country", "Disco", "Blues", "Latin",
                                         "Reggae", "Swing", "Pop", "Funk", "Folk", "Metal", "Gospel"};
    const QString music = home + QStringLiteral("/Music");
    for (int i = 0; i < 40; ++i)
        test::write_file(music + QStringLiteral("/Party Band - Dance Floor %1.mp3").arg(i + 1, 2, 10, QChar(u'0')), "");
    for (int g = 0; g < 14; ++g)
        for (int a = 0; a < 7; ++a)
            for (int s = 0; s < 20; ++s) {
                const QString artist = QStringLiteral("%1 Artist %2").arg(QString::fromLatin1(GENRES[g])).arg(a + 1);
                const QString dir = music + QStringLiteral("/%1/%2").arg(QString::fromLatin1(GENRES[g]), artist);
                if (g == 0 && a == 0 && s == 0) continue;  // the real song's place
                test::write_file(dir + QStringLiteral("/%1 - Song Number %2.mp3").arg(artist).arg(s + 1), "");
            }
    QDir().mkpath(home + QStringLiteral("/Music/Rock/Ada Greene"));
    test::make_tone(home + QString::fromLatin1(SONG), 20.0);
}

}  // namespace

TEST(BgmBrowserInXServer, OpensAtMusicFindsSubfolderSongsAndPlaysADoubleClick) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside BgmBrowserOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::use_runtime_dir_in_profile();
    ASSERT_FALSE(qEnvironmentVariableIsEmpty(MUSIC_HOME));
    qputenv("HOME", qgetenv(MUSIC_HOME));
    const QString music = QDir::homePath() + QStringLiteral("/Music");
    const QString song = QDir::homePath() + QString::fromLatin1(SONG);
    ASSERT_TRUE(QFile::exists(song));
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    const QString pins = QStringLiteral(R"(["%1/Rock", "%1/Jazz", "/media/usb/Party Mix"])").arg(music);
    test::HostWindow host(QStringLiteral(R"({"crash_reports": false, "hwdec": "no", "bgm": {"bgm_pins": %1}})")
                              .arg(pins)
                              .toUtf8(),
                          mpv, QString(), /*start_players=*/true);
    ui::MainWindow& w = host.window();
    w.setGeometry(0, 0, 1920, 1050);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).music_control().music() != nullptr; }, 60000));
    test::probe(w).widgets().sections.section_tabs->setCurrentIndex(1);
    ui::bgm_window::BgmWindow* b = w.sections().bgm_win();
    ASSERT_NE(b, nullptr);
    w.raise();
    w.activateWindow();

    // At ~/Music, its own 40 songs listed, the tree standing on it.
    ASSERT_TRUE(test::wait_until([&] { return b->_folder == music && b->table->rowCount() == 40; }, 30000))
        << b->_folder.toStdString() << " " << b->table->rowCount();
    EXPECT_EQ(b->found->text(), QStringLiteral("40 songs"));
    EXPECT_EQ(b->fs->filePath(b->tree->currentIndex()), music);

    // Typing searches the subfolders too.
    b->search->setFocus();
    QTest::keyClicks(b->search, QStringLiteral("coffee noon"));
    ASSERT_TRUE(test::wait_until(
        [&] { return b->table->rowCount() >= 1 && b->table->item(0, 1)->data(ui::bgm_window::ROLE).toString() == song; },
        30000))
        << b->found->text().toStdString();
    EXPECT_EQ(b->found->text(), QStringLiteral("1 song found"));
    QCoreApplication::sendPostedEvents();  // the found row drawn before the screenshot
    QCoreApplication::processEvents();
    const QString shots = qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
    const QString dir = shots.isEmpty() ? test::make_temp_dir(QStringLiteral("shots")) : shots;
    EXPECT_FALSE(test::screen_shot(dir + QStringLiteral("/bgm-browser.png")).isNull());

    // A double-click on the Length cell, by the X server's own pointer, plays the row's song on
    // the music deck.
    const QPoint at = b->table->viewport()->mapToGlobal(b->table->visualRect(b->table->model()->index(0, 3)).center());
    test::xdotool(qEnvironmentVariable("DISPLAY"),
                  {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                   QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                   QStringLiteral("1")});
    ASSERT_TRUE(test::wait_until([&] { return b->bgm->current() == song && b->bgm->level() > 0.0; }, 30000))
        << b->bgm->current().toStdString() << " level " << b->bgm->level();

    // Closing writes the options: the open folder and the column layout.
    w.close();
    QFile f(host.settings().path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject opt = QJsonDocument::fromJson(f.readAll()).object().value("bgm").toObject();
    EXPECT_EQ(opt.value("bgm_folder").toString(), music);
    EXPECT_FALSE(opt.value("bgm_cols").toString().isEmpty());
    EXPECT_EQ(opt.value("bgm_pins").toArray().size(), 3);
}

TEST(BgmBrowserOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    for (const char* tool : {"import", "xdotool", "mpv", "ffmpeg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    const QString home = test::make_temp_dir(QStringLiteral("home"));
    make_music(home);
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN,
                                   QStringLiteral("BgmBrowserInXServer.OpensAtMusicFindsSubfolderSongsAndPlaysADoubleClick"),
                                   180000, {QStringLiteral("VELMORA_MPV_EXTRA=--vo=x11 --ao=null"),
                                            QString::fromLatin1(MUSIC_HOME) + u'=' + home});
}
}  // namespace VELMORA_UNITY_ID

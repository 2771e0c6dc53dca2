// One song made through the make-a-song dialog on a real X server: opened for a song over the
// host window, it takes the song file that lands in the fake home's Downloads folder by itself,
// gets pasted lyrics, and "Make it" has the fake studio (a scripted server on 127.0.0.1) turn it
// into the MP4 in the new-songs folder. With VELMORA_TEST_SHOT_DIR set, the screenshot of the
// dialog before "Make it" stays in that folder.

#include "tests/support/host_window.h"
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/base/log.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/song_maker/make_dialog.h"
#include "velmora/ui/song_maker/song_maker.h"
#include "tests/support/probes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QWindow>
#include <gtest/gtest.h>

#include <mutex>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Decides which of the two tests below does the work: with the variable set the first one runs and
// the second skips, without it the other way round.
const char* const MAKE_ON_SCREEN = "VELMORA_MAKE_SONG_ON_SCREEN";

}  // namespace

TEST(MakeSongInXServer, ADownloadedSongIsMadeIntoAKaraokeVideo) {
    if (qEnvironmentVariableIsEmpty(MAKE_ON_SCREEN)) GTEST_SKIP() << "runs inside MakeSongOnScreen.OnAPrivateXServer";
    // Another platform plugin would draw nothing on the X server, and the screenshot would show
    // nothing of the dialog.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString shots = qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
    const QString shot_dir = shots.isEmpty() ? test::make_temp_dir(QStringLiteral("shots")) : shots;

    const QString home = test::make_temp_dir(QStringLiteral("home"));
    // Changed before the host window and the dialog exist, so what they look up under the home
    // folder is found in the temporary one.
    qputenv("HOME", home.toUtf8());
    QDir(home).mkpath(QStringLiteral("Downloads"));
    const QString out = test::make_temp_dir(QStringLiteral("New Songs"));
    test::HttpsServer studio(false, true);
    ASSERT_TRUE(studio.ok());
    // Both values are filled in by one arg() call, so a '%' followed by a digit inside the first
    // value is not taken for a place to fill.
    test::HostWindow host(QStringLiteral(R"({"studio_url": "%1", "songmaker_beta": true, "songmaker_folder": "%2",
                                             "crash_reports": false})")
                              .arg(studio.url(), out)
                              .toUtf8());
    ui::MainWindow& win = host.window();
    win.show();
    // The job's waits return at once, so the scripted answers are used up without real delays.
    ui::song_maker::get_maker(test::probe(win).song_maker_link()).pause = [](double) {};

    ui::song_maker::open_make_dialog(test::probe(win).song_maker_link(), &win, QStringLiteral("Avery Lane"),
                                     QStringLiteral("Blue Door"), QStringLiteral("Sam"));
    // The dialog is looked up as a child of the host window it was opened over, and there must be
    // exactly one.
    const auto dialogs = win.findChildren<ui::song_maker::MakeSongDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    ui::song_maker::MakeSongDialog* d = dialogs.front();
    ASSERT_TRUE(d->isVisible());

    // The download lands and stops growing; the watch's own ticks take it.
    QFile song(home + QStringLiteral("/Downloads/Avery Lane - Blue Door.mp3"));
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.write(QByteArray(300000, '\0'));
    // Closing writes out what is still buffered, so the size on disk reaches 300000 bytes and then
    // stays there.
    song.close();
    // The first look at the file just notes its size; a later one that sees the same size can take
    // it. The long limit leaves room for several ticks.
    ASSERT_TRUE(test::wait_until([&] { return d->file == song.fileName(); }, 20000));
    EXPECT_TRUE(d->lbl_file->text().contains(QStringLiteral("Avery Lane - Blue Door.mp3")));
    d->ed_lyrics->setPlainText(QStringLiteral("Blue door, blue door\nopen up for me"));
    ASSERT_TRUE(d->btn_make->isEnabled());
    d->raise();
    d->activateWindow();
    // A shown window may not be on the display yet, and a grab taken too early would miss it.
    ASSERT_TRUE(test::wait_until([&] { return d->windowHandle() && d->windowHandle()->isExposed(); }));
    d->repaint();  // drawn and handed to the display before the grab
    ASSERT_TRUE(test::wait_for_zero_timers());
    QImage shot;
    // The grab is repeated until it gives an image, and the last try is kept in `shot`.
    ASSERT_TRUE(test::wait_until(
        [&] { return !(shot = test::screen_shot(shot_dir + QStringLiteral("/make_song.png"))).isNull(); }, 30000));

    // The server hands out its replies in the order they are queued, so these follow the job's
    // requests step by step: reachable, project made, ready, accepted, done with a video, and then
    // the video itself. A new request in the job needs its reply at the same place here.
    studio.push(test::Reply::with(200, "{}"));  // the studio answers the reachability test
    studio.push(test::Reply::with(200, R"({"id": "p-9"})"));
    studio.push(test::Reply::with(200, R"({"status": "ready"})"));
    studio.push(test::Reply::with(200, "{}"));
    studio.push(test::Reply::with(200, R"({"status": "done", "has_video": true})"));
    // 70000 bytes of filler; the size is compared with the finished file further down.
    test::Reply video = test::Reply::with(200, QByteArray(70000, 'v'));
    video.content_type = "video/mp4";
    studio.push(video);
    std::mutex m;
    QStringList lines;  // the job's thread logs too
    // In place before the click, because the line about the click is one of those checked.
    const int sink = log::add_sink([&](const log::Record& r) {
        std::lock_guard lock(m);
        lines << r.text;
    });
    d->btn_make->click();

    auto& jobs = ui::song_maker::get_maker(test::probe(win).song_maker_link()).jobs;
    // The job appears some time after the click, so its arrival is waited for before front() is
    // used.
    ASSERT_TRUE(test::wait_until([&] { return jobs.size() == 1; }, 30000));
    const auto job = jobs.front();
    // On a timeout the job's own text is printed, which tells at which step it stopped.
    ASSERT_TRUE(test::wait_until([&] { return job->state() == QLatin1String("ready"); }, 60000)) << job->text().toStdString();
    // The name is built from the artist and title given on opening, and the folder is the one from
    // the settings above.
    const QString made = QDir(out).filePath(QStringLiteral("Avery Lane - Blue Door.mp4"));
    EXPECT_EQ(job->result(), made);
    EXPECT_EQ(QFileInfo(made).size(), 70000);
    EXPECT_EQ(job->lyrics, QStringLiteral("Blue door, blue door\nopen up for me"));
    EXPECT_EQ(job->singer(), QStringLiteral("Sam"));

    // No more lines can be added after this, so the list is read without the lock.
    log::remove_sink(sink);
    const QString log = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("song maker: Make it clicked for 'Avery Lane - Blue Door' (file: ") +
                             song.fileName() + QLatin1Char(')')));
    EXPECT_TRUE(log.contains(QStringLiteral("🎵 Making 'Avery Lane - Blue Door' - you'll get a notice when it's ready")));
}

TEST(MakeSongOnScreen, OnAPrivateXServer) {
    // The run on the private display has the variable set and skips here, so it does not start
    // another server in turn.
    if (!qEnvironmentVariableIsEmpty(MAKE_ON_SCREEN)) GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty()) GTEST_SKIP() << "import is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    // The limit of 180000 is above the long waits named in the inner test, 20000 + 30000 + 30000 +
    // 60000 = 140000. The test name is passed as text and must be changed together with the test.
    test::expect_passes_on_display(xvfb.display(), MAKE_ON_SCREEN,
                                   QStringLiteral("MakeSongInXServer.ADownloadedSongIsMadeIntoAKaraokeVideo"), 180000);
}
}  // namespace VELMORA_UNITY_ID

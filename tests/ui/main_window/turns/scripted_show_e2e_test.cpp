// A short show run through the host window as start-up builds it, on a private 1920 x 1080 X
// server with the real mpv drawing into the real audience window: two singers typed into the
// add-singer line, an mp3+CD+G pair and a short video dropped as files on their rotation rows,
// the first turn started by the Next Singer button and played
// to its end, the second by Ctrl+N and stopped before it counts as sung, then the finished
// song put back, and the window closed during a song. After each step the log's status lines and the show database are checked; a
// screenshot is taken while the CD+G song is on (the test program runs itself again on the
// server).

#include "tests/support/cdg_stream.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/host_window.h"
#include "tests/support/media.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/db/showdb.h"
#include "velmora/config/settings.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/night_admin.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "tests/support/probes.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MainWindow;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_SCRIPTED_SHOW";
constexpr int LONG_WAIT_MS = 90000;
// The CD+G song's picture is complete once this far into the song.
constexpr double PICTURE_DONE_S = 3.2;

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// The status lines logged since `from` characters into the log.
QStringList status_lines(qsizetype from) {
    QStringList out;
    for (const QString& line : test::read_log().mid(from).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QStringLiteral("status: "));
        if (at >= 0) out << line.mid(at + 8);
    }
    return out;
}

// A CD+G stream that fills the whole picture with 16 colours at once, then idles for `seconds`.
QByteArray picture_cdg(int seconds) {
    test::CdgStream s;
    s.palette(false, test::CdgStream::distinct_colours(false));
    s.palette(true, test::CdgStream::distinct_colours(true));
    s.memory_preset(1);
    s.border_preset(2);
    s.pattern();
    s.idle(300 * seconds);
    return s.bytes();
}

// A drag of files from outside that enters the rotation list over the singer's row and is let
// go there.
void drop_files_on_row(QListWidget* list, qint64 sid, const QStringList& paths) {
    QListWidgetItem* row = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toLongLong() == sid) row = list->item(i);
    ASSERT_NE(row, nullptr);
    const QPoint at = list->visualItemRect(row).center();
    QMimeData md;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    md.setUrls(urls);
    ASSERT_TRUE(md.hasFormat(QStringLiteral("text/uri-list")));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    ASSERT_TRUE(drop.isAccepted());
}

// How many of the CD+G palette's twelve strong colours (no black, white or grey: nothing else
// on the screen has them) cover at least 40 of the sampled pixels.
int cdg_colours_seen(const QImage& img) {
    QList<QColor> want;
    for (bool high : {false, true})
        for (int rgb : test::CdgStream::distinct_colours(high)) {
            const int r = (rgb >> 8) & 0xF, g = (rgb >> 4) & 0xF, b = rgb & 0xF;
            if (r == g && g == b) continue;
            want << QColor(r * 17, g * 17, b * 17);
        }
    QList<int> counts(want.size(), 0);
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4) {
            const QColor c = img.pixelColor(x, y);
            for (qsizetype i = 0; i < want.size(); ++i)
                if (std::abs(c.red() - want[i].red()) <= 10 && std::abs(c.green() - want[i].green()) <= 10 &&
                    std::abs(c.blue() - want[i].blue()) <= 10)
                    ++counts[i];
        }
    return int(std::count_if(counts.begin(), counts.end(), [](int n) { return n >= 40; }));
}

// A screenshot of the whole screen taken by `import` while the event loop runs on, so the
// program keeps drawing while the picture is read.
QImage shot_of_screen(const QString& png) {
    QProcess p;
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), png});
    if (!p.waitForStarted(LONG_WAIT_MS)) return {};
    if (!test::wait_until([&] { return p.state() == QProcess::NotRunning; }, LONG_WAIT_MS)) {
        p.kill();
        p.waitForFinished(3000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(ScriptedShowInXServer, TwoTurnsAndAnUndo) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside ScriptedShow.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::use_runtime_dir_in_profile();
    log::setup_logging(config::LOG_DIR());
    const QString shots = qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
    const QString dir = test::make_temp_dir(QStringLiteral("scripted-show"));
    const QString shot_dir = shots.isEmpty() ? dir : shots;

    // The songs: a CD+G file with its mp3 partner, and a video.
    const QString cdg = test::write_file(dir + QStringLiteral("/Dolly - Jolene.cdg"), picture_cdg(8));
    ASSERT_FALSE(test::make_tone(dir + QStringLiteral("/Dolly - Jolene.mp3"), 9.0).isEmpty());
    const QString clip = test::make_video(dir + QStringLiteral("/Band - Clip.mp4"), 30.0);
    ASSERT_FALSE(clip.isEmpty());

    test::HostWindow host(R"({"outputs": [{"enabled": true, "screen": 0}, {"enabled": false}, {"enabled": false}],
                              "stop_fade_seconds": 0.5, "crash_reports": false})",
                          tool("mpv"), tool("ffmpeg"), /*start_players=*/true);
    MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    db::ShowDB& sdb = host.db();
    w.show();
    test::probe(w).playback()->seam().player_timings.connect_deadline_s = 30.0;
    ASSERT_TRUE(test::wait_until([&] { return screens.outputs()[0] != nullptr && test::probe(w).playback()->master() && test::probe(w).playback()->master()->alive(); },
                                 LONG_WAIT_MS));

    // Two singers typed into the add-singer line, each confirmed with Return.
    qsizetype mark = test::read_log().size();
    for (const char* name : {"Ann", "Bo"}) {
        QTest::keyClicks(test::probe(w).widgets().rotation.add_singer_edit, QString::fromLatin1(name));
        QTest::keyClick(test::probe(w).widgets().rotation.add_singer_edit, Qt::Key_Return);
    }
    ASSERT_EQ(host.show().rotation().size(), 2);
    const qint64 ann = *sdb.singer_id_for(QStringLiteral("Ann"));
    const qint64 bo = *sdb.singer_id_for(QStringLiteral("Bo"));
    EXPECT_EQ(host.show().rotation(), (QList<qint64>{ann, bo}));
    EXPECT_TRUE(status_lines(mark).contains(QStringLiteral("Added Bo to the rotation")));

    // The song files dropped on each singer's row, as from a file manager: Ann gets the CD+G
    // pair (both files, one song), Bo the video. The files are read on the drop worker.
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).widgets().rotation.rotation_list->count() == 2; }));
    drop_files_on_row(test::probe(w).widgets().rotation.rotation_list, ann, {cdg, dir + QStringLiteral("/Dolly - Jolene.mp3")});
    ASSERT_TRUE(test::wait_until([&] { return sdb.queue(ann).size() == 1; }));
    drop_files_on_row(test::probe(w).widgets().rotation.rotation_list, bo, {clip});
    ASSERT_TRUE(test::wait_until([&] { return sdb.queue(bo).size() == 1; }));
    EXPECT_EQ(sdb.queue(ann).front().path, cdg);
    EXPECT_EQ(sdb.queue(ann).front().title, QStringLiteral("Jolene"));
    EXPECT_EQ(sdb.queue(bo).front().path, clip);
    EXPECT_EQ(sdb.queue(bo).front().title, QStringLiteral("Clip"));
    const qint64 ann_song = sdb.queue(ann).front().id;
    const qint64 bo_song = sdb.queue(bo).front().id;

    // Next Singer: Ann's CD+G song on the audience window.
    test::probe(w).widgets().transport.btn_next->click();
    ASSERT_TRUE(test::wait_until([&] { return !w.turns().starting(); }));
    ASSERT_TRUE(test::probe(w).playback()->loaded());
    EXPECT_EQ(test::probe(w).playback()->mode(), QStringLiteral("cdg"));
    EXPECT_EQ(host.show().playing_item(), ann_song);
    EXPECT_EQ(sdb.get_state(QStringLiteral("playing_item")), QString::number(ann_song));
    EXPECT_FALSE(screens.display_on());
    ui::OutputWindow* vid1 = screens.outputs()[0];
    ASSERT_TRUE(test::wait_until([&] { return vid1->isVisible() && vid1->stack->currentIndex() == ui::PAGE_CDG; }));
    // The CD+G picture is on the screen: its strong colours show. The pattern takes the first
    // 3 s of the stream (900 tiles at 300 packets a second); once the song is past it, it is
    // paused so the picture holds however slowly the screenshots come, then played on.
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).playback()->loaded() || test::probe(w).playback()->time_pos() > PICTURE_DONE_S; },
                                 LONG_WAIT_MS));
    ASSERT_TRUE(test::probe(w).playback()->loaded()) << "the song ended before its picture was drawn";
    test::probe(w).playback()->set_paused(true);
    QImage shot;
    ASSERT_TRUE(test::wait_until(
        [&] {
            shot = shot_of_screen(shot_dir + QStringLiteral("/cdg_song.png"));
            return !shot.isNull() && cdg_colours_seen(shot) >= 10;
        },
        LONG_WAIT_MS));
    EXPECT_EQ(shot.size(), QSize(1920, 1080));
    ASSERT_TRUE(test::probe(w).playback()->loaded());
    test::probe(w).playback()->set_paused(false);

    // It plays to its end: sung, in the history, out of the queue, Singer Display back on.
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).playback()->loaded(); }, LONG_WAIT_MS));
    EXPECT_TRUE(status_lines(mark).contains(
        QStringLiteral("Ann finished 'Jolene' (saved to history). Undo: Show menu > Put Last Song Back in Queue (undo)")));
    EXPECT_TRUE(sdb.queue(ann).isEmpty());
    ASSERT_EQ(sdb.history(ann).size(), 1);
    EXPECT_EQ(sdb.history(ann).front().title, QStringLiteral("Jolene"));
    EXPECT_EQ(host.show().playing_item(), std::nullopt);
    EXPECT_TRUE(screens.display_on());

    // Ctrl+N: Bo's video; stopped after two seconds, so it stays in his queue.
    mark = test::read_log().size();
    // The shortcuts work while a window of the program is active.
    w.activateWindow();
    // (Qt 6.5 deprecates it; the offscreen platform makes a window active at once only through it.)
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
    if (!QTest::qWaitForWindowActive(&w, 5000)) QApplication::setActiveWindow(&w);
QT_WARNING_POP
    ASSERT_NE(QApplication::activeWindow(), nullptr);
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).playback()->loaded(); }));
    EXPECT_EQ(test::probe(w).playback()->mode(), QStringLiteral("video"));
    EXPECT_EQ(host.show().playing_item(), bo_song);
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).playback()->time_pos() > 2.0; }, LONG_WAIT_MS));
    test::probe(w).widgets().transport.btn_stop->click();
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).playback()->loaded(); }));
    EXPECT_TRUE(status_lines(mark).contains(QStringLiteral("'Clip' was stopped early - kept in Bo's queue")));
    ASSERT_EQ(sdb.queue(bo).size(), 1);
    EXPECT_EQ(sdb.queue(bo).front().id, bo_song);
    EXPECT_TRUE(sdb.history(bo).isEmpty());
    EXPECT_EQ(sdb.get_state(QStringLiteral("playing_item")), std::nullopt);

    // Put the finished song back: on top of Ann's queue, out of the history, Ann up next.
    mark = test::read_log().size();
    test::probe(w).night_admin().on_undo_last();
    EXPECT_EQ(status_lines(mark),
              QStringList{QStringLiteral("Put Ann's last song back at the top of their queue - they're up next")});
    ASSERT_EQ(sdb.queue(ann).size(), 1);
    EXPECT_EQ(sdb.queue(ann).front().path, cdg);
    EXPECT_TRUE(sdb.history(ann).isEmpty());
    EXPECT_EQ(host.show().next_up().singer, ann);

    // Closing during Bo's video: the question answered Yes; the layout is kept, the song stays
    // in his queue (short of the sung threshold), and no player process is left running.
    w.turns().start_item(bo_song);
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).playback()->loaded() && test::probe(w).playback()->time_pos() > 1.0; }, LONG_WAIT_MS));
    QList<qint64> players;
    const auto add_player = [&](mpvplayer::MpvProcess* p) {
        if (p && p->process() && p->process()->processId() > 0) players << p->process()->processId();
    };
    add_player(test::probe(w).playback()->master());
    add_player(test::probe(w).playback()->sfx());
    for (const auto& [name, mirror] : test::probe(w).playback()->mirrors()) add_player(mirror);
    for (ui::OutputWindow* out : screens.outputs()) {
        if (!out) continue;
        add_player(out->fx);
        add_player(out->bgmv);
    }
    ASSERT_FALSE(players.isEmpty());
    host.settings().set("last_backup_at", json::Json(double(QDateTime::currentSecsSinceEpoch())));
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        EXPECT_TRUE(w.close());
        ASSERT_TRUE(yes.answered());
        EXPECT_EQ(yes.seen().text, QStringLiteral("A song is playing. Quit anyway?"));
    }
    const QString saved = test::read_text(host.folder() + QStringLiteral("/settings.json"));
    for (const char* key : {"\"window_geometry\"", "\"window_state\"", "\"library_header\""})
        EXPECT_TRUE(saved.contains(QString::fromLatin1(key))) << key;
    ASSERT_EQ(sdb.queue(bo).size(), 1);
    EXPECT_EQ(sdb.queue(bo).front().id, bo_song);
    EXPECT_TRUE(sdb.history(bo).isEmpty());
    EXPECT_EQ(sdb.get_state(QStringLiteral("playing_item")), std::nullopt);
    EXPECT_FALSE(vid1->isVisible());
    for (qint64 pid : players)
        EXPECT_TRUE(test::wait_until([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }))
            << "player " << pid << " still runs";
}

TEST(ScriptedShow, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    for (const char* name : {"import", "mpv", "ffmpeg"})
        if (tool(name).isEmpty()) GTEST_SKIP() << name << " is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("ScriptedShowInXServer.TwoTurnsAndAnUndo"), 240000,
                                   {QStringLiteral("VELMORA_MPV_EXTRA=--vo=x11 --ao=null")});
}
}  // namespace VELMORA_UNITY_ID

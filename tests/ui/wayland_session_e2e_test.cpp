// The real program in a Wayland session (a headless sway with two outputs), started as a desktop
// starts it: Vid 1 saved for the second monitor, two singers queued, a CD+G song (all green) and
// a video (all red), each turn started by Ctrl+N typed into the host window. Through XWayland
// both pictures show inside Vid 1 on the second output, no player opens a window of its own and
// the host window keeps the keyboard; on Wayland's own windows (no XWayland, or the host's own
// QT_QPA_PLATFORM=wayland) the CD+G song shows there full screen and the video is refused in
// words. While a song plays the desktop's screen saver (a stand-in on the session's bus) is
// asked to keep the screens on.

#include "tests/support/cdg_stream.h"
#include "tests/support/compositor.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/session_bus.h"
#include "tests/support/wait.h"
#include "velmora/config/paths.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <signal.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

constexpr int LONG_WAIT_MS = 90000;
const QString SECOND = QStringLiteral("HEADLESS-2");

// A CD+G song whose whole picture is green from its first packets on.
QByteArray green_cdg(int seconds) {
    test::CdgStream s;
    s.palette(false, {0x000, 0x0F0, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000});
    s.memory_preset(1);
    s.border_preset(1);
    s.idle(300 * seconds);
    return s.bytes();
}

// The mean colour of the middle of a picture (a fifth of each side).
QColor middle(const QImage& img) {
    if (img.isNull()) return {};
    const QRect r(img.width() * 2 / 5, img.height() * 2 / 5, img.width() / 5, img.height() / 5);
    qint64 red = 0, green = 0, blue = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            const QRgb p = img.pixel(x, y);
            red += qRed(p);
            green += qGreen(p);
            blue += qBlue(p);
            ++n;
        }
    return QColor(int(red / n), int(green / n), int(blue / n));
}

bool near(const QColor& c, const QColor& want) {
    return c.isValid() && std::abs(c.red() - want.red()) < 60 && std::abs(c.green() - want.green()) < 60 &&
           std::abs(c.blue() - want.blue()) < 60;
}

std::string describe(const QList<test::TreeWindow>& windows) {
    QStringList out;
    for (const test::TreeWindow& w : windows)
        out << QStringLiteral("'%1' (%2) on %3%4%5")
                   .arg(w.title, w.app, w.output, w.focused ? QStringLiteral(", focused") : QString(),
                        w.fullscreen ? QStringLiteral(", full screen") : QString());
    return out.join(QStringLiteral("; ")).toStdString();
}

class WaylandShow : public ::testing::Test {
public:
    // Starts the compositor and the program in it; the program gets `extra` on top of the
    // session's environment.
    void start(bool xwayland, const QStringList& extra = {}) {
        for (const char* name : {"mpv", "ffmpeg"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
                GTEST_SKIP() << name << " is not installed";
        session = std::make_unique<test::Compositor>(xwayland);
        if (!session->ok()) GTEST_SKIP() << "no Wayland compositor for this test: " << session->why().toStdString();

        const QString songs = session->folder() + QStringLiteral("/songs");
        profile = test::child_profile(session->folder() + QStringLiteral("/profile"));
        const QString data = profile + QStringLiteral("/VelmoraHost");
        QDir().mkpath(songs);
        QDir().mkpath(data);
        const QString cdg = test::write_file(songs + QStringLiteral("/Dolly - Jolene.cdg"), green_cdg(5));
        ASSERT_FALSE(test::make_tone(songs + QStringLiteral("/Dolly - Jolene.mp3"), 5.0).isEmpty());
        clip = songs + QStringLiteral("/Band - Clip.mp4");
        ASSERT_TRUE(test::run_ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("color=c=red:s=320x240:r=25:d=20"), QStringLiteral("-f"),
                                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("sine=frequency=440:duration=20"), QStringLiteral("-pix_fmt"),
                                      QStringLiteral("yuv420p"), QStringLiteral("-shortest"), clip}));
        test::write_file(data + QStringLiteral("/settings.json"),
                         QStringLiteral("{\"library_folders\": [\"%1\"], \"last_backup_at\": %2, \"crash_reports\": false, "
                                        "\"outputs\": [{\"enabled\": true, \"screen\": 1}, {\"enabled\": false}, "
                                        "{\"enabled\": false}]}")
                             .arg(songs)
                             .arg(QDateTime::currentSecsSinceEpoch())
                             .toUtf8());
        {
            const QString path = data + QStringLiteral("/velmorahost.db");
            db::prepare_db(path);
            db::ShowDB sdb(path);
            const qint64 ann = sdb.find_or_create_singer(QStringLiteral("Ann"));
            const qint64 bo = sdb.find_or_create_singer(QStringLiteral("Bo"));
            sdb.add_to_queue(ann, {cdg, QStringLiteral("Dolly"), QStringLiteral("Jolene"), {}, std::nullopt});
            sdb.add_to_queue(bo, {clip, QStringLiteral("Band"), QStringLiteral("Clip"), {}, std::nullopt});
            sdb.set_rotation({ann, bo});
        }
        const QString program = session->copy_of_program();
        ASSERT_FALSE(program.isEmpty()) << "the program could not be copied for the session's account";
        session->give(session->folder());
        // The session's bus, with the desktop's screen saver on it (the test's stand-in).
        bus = std::make_unique<test::PrivateBus>(session->folder());
        ASSERT_TRUE(bus->ok()) << bus->why().toStdString();
        ASSERT_TRUE(saver.serve(bus->connect(QStringLiteral("desktop"))));

        QProcessEnvironment env = session->session_env();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address());
        // A GL that mpv accepts under XWayland, as a laptop's GPU gives it; no sound card.
        env.insert(QStringLiteral("VELMORA_MPV_EXTRA"), QStringLiteral("--gpu-sw=yes --ao=null"));
        for (const QString& pair : extra) env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        host.setProcessEnvironment(env);
        host.setWorkingDirectory(session->folder());
        host.setProcessChannelMode(QProcess::ForwardedChannels);
        session->run_as(host);
        host.start(program, {});
        ASSERT_TRUE(host.waitForStarted(10000)) << host.errorString().toStdString();
    }

    void TearDown() override {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(10000);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        bus.reset();
        session.reset();
    }

    QString log() const { return test::read_text(profile + QStringLiteral("/VelmoraHost/logs/velmorahost.log")); }
    bool wait_for_log(const QString& needle) const {
        return test::wait_until([&] { return log().contains(needle) || host.state() == QProcess::NotRunning; },
                                LONG_WAIT_MS) &&
               log().contains(needle);
    }

    std::optional<test::TreeWindow> window_titled(const QString& prefix) const {
        for (const test::TreeWindow& w : test::tree_windows(session->tree()))
            if (w.title.startsWith(prefix)) return w;
        return std::nullopt;
    }
    // The host's window up and holding the keyboard.
    bool host_focused() const {
        return test::wait_until([&] {
            const auto w = window_titled(QStringLiteral("Velmora Host 1."));
            return w && w->focused;
        }, LONG_WAIT_MS);
    }
    // Ctrl+N, typed into the focused window: Next Singer.
    void next_singer() const {
        ASSERT_TRUE(host_focused()) << describe(test::tree_windows(session->tree()));
        ASSERT_TRUE(session->type({QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("n"),
                                   QStringLiteral("-m"), QStringLiteral("ctrl")}));
    }
    // Waits for the second output's middle to show `colour`; the colour seen last.
    // VELMORA_TEST_SHOT_DIR keeps the picture that showed it, to look at.
    QColor wait_for_colour(const QColor& colour, const QString& shot) const {
        const QString shots = qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
        QColor seen;
        test::wait_until([&] {
            const QImage img = session->grab(SECOND);
            seen = middle(img);
            if (near(seen, colour) && !shots.isEmpty()) img.save(shots + QLatin1Char('/') + shot);
            return near(seen, colour);
        }, LONG_WAIT_MS);
        return seen;
    }
    // No window in the compositor's tree but the program's own, and the host's holding the keyboard.
    void only_own_windows_and_host_focused() const {
        ASSERT_TRUE(host_focused()) << describe(test::tree_windows(session->tree()));
        const QList<test::TreeWindow> windows = test::tree_windows(session->tree());
        for (const test::TreeWindow& w : windows)
            EXPECT_TRUE(w.title.startsWith(QStringLiteral("Velmora Host"))) << describe(windows);
    }

    // While a song plays the desktop is asked to keep the screens on.
    void screens_kept_on() const {
        ASSERT_TRUE(test::wait_until([&] { return !saver.held.isEmpty(); }, LONG_WAIT_MS)) << log().toStdString();
        EXPECT_EQ(saver.calls.first(), QStringLiteral("Inhibit Velmora Host: A karaoke show is on the screens"));
    }

    std::unique_ptr<test::Compositor> session;
    std::unique_ptr<test::PrivateBus> bus;
    test::StandInScreenSaver saver;
    QProcess host;
    QString profile, clip;
};

}  // namespace

TEST_F(WaylandShow, ThroughXWaylandBothPicturesShowInVid1OnTheSecondOutput) {
    start(true);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(wait_for_log(QStringLiteral("main: Window system: XWayland (Wayland session)"))) << log().toStdString();
    // Every player is up (the music-video player starts last): none of them has a window of its own.
    ASSERT_TRUE(wait_for_log(QStringLiteral("mpv [bgmv1] connected"))) << log().toStdString();
    only_own_windows_and_host_focused();

    next_singer();
    ASSERT_TRUE(wait_for_log(QStringLiteral("status: Starting Ann"))) << log().toStdString();
    const QColor green = wait_for_colour(QColor(0, 255, 0), QStringLiteral("cdg.png"));
    EXPECT_TRUE(near(green, QColor(0, 255, 0))) << green.name().toStdString();
    screens_kept_on();
    only_own_windows_and_host_focused();
    ASSERT_TRUE(wait_for_log(QStringLiteral("status: Ann finished 'Jolene'"))) << log().toStdString();

    next_singer();
    ASSERT_TRUE(wait_for_log(QStringLiteral("status: Starting Bo"))) << log().toStdString();
    const QColor red = wait_for_colour(QColor(255, 0, 0), QStringLiteral("video.png"));
    EXPECT_TRUE(near(red, QColor(255, 0, 0))) << red.name().toStdString();
    only_own_windows_and_host_focused();
    EXPECT_FALSE(log().contains(QStringLiteral("exited unexpectedly"))) << log().toStdString();
}

// Wayland's own windows: the session has no XWayland, or the host chose Wayland.
void cdg_full_screen_and_video_refused(WaylandShow& t, test::Compositor& session, const QString& refusal) {
    t.next_singer();
    ASSERT_TRUE(t.wait_for_log(QStringLiteral("status: Starting Ann"))) << t.log().toStdString();
    const QColor green = t.wait_for_colour(QColor(0, 255, 0), QStringLiteral("cdg.png"));
    EXPECT_TRUE(near(green, QColor(0, 255, 0))) << green.name().toStdString();
    const std::optional<test::TreeWindow> vid1 = t.window_titled(QStringLiteral("Velmora Host - Vid 1"));
    ASSERT_TRUE(vid1.has_value()) << describe(test::tree_windows(session.tree()));
    EXPECT_EQ(vid1->output, SECOND);
    EXPECT_TRUE(vid1->fullscreen);
    t.screens_kept_on();
    t.only_own_windows_and_host_focused();
    ASSERT_TRUE(t.wait_for_log(QStringLiteral("status: Ann finished 'Jolene'"))) << t.log().toStdString();
    // Between singers the same window shows UP NEXT, where it was.
    std::optional<test::TreeWindow> up_next;
    test::wait_until([&] { return (up_next = t.window_titled(QStringLiteral("Velmora Host - Vid 1"))).has_value(); }, 20000);
    ASSERT_TRUE(up_next.has_value()) << describe(test::tree_windows(session.tree()));
    EXPECT_EQ(up_next->output, SECOND);
    EXPECT_TRUE(up_next->fullscreen);

    t.next_singer();
    ASSERT_TRUE(t.wait_for_log(QStringLiteral("status: Can't play 'Band - Clip.mp4': ") + refusal)) << t.log().toStdString();
    t.only_own_windows_and_host_focused();
    // No player was handed a window it can't draw into.
    EXPECT_FALSE(t.log().contains(QStringLiteral("exited unexpectedly"))) << t.log().toStdString();
}

TEST_F(WaylandShow, WithoutXWaylandCdgShowsFullScreenOnTheSecondOutputAndVideoIsRefused) {
    start(false);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(wait_for_log(QStringLiteral("main: Window system: Wayland"))) << log().toStdString();
    cdg_full_screen_and_video_refused(*this, *session,
                                      QStringLiteral("video songs need XWayland, which this Wayland session doesn't "
                                                     "have - install the xwayland package and log in again"));
}

TEST_F(WaylandShow, TheHostsOwnWaylandChoiceIsKept) {
    start(true, {QStringLiteral("QT_QPA_PLATFORM=wayland")});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(wait_for_log(QStringLiteral("main: Window system: Wayland"))) << log().toStdString();
    cdg_full_screen_and_video_refused(*this, *session,
                                      QStringLiteral("video songs need XWayland, and QT_QPA_PLATFORM=wayland keeps "
                                                     "Velmora Host off it - start Velmora Host without that setting"));
}
}  // namespace VELMORA_UNITY_ID

// The Night Recap from the running host window on a real X server (1920 x 1080): the window's
// Night Recap command opens the dialog over a seeded show, Save writes the picture through the
// real file picker, Copy puts it on the X11 clipboard, and ImageMagick's `identify` reads the
// saved PNG's size. The test program runs itself again on a private X server for this.

#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/night_admin.h"
#include "velmora/ui/recap/recap_dialog.h"
#include "tests/support/probes.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QHash>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QWindow>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::recap::RecapDialog;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_RECAP_ON_SCREEN";

}  // namespace

TEST(RecapInXServer, SaveFromTheHostWindow) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside RecapOnScreen.OnAPrivateXServer";
    test::HostWindow host(R"({"recap_venues": ["The Dock"], "recap_venue_by_day": {"4": "The Dock"}})");
    SQLite::Database& con = host.db().con();
    // A Friday night of ten songs by eight singers, one song sung twice.
    const char* const night[][3] = {
        {"Dana", "Moonlit Ferry", "The Lanterns"}, {"Rob", "Harbour Kites", "Dana Pell"},
        {"Ivy", "Paper Orchard", "Marlo"},         {"Jun Park", "Late Train", "Orrin"},
        {"Tessa", "moonlit ferry", "the lanterns"}, {"Ada Quill", "Blue Door", "Ada Quill"},
        {"Dana", "Copper Finch", "Rain On Tin"},   {"Marco", "Low Tide", "The Lanterns"},
        {"Sam", "Northern Road", "Kite Fields"},   {"Lou", "Last Dance", "Glass Harbour"},
    };
    QHash<QString, qint64> ids;
    int minute = 0;
    for (const auto& [name, title, artist] : night) {
        const QString who = QString::fromLatin1(name);
        if (!ids.contains(who)) ids[who] = test::add_singer(con, who);
        test::HistoryRow r;
        r.singer_id = ids[who];
        r.sung_at = QDateTime(QDate(2024, 3, 15), QTime(21, 0)).addSecs(60 * (minute += 14))
                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        r.title = QString::fromLatin1(title);
        r.artist = QString::fromLatin1(artist);
        test::add_history(con, r);
    }
    host->resize(1200, 800);
    host->show();
    ASSERT_TRUE(test::wait_until([&] { return host->windowHandle() && host->windowHandle()->isExposed(); }, 20000));

    const QString out = test::make_temp_dir(QStringLiteral("recap_e2e"));
    const QString path = out + QStringLiteral("/Karaoke recap 2024-03-15.png");
    QString venue;
    QSize copied;
    QString saved_status;
    test::answer_modal<RecapDialog>([&](RecapDialog* dlg) {
        ASSERT_TRUE(test::wait_until([&] { return dlg->windowHandle() && dlg->windowHandle()->isExposed(); }, 20000));
        ASSERT_TRUE(test::wait_until([&] { return dlg->loaded(); }, 20000));  // read on a worker
        venue = dlg->venue->currentText();
        // By hand: VELMORA_RECAP_SHOTS=<folder> keeps a screenshot of the dialog and the picture.
        const QString shots = qEnvironmentVariable("VELMORA_RECAP_SHOTS");
        if (!shots.isEmpty()) {
            dlg->repaint();  // drawn and handed to the display before the grab
            ASSERT_TRUE(test::wait_for_zero_timers());
            QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                         shots + QStringLiteral("/dialog.png")});
        }
        test::answer_modal<QFileDialog>([&](QFileDialog* box) { EXPECT_TRUE(test::choose_in_file_dialog(box, path)); });
        dlg->save_btn->click();
        saved_status = host->statusBar()->currentMessage();
        dlg->copy_btn->click();
        EXPECT_TRUE(test::wait_until([&] { return !QGuiApplication::clipboard()->image().isNull(); }, 30000));
        copied = QGuiApplication::clipboard()->image().size();
        dlg->close_btn->click();
    });
    test::probe(host.window()).night_admin().on_night_recap();

    EXPECT_EQ(venue, "The Dock");
    EXPECT_EQ(copied, QSize(1080, 1350));
    QProcess identify;
    identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
    ASSERT_TRUE(identify.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(), "PNG 1080 1350");
    EXPECT_EQ(saved_status, QStringLiteral("Recap saved: ") + path);
    EXPECT_EQ(host->statusBar()->currentMessage(), "Recap copied - paste it into a Facebook post (Ctrl+V)");
    if (const QString shots = qEnvironmentVariable("VELMORA_RECAP_SHOTS"); !shots.isEmpty())
        QFile::copy(path, shots + QStringLiteral("/picture.png"));
}

TEST(RecapOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("RecapInXServer.SaveFromTheHostWindow"),
                                   120000);
}
}  // namespace VELMORA_UNITY_ID

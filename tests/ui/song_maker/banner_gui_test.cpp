// The Song Maker strip at the top of the host window and its turning wheel.

#include "tests/song_maker/maker_host.h"
#include "velmora/base/log.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/ui/library_tools/health_groups.h"
#include "velmora/ui/song_maker/banner.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::song_maker;
using velmora::song_maker::Job;
using velmora::song_maker::SongMaker;

namespace {

// The state string decides whether the strip counts a job as running: the tests below see
// "working" and "starting" shown, and "ready" and "failed" passed over. The artist is fixed, so a
// job titled "Hit" reads "Band - Hit" in the label.
std::shared_ptr<Job> job_with(const QString& title, const QString& singer, const QString& state,
                              const QString& text = QStringLiteral("Syncing")) {
    auto j = std::make_shared<Job>(QStringLiteral("Band"), title, QStringLiteral("/m/x.mp3"), QString(), false, singer,
                                   QStringLiteral("/out"));
    // set_status takes the text first and the state second, the reverse of this helper's own
    // parameters.
    j->set_status(text, state);
    return j;
}

}  // namespace

TEST(BannerText, LabelAndPlainToolTip) {
    struct Case {
        QString singer;
        double seconds;
        int busy;
        QString label, tip;
    };
    // The span is left open on purpose, so that a case can add the minutes inside it before
    // closing it.
    const QString gold = QStringLiteral(": <b style='color:#f0b429'>B &lt;1&gt;</b> <span style='color:#c9b27a'>· S &amp; T");
    // Minutes are whole and rounded down, and are left out below one: 59 s shows none, 60 s shows
    // 1 min and 179 s shows 2 min. Three busy jobs give "+2 more", since the shown one is not
    // counted, and that count appears in the label but not in the tooltip. The label is HTML and
    // so escaped, while the tooltip text stays raw.
    const Case cases[] = {
        {QStringLiteral("Ann & <Bo>"), 59, 1, QStringLiteral("Making for Ann &amp; &lt;Bo&gt;") + gold + QStringLiteral("</span>"),
         QStringLiteral("Making a karaoke track for Ann & <Bo>: B <1> - S & T")},
        {QString(), 60, 1, QStringLiteral("Making") + gold + QStringLiteral(" · 1 min</span>"),
         QStringLiteral("Making a karaoke track: B <1> - S & T · 1 min")},
        {QStringLiteral("Sam"), 179, 3,
         QStringLiteral("Making for Sam") + gold +
             QStringLiteral(" · 2 min</span> <span style='color:#c9b27a'>(+2 more)</span>"),
         QStringLiteral("Making a karaoke track for Sam: B <1> - S & T · 2 min")},
    };
    for (const Case& c : cases) {
        // The job starts at 1000 and the clock reads 1000 plus the case's seconds, so the result
        // depends on the difference and not on the real time.
        const BannerText t = banner_text(QStringLiteral("B <1>"), QStringLiteral("S & T"), c.singer, 1000, 1000 + c.seconds, c.busy);
        EXPECT_EQ(t.label, c.label) << c.seconds;
        EXPECT_EQ(t.tip, c.tip) << c.seconds;
    }
}

TEST(Spinner, TurnsThirtyDegreesAStepAndComesRound) {
    Spinner s;
    EXPECT_EQ(s.size(), QSize(14, 14));
    QList<int> seen;
    // The angle is read before the step, so the first reading is 0 and the thirteenth follows
    // twelve steps: 12 x 30 = 360, which has to come back as 0.
    for (int i = 0; i < 13; ++i) {
        seen << s.angle();
        s.step();
    }
    EXPECT_EQ(seen, (QList<int>{0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330, 0}));
}

TEST(SongMakerBanner, ShowsTheFirstRunningJobAndHidesWhenIdle) {
    test::MakerHost host;
    QMainWindow win;
    win.resize(900, 400);
    win.show();
    SongMaker maker(host, &win);
    // The maker gets its strip through this hook, so it has to be set before ensure_banner is
    // called.
    maker.make_banner = ui::song_maker::make_banner;
    // The finished job comes first to show that the strip picks by state and not by position:
    // "Hit" is shown, and "Next" is the one behind "+1 more".
    maker.jobs << job_with(QStringLiteral("Done"), QStringLiteral("Ann"), QStringLiteral("ready"))
               << job_with(QStringLiteral("Hit"), QStringLiteral("Sam & <Co>"), QStringLiteral("working"))
               << job_with(QStringLiteral("Next"), QString(), QStringLiteral("starting"));
    maker.ensure_banner();
    auto* banner = qobject_cast<SongMakerBanner*>(maker.banner);
    ASSERT_NE(banner, nullptr);
    maker.ensure_banner();  // made once
    EXPECT_EQ(win.findChildren<SongMakerBanner*>().size(), 1);
    EXPECT_EQ(banner->objectName(), QStringLiteral("songmaker_banner"));
    EXPECT_EQ(win.toolBarArea(banner), Qt::TopToolBarArea);
    // The toggle action is what a main window's toolbar menu would offer for hiding the strip, so
    // it must not be visible either.
    EXPECT_FALSE(banner->isMovable() || banner->isFloatable() || banner->toggleViewAction()->isVisible());
    EXPECT_TRUE(banner->tick->isActive());
    EXPECT_EQ(banner->tick->interval(), 1000);

    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->lbl->text(),
              QStringLiteral("Making for Sam &amp; &lt;Co&gt;: <b style='color:#f0b429'>Band - Hit</b> "
                             "<span style='color:#c9b27a'>· Syncing</span> <span style='color:#c9b27a'>(+1 more)</span>"));
    // Job and singer names may hold markup characters, as "<Co>" does here. The raw text therefore
    // goes through plain_tooltip, because Qt would otherwise guess whether a tooltip is rich text.
    EXPECT_EQ(banner->toolTip(), ui::library_tools::plain_tooltip(
                                     QStringLiteral("Making a karaoke track for Sam & <Co>: Band - Hit - Syncing")));

    // The shown job finishes: the next running one shows, alone.
    maker.jobs[1]->set_status(QStringLiteral("Made it"), QStringLiteral("ready"));
    // No real job runs here, so the signal is emitted by hand after the state has changed; the
    // strip reads the job list again when it arrives. "Next" has no singer, so the label starts
    // with a bare "Making:".
    Q_EMIT maker.finished(maker.jobs[1]->id);
    EXPECT_TRUE(banner->lbl->text().startsWith(QStringLiteral("Making: <b style='color:#f0b429'>Band - Next</b>")));
    EXPECT_FALSE(banner->lbl->text().contains(QStringLiteral("more")));
    maker.jobs[2]->set_status(QStringLiteral("Studio said no"), QStringLiteral("failed"));
    // The progress signal must also bring a fresh look at the list: with the last running job
    // failed, nothing is left to show and the strip hides.
    Q_EMIT maker.progress(maker.jobs[2]->id);
    EXPECT_FALSE(banner->isVisible());
    maker.jobs << job_with(QStringLiteral("Again"), QString(), QStringLiteral("working"));
    // Appending to the list emits nothing by itself, so the strip is refreshed directly. It has to
    // come back after having been hidden.
    banner->refresh();
    EXPECT_TRUE(banner->isVisible());
}

TEST(SongMakerBanner, AFailedBuildIsLoggedEachTimeAndJobsGoOn) {
    test::MakerHost host;
    // A toolbar needs a QMainWindow to sit in, so a plain QWidget as the window makes the build
    // fail.
    QWidget not_a_main_window;
    QStringList logged;
    // The sink writes into a local list by reference, so it has to be removed before that list
    // goes out of scope. The logger name keeps unrelated lines out of the count.
    const int sink = log::add_sink([&](const log::Record& r) {
        if (r.logger == QLatin1String("velmora.ui.song_maker")) logged << r.text;
    });
    SongMaker maker(host, &not_a_main_window);
    maker.make_banner = ui::song_maker::make_banner;
    maker.ensure_banner();
    // The failure leaves the banner null, so a second call tries again and logs again instead of
    // remembering the first result.
    maker.ensure_banner();
    EXPECT_EQ(maker.banner, nullptr);
    SongMaker headless(host);
    headless.make_banner = ui::song_maker::make_banner;
    headless.ensure_banner();  // no window at all: nothing to carry a strip, nothing to say
    EXPECT_EQ(headless.banner, nullptr);
    log::remove_sink(sink);
    // Two lines are the two failed calls, which also proves that the maker without a window logged
    // nothing. The assertion stops the test before logged[0] could read an empty list.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("couldn't add the Song Maker banner")));
}
}  // namespace VELMORA_UNITY_ID

// The host window's frame: error-safe entry points, rich-text escaping, the building blocks,
// the status line and the refresh chain.

#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/main_window/host_logic_frame.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/widgets/blocks.h"
#include "tests/support/probes.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

#include <stdexcept>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;

namespace {

// The fixture gives each test its own host window and a log count that starts at that test. gtest
// builds the members first and calls SetUp after them, so the offset and the window already exist
// when logging is set up there.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { log::setup_logging(config::LOG_DIR()); }
    // How often `text` stands in the log written since the test started.
    int logged(const QString& text) { return test::read_log().mid(_log_start).count(text); }
    // Must stay declared before host: members are initialised in declaration order, so the offset
    // is taken before the window is built. Lines logged during its construction therefore count,
    // and those of earlier tests do not.
    qsizetype _log_start = test::read_log().size();
    test::HostWindow host;
};

// A window whose status bar is gone: the report of a failure fails too.
class BrokenStatusWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    // Throws on every call, so a guard that reports through status() meets a second failure while
    // handling the first.
    void status(const QString&) override { throw std::runtime_error("status bar is gone"); }
};

TEST_F(FrameTest, TheGuardReportsEachFailureOnceUnderItsOwnNameAndGoesOn) {
    const ui::HostContext& guard = host->context();
    bool ran = false;
    guard.guarded("queue_songs", [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(logged(QStringLiteral("Error in")), 0);

    guard.guarded("queue_songs", [] { throw ValueError(QStringLiteral("bad row")); });
    // The newline in the pattern ties the match to the end of the line, so a longer entry name
    // that begins the same way would not be counted.
    EXPECT_EQ(logged(QStringLiteral("ERROR [MainThread] velmora.ui.main_window: Error in queue_songs\n")), 1);
    EXPECT_EQ(logged(QStringLiteral("ValueError: bad row")), 1);  // the end of the trace
    // One string is checked against both the log and the status bar, so the two can't drift apart
    // in wording.
    const QString line = QStringLiteral("Something went wrong (queue_songs): bad row - logged, still running");
    EXPECT_EQ(logged(QStringLiteral("INFO [MainThread] velmora.ui.main_window: status: ") + line), 1);
    EXPECT_EQ(host->statusBar()->currentMessage(), line);

    // A failure inside a nested guarded body is reported there; the outer one completes.
    bool outer_finished = false;
    // The inner guard swallows the exception, so control comes back to the line after it and the
    // flag is set. The outer guard then has nothing to report, which keeps one failure from being
    // logged under two names.
    guard.guarded("on_songs_dropped_on_singer", [&] {
        guard.guarded("inner_call", [] { throw std::runtime_error("disk full"); });
        outer_finished = true;
    });
    EXPECT_TRUE(outer_finished);
    EXPECT_EQ(logged(QStringLiteral("Error in inner_call")), 1);
    EXPECT_EQ(logged(QStringLiteral("Error in on_songs_dropped_on_singer")), 0);

    // Every repeat is reported.
    for (int i = 0; i < 10; ++i) guard.guarded("play_pad", [] { throw std::runtime_error("no file"); });
    // Ten identical failures give ten entries: the guard must not merge or suppress repeats.
    EXPECT_EQ(logged(QStringLiteral("Error in play_pad\n")), 10);
}

TEST_F(FrameTest, FailureTextsAndAFailingStatusReport) {
    // A null message leaves its place empty, hence the two spaces between the colon and the dash.
    EXPECT_EQ(ui::host_logic::failure_status(QStringLiteral("on_stop"), QString()),
              QStringLiteral("Something went wrong (on_stop):  - logged, still running"));
    // Percent signs and angle brackets come through unchanged; the line is plain text and is not
    // escaped.
    EXPECT_EQ(ui::host_logic::failure_status(QStringLiteral("on_mute"), QStringLiteral("100% <b>")),
              QStringLiteral("Something went wrong (on_mute): 100% <b> - logged, still running"));

    // A second window on the fixture's settings, database, show and library, differing only in its
    // status().
    BrokenStatusWindow w(host.settings(), host.db(), host.show(), host.library(), QString(), QString());
    // Two exceptions arise here, "stuck" from the body and then the one from status(). Neither may
    // leave guarded().
    EXPECT_NO_THROW(w.context().guarded("on_stop", [] { throw std::runtime_error("stuck"); }));
    // The first failure is still in the log although its report failed; the second is dropped
    // without a log entry.
    EXPECT_EQ(logged(QStringLiteral("Error in on_stop")), 1);
    EXPECT_EQ(logged(QStringLiteral("status bar is gone")), 0);
}

TEST_F(FrameTest, TheGuardAsASlotReportsEachFailureUnderItsNameAndTakesOnlyItsArguments) {
    MainWindow& w = host.window();
    QPushButton button;
    int runs = 0;
    // clicked carries a bool the slot does not take.
    QObject::connect(&button, &QPushButton::clicked, &w, w.context().guard("on_play_pause", [&] {
        ++runs;
        throw std::runtime_error("no player");
    }));
    // click() calls the slot directly on this thread, so no event loop is needed before counting.
    // The second click shows that the connection survives a slot that threw.
    button.click();
    button.click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(logged(QStringLiteral("Error in on_play_pause\n")), 2);
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Something went wrong (on_play_pause): no player - logged, still running"));
}

TEST_F(FrameTest, EntryPointsRunGuarded) {
    // The stand-in bodies succeed: the wrapped result comes through, defaults included.
    EXPECT_EQ(host->queue_songs(1, {}), std::optional<int>(0));
    test::probe(host.window()).refresher().refresh_all();
    host->library_panel().refresh_library(true);
    // A guard hides exceptions from the caller, so the log is where a failure in these calls would
    // show.
    EXPECT_EQ(logged(QStringLiteral("Error in")), 0);
}

TEST(Escape, RichTextSpecialsOnly) {
    struct Case { QString in, out; };
    // Only &, < and > change. Text that is already escaped is escaped again ("&amp;" becomes
    // "&amp;amp;"), while quotes and line breaks stay.
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("Tom & Jerry <live>"), QStringLiteral("Tom &amp; Jerry &lt;live&gt;")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
        {QStringLiteral("\"It's\"\nme"), QStringLiteral("\"It's\"\nme")},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::_esc(c.in), c.out) << c.in.toStdString();
    // QString compares null and empty as equal, so the table can't tell them apart; this pins that
    // null input gives an empty, non-null string.
    EXPECT_FALSE(ui::_esc(QString()).isNull());
}

TEST(FileTypes, VideoAndSongExtensions) {
    // Exact sizes make any added or removed extension show up here.
    EXPECT_EQ(ui::detail::VIDEO_EXTS().size(), 13);
    EXPECT_EQ(ui::detail::SONG_FILE_EXTS().size(), 23);
    EXPECT_TRUE(ui::detail::SONG_FILE_EXTS().contains(QStringLiteral(".zip")));
    EXPECT_TRUE(ui::detail::SONG_FILE_EXTS().contains(QStringLiteral(".cdg")));
    // The extension is matched without regard to case.
    for (const char* p : {"a/b/Clip.GIF", "x.TS", "song.mp4"}) EXPECT_TRUE(ui::_is_video(QString::fromUtf8(p))) << p;
    // Besides a sound file, these are a name without a dot, a dot file with nothing before its
    // suffix, and a suffix that belongs to the folder.
    for (const char* p : {"song.mp3", "mp4", ".mkv", "a.mkv/x"}) EXPECT_FALSE(ui::_is_video(QString::fromUtf8(p))) << p;
}

TEST_F(FrameTest, BuildingBlocks) {
    EXPECT_EQ(ui::PILL_CSS, QStringLiteral("background: rgba(128,128,128,0.16); border-radius: 4px; padding: 3px 0px;"));
    MainWindow& w = host.window();

    // The panels come without a parent, so the test owns and deletes them.
    std::unique_ptr<QFrame> p1(ui::_panel()), p2(ui::_panel());
    EXPECT_NE(p1.get(), p2.get());
    EXPECT_EQ(p1->objectName(), QStringLiteral("panel"));
    // No layout is set, which leaves the caller free to install its own.
    EXPECT_EQ(p1->layout(), nullptr);
    EXPECT_EQ(p1->parent(), nullptr);

    std::unique_ptr<QFrame> d(ui::_vdiv()), d10(ui::_vdiv(10));
    EXPECT_EQ(d->objectName(), QStringLiteral("vdiv"));
    EXPECT_EQ(d->minimumSize(), QSize(1, 24));
    EXPECT_EQ(d->maximumSize(), QSize(1, 24));
    EXPECT_EQ(d10->maximumSize(), QSize(1, 10));

    int clicks = 0;
    std::unique_ptr<QPushButton> b(
        ui::_small_btn(&w, QStringLiteral("−"), QStringLiteral("Key down"), [&] { ++clicks; }));
    std::unique_ptr<QPushButton> b40(ui::_small_btn(&w, QStringLiteral("+"), QString(), [] {}, 40));
    EXPECT_EQ(b->text(), QStringLiteral("−"));
    EXPECT_EQ(b->toolTip(), QStringLiteral("Key down"));
    // 30 is the width when none is given; the last argument replaces it, as with 40 below.
    EXPECT_EQ(b->maximumWidth(), 30);
    EXPECT_EQ(b40->minimumWidth(), 40);
    b->click();
    b->click();
    EXPECT_EQ(clicks, 2);

    for (const QString& widest : {QStringLiteral("+12"), QString()}) {
        QLabel v(QStringLiteral("0"));
        ui::_value_pill(&v, widest);
        // The width follows the widest text the pill may show, not the current "0", so a changing
        // value doesn't move its neighbours. An empty widest text has no advance and leaves just
        // the 16 pixels.
        EXPECT_EQ(v.maximumWidth(), v.fontMetrics().horizontalAdvance(widest) + 16);
        EXPECT_EQ(v.minimumWidth(), v.maximumWidth());
        EXPECT_EQ(v.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(v.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        EXPECT_EQ(v.styleSheet(), ui::PILL_CSS);
        EXPECT_EQ(v.alignment(), Qt::AlignCenter);
        EXPECT_EQ(v.text(), QStringLiteral("0"));
    }
}

TEST_F(FrameTest, StatusLogsAndShowsTheTextAsItIs) {
    MainWindow& w = host.window();
    // The "%1" must survive: the text is never used as a format string.
    w.status(QStringLiteral("Queued 100% of %1 songs"));
    EXPECT_EQ(logged(QStringLiteral("velmora.ui.main_window: status: Queued 100% of %1 songs\n")), 1);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Queued 100% of %1 songs"));
    w.status(QStringLiteral("second"));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("second"));
    w.status(QString());
    EXPECT_EQ(w.statusBar()->currentMessage(), QString());
    // An empty status is logged too. With the newline straight after the space, the pattern
    // matches that entry alone, not those with text.
    EXPECT_EQ(logged(QStringLiteral("velmora.ui.main_window: status: \n")), 1);
}

TEST_F(FrameTest, RefreshChainCoalescesChanges) {
    MainWindow& w = host.window();
    int passes = 0;
    std::function<void()> during_pass;
    w.hooks().on_refresh_pass = [&] {
        ++passes;
        // The action is emptied before it is called, so it runs in one pass only; otherwise each
        // pass would schedule the next.
        if (during_pass) std::exchange(during_pass, nullptr)();
    };
    auto settle = [] {
        // Several rounds, because a pass may queue another that a single round need not reach.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };

    // Many notices in one handler: one pass, after the handler returns.
    for (int i = 0; i < 20; ++i) test::probe(w).refresher().schedule_refresh();
    // schedule_refresh() only queues the work, so nothing has been drawn while the caller still
    // runs.
    EXPECT_EQ(passes, 0);
    settle();
    EXPECT_EQ(passes, 1);

    // A change while the views are redrawn: exactly one more pass.
    passes = 0;
    // Both requests fall inside one pass and merge: the first pass plus one follow-up makes 2.
    during_pass = [&] { test::probe(w).refresher().schedule_refresh(); test::probe(w).refresher().schedule_refresh(); };
    test::probe(w).refresher().schedule_refresh();
    settle();
    EXPECT_EQ(passes, 2);

    // A direct refresh draws what the pending pass would have: that pass is not drawn again.
    passes = 0;
    test::probe(w).refresher().schedule_refresh();
    test::probe(w).refresher().refresh_all();
    // refresh_all() draws at once, before any event is processed; settling afterwards must leave
    // the count at 1.
    EXPECT_EQ(passes, 1);
    settle();
    EXPECT_EQ(passes, 1);
}

TEST_F(FrameTest, ModalAnswerRecordsTheBoxAndClicksTheButton) {
    // Set up before the question is asked, since question() blocks in its own event loop until a
    // button is clicked.
    test::ModalAnswer answer(QStringLiteral("No"));
    const auto choice = QMessageBox::question(&host.window(), QStringLiteral("Quit"),
                                              QStringLiteral("A song is playing. Quit anyway?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(choice, QMessageBox::No);
    EXPECT_EQ(answer.seen().kind, QStringLiteral("QMessageBox"));
    EXPECT_EQ(answer.seen().title, QStringLiteral("Quit"));
    EXPECT_EQ(answer.seen().text, QStringLiteral("A song is playing. Quit anyway?"));
    EXPECT_EQ(answer.seen().buttons.size(), 2);
    EXPECT_TRUE(answer.seen().buttons.contains(QStringLiteral("Yes")));
    EXPECT_EQ(answer.seen().default_button, QStringLiteral("No"));
}

TEST(SmallButtons, ShowTheirSignAtTheLargestTextSize) {
    // The key, tempo and sync steps are 30 pixels wide; with the sheet's side padding an 18-point
    // "+" was cut down to its middle stroke.
    test::HostWindow host(R"({"font_size": 18})");
    int seen = 0;
    for (QPushButton* b : host->findChildren<QPushButton*>()) {
        if (b->text() != QLatin1String("+") && b->text() != QLatin1String("-")) continue;
        // Applies the style sheet to a button that was never shown; without it the font and
        // padding measured below could be the unstyled ones.
        b->ensurePolished();
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        // The part left for the text once the style has taken off border and padding.
        const QRect inside = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        EXPECT_GE(inside.width(), b->fontMetrics().horizontalAdvance(b->text())) << b->toolTip().toStdString();
        ++seen;
    }
    // Without a minimum, the test would pass even if the loop matched no button at all.
    EXPECT_GE(seen, 6);
    // The style sheet belongs to the application, not to this host, and would carry over into
    // later tests in the same process.
    qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace VELMORA_UNITY_ID

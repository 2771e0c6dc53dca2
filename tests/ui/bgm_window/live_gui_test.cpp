// The Background Music window live: the refresh (rows, marks, decks, state line, meter, Play),
// the lanes' feeding, the window's own playhead clock and the track overlays. A real engine,
// never started, whose state the tests set; the window's clock is stepped by hand.

#include "velmora/bgm/engine.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/bgm/lyrics.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/playlist_list.h"
#include "velmora/ui/widgets/waveform.h"
#include "tests/support/gtest_qt.h"
#include "tests/support/wait.h"
#include "tests/support/profile.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidgetItem>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;
using bgm::BackgroundMusic;
using json::Json;

namespace {

const QString A = QStringLiteral("/m/Ada - One.mp3");
const QString B = QStringLiteral("/m/Bo - Two.mp4");
const QString C = QStringLiteral("/m/Cy - Three.mp3");

bgm::Analysis analysis(size_t n, double lead = 0.0) {
    auto rec = std::make_shared<bgm::AnalysisRecord>();
    rec->peaks = std::make_shared<const std::vector<float>>(n, 0.5f);
    rec->lead = lead;
    return rec;
}

bgm::LyricLines lines(std::initializer_list<std::pair<double, QString>> l) {
    return std::make_shared<const std::vector<std::pair<double, QString>>>(l);
}

// Counts the lanes' paints.
struct Paints : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++n;
        return false;
    }
};

// An idle engine and its window, both timers stopped; `now` is the window's clock.
struct Live {
    explicit Live(const Json& options = nullptr) {
        reset_palette();
        m = std::make_unique<BackgroundMusic>(&k, QStringLiteral("mpv"), options, nullptr, nullptr, QString(),
                                              [this] { return singer; });
        m->set_clock([] { return 100.0; });
        m->seam()._last_tick = 100.0;
        // Requests stay pending: nothing comes back unless a test stores it.
        m->seam()._lyrics_lookup = [](auto&&...) { return std::vector<std::pair<double, QString>>{}; };
        w = std::make_unique<BgmWindow>(m.get(), nullptr, [](const Json&) {});
        w->_clock = [this] { return now; };
        w->_rt->stop();
        w->_smooth->stop();
    }
    // Lyrics requests the refresh made end before the engine goes (their workers outlive it).
    ~Live() {
        EXPECT_TRUE(test::wait_until([&] { return m->seam()._lyr_busy.isEmpty(); })) << "lyrics requests still running";
        reset_palette();
    }
    // `cur` plays on the active deck, `tracks` is the playlist, and the song after `cur` is next.
    void play(const QString& cur, double pos = 0.0, double dur = 200.0) {
        m->seam().deck.path = cur;
        m->seam().deck.pos = pos;
        m->seam().deck.dur = dur;
        m->seam().deck.paused = false;
        m->seam().deck.loading = false;
        m->seam().level = 60.0;
        m->seam()._last = cur;
    }
    QStringList texts() const {
        QStringList out;
        for (int i = 0; i < w->list->count(); ++i) out << w->list->item(i)->text();
        return out;
    }

    bgm::KaraokeView k;
    std::unique_ptr<BackgroundMusic> m;
    double now = 50.0;
    bool singer = false;
    std::unique_ptr<BgmWindow> w;
};

}  // namespace

// ---- refresh ----------------------------------------------------------------------------------

TEST(BgmLiveRefresh, RowsFollowTheEngineMarkedAndRebuiltOnlyOnChange) {
    Live r;
    r.m->seam().tracks = {A, B, C};
    r.play(A, 65, 232);
    r.w->refresh();
    EXPECT_EQ(r.texts(), (QStringList{"▶  Ada - One", "⏭  🎬 Bo - Two", "Cy - Three"}));
    EXPECT_TRUE(r.w->list->item(0)->font().bold());
    EXPECT_EQ(r.w->list->item(0)->foreground().color(), QColor(palette().GOLD));
    EXPECT_EQ(r.w->list->item(1)->foreground().color(), QColor(palette().BLUE));
    EXPECT_EQ(r.w->list->item(2)->foreground().style(), Qt::NoBrush);
    EXPECT_EQ(r.w->count_lbl->text(), QStringLiteral("PLAYLIST · 3 SONGS"));
    EXPECT_EQ(r.w->now_time->text(), QStringLiteral("1:05  -2:47"));
    EXPECT_EQ(r.w->now_title->toolTip(), QStringLiteral("Ada - One.mp3"));  // missing file: its name
    EXPECT_EQ(r.w->next_title->toolTip(), QStringLiteral("Next: Bo - Two.mp4"));
    EXPECT_EQ(r.w->play->text(), QStringLiteral("⏸"));
    EXPECT_EQ(r.w->play->property("on").toString(), QStringLiteral("true"));
    EXPECT_EQ(r.w->meter->value(), 100);

    // The same list: the rows stay the same items; a bad song turns grey and comes back plain.
    QListWidgetItem* first = r.w->list->item(0);
    r.m->seam().bad.insert(C);
    r.w->refresh();
    EXPECT_EQ(r.w->list->item(0), first);
    EXPECT_EQ(r.w->list->item(2)->text(), QStringLiteral("Cy - Three   (couldn't play)"));
    EXPECT_EQ(r.w->list->item(2)->foreground().color(), QColor(128, 128, 128));
    r.m->seam().bad.clear();
    r.w->refresh();
    EXPECT_EQ(r.w->list->item(2)->text(), QStringLiteral("Cy - Three"));
    EXPECT_EQ(r.w->list->item(2)->foreground().style(), Qt::NoBrush);
    EXPECT_FALSE(r.w->list->item(2)->font().bold());

    // During the host's row drag the rows wait; the first refresh after it rebuilds.
    r.m->seam().tracks = {C, A};
    r.w->list->dragging = true;
    r.w->refresh();
    EXPECT_EQ(r.w->list->count(), 3);
    EXPECT_EQ(r.w->count_lbl->text(), QStringLiteral("PLAYLIST · 2 SONGS"));
    r.w->list->dragging = false;
    r.w->refresh();
    EXPECT_EQ(r.texts(), (QStringList{"⏭  Cy - Three", "▶  Ada - One"}));

    // Nothing playing, nothing in the list.
    r.m->seam().tracks.clear();
    r.m->seam().deck.path.clear();
    r.m->seam().deck.dur = 0.0;
    r.m->seam().level = 0.0;
    r.m->seam().held = true;
    r.w->refresh();
    EXPECT_EQ(r.w->now_title->text(), QStringLiteral("—"));
    EXPECT_EQ(r.w->now_time->text(), QString());
    EXPECT_EQ(r.w->next_title->text(), QString());
    EXPECT_EQ(r.w->next_title->toolTip(), QString());
    EXPECT_EQ(r.w->play->text(), QStringLiteral("▶"));
    EXPECT_EQ(r.w->play->property("on").toString(), QStringLiteral("false"));
    EXPECT_FALSE(r.w->play->isEnabled());
    EXPECT_FALSE(r.w->empty->isHidden());
}

TEST(BgmLiveRefresh, FitElidesWithTheWholeTextAsTipAndMessagesHoldFiveSeconds) {
    QLabel l;
    l.resize(200, 20);
    const QString longer = QString(80, QLatin1Char('W'));
    BgmWindow::fit(&l, longer);
    EXPECT_EQ(l.toolTip(), longer);
    EXPECT_TRUE(l.text().endsWith(QStringLiteral("…")));
    EXPECT_LE(l.fontMetrics().horizontalAdvance(l.text()), 196);
    l.resize(10, 20);  // narrower than 34: 30 px anyway
    BgmWindow::fit(&l, longer);
    EXPECT_LE(l.fontMetrics().horizontalAdvance(l.text()), 30);
    EXPECT_GT(l.text().size(), 0);
    // A tag that looks like markup shows in the tip as typed.
    BgmWindow::fit(&l, QStringLiteral("<b>Loud</b> & Clear"));
    EXPECT_EQ(l.toolTip(), QStringLiteral("<p style='white-space:pre'>&lt;b&gt;Loud&lt;/b&gt; &amp; Clear</p>"));
    BgmWindow::fit(&l, QStringLiteral("—"));
    EXPECT_EQ(l.text(), QStringLiteral("—"));

    Live r;
    r.now = 10.0;
    r.w->msg(QStringLiteral("Plays when the singer finishes: x"));
    r.now = 15.0;  // not strictly past
    r.w->refresh();
    EXPECT_EQ(r.w->state->text(), QStringLiteral("Plays when the singer finishes: x"));
    r.now = 15.01;
    r.w->refresh();
    EXPECT_EQ(r.w->state->toolTip(), r.m->state_text());
}

// ---- lanes ------------------------------------------------------------------------------------

TEST(BgmLiveFeeding, LateAnalysesAreNoticedAndTheNextSongMovesUp) {
    Live r;
    r.m->seam().tracks = {A, B, C};
    r.play(A);
    r.w->refresh();
    // The playing song's analysis is out: the key is held back, every pass hands over again.
    EXPECT_EQ(r.w->_wave_for, (std::pair<QString, QString>{}));
    EXPECT_EQ(r.w->zoom->now_peaks, bgm::empty_peaks());
    EXPECT_TRUE(r.w->now_wave->peaks().isEmpty());

    const bgm::Analysis a = analysis(1600), b = analysis(400, 2.5);
    r.m->seam().info.store(A, a);
    r.w->refresh();  // not forced: noticed
    EXPECT_EQ(r.w->zoom->now_peaks, a->peaks);
    EXPECT_EQ(r.w->now_wave->peaks().size(), 800);
    EXPECT_EQ(r.w->_wave_for, (std::pair<QString, QString>{A, B}));
    EXPECT_EQ(r.w->zoom->next_lead, 0.0);

    r.m->seam().info.store(B, b);  // the next song's analysis comes later
    r.w->refresh();
    EXPECT_EQ(r.w->zoom->next_peaks, b->peaks);
    EXPECT_EQ(r.w->zoom->next_lead, 2.5);
    EXPECT_FALSE(r.w->zoom->next_cued);

    // The next song starts: its peaks move up, the new next song has none yet.
    r.play(B);
    r.w->refresh();
    EXPECT_EQ(r.w->zoom->now_peaks, b->peaks);
    EXPECT_EQ(r.w->zoom->next_peaks, bgm::empty_peaks());
    EXPECT_EQ(r.w->_wave_for, (std::pair<QString, QString>{B, C}));
    EXPECT_EQ(r.w->zoom->next_lead, 0.0);
}

TEST(BgmLiveFeeding, LyricsAndVocalsOptionsDecideRequestsAndLists) {
    const struct {
        bool lyrics, vocals;
        bool want_lyrics, show_lyrics, show_spans;
    } cases[] = {
        {true, true, true, true, true},
        {false, true, true, false, true},  // spans fall back to the lyrics: still asked for
        {true, false, true, true, false},
        {false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lyrics << c.vocals);
        Live r(Json{{"bgm_lyrics", c.lyrics}, {"bgm_vocals", c.vocals}});
        r.m->seam().tracks = {A, B};
        r.play(A);
        r.m->seam().lyrics.store(B, lines({{1.0, "la"}, {3.0, "la la"}}));
        r.w->refresh();
        EXPECT_EQ(r.m->seam()._lyr_busy.contains(A), c.want_lyrics);
        EXPECT_FALSE(r.m->seam()._lyr_busy.contains(B));  // known already
        EXPECT_EQ(r.w->zoom->next_lyrics == r.m->lyrics().get(B), c.show_lyrics);
        EXPECT_EQ(r.w->zoom->now_lyrics, bgm::empty_lyrics());
        // The spans are worked out on a worker; the window refreshes when they are back.
        EXPECT_TRUE(r.w->zoom->next_spans->empty());
        if (c.show_spans)
            EXPECT_TRUE(test::wait_until([&] { return !r.w->zoom->next_spans->empty(); }));
        else
            EXPECT_TRUE(r.w->_spans_working.isEmpty());
        EXPECT_EQ(r.w->zoom->now_spans, BgmWindow::NO_SPANS());
    }
}

TEST(BgmLiveFeeding, StartPointsDragsAndNoRepaintWhenNothingChanged) {
    Live r;
    r.m->seam().tracks = {A, B, C};
    r.play(A);
    r.m->seam().info.store(A, analysis(500));
    r.m->seam().info.store(B, analysis(500, 1.5));
    r.m->seam().cue.insert(B, 30.0);
    r.w->refresh();
    EXPECT_EQ(r.w->zoom->next_lead, 30.0);
    EXPECT_TRUE(r.w->zoom->next_cued);

    // A drag on the Up Next lane keeps its own start line; on the Now lane its own position.
    r.w->zoom->_drag = std::pair{10.0, 30.0};
    r.w->zoom->_drag_lane = QStringLiteral("next");
    r.w->zoom->next_lead = 42.0;
    r.w->zoom->pos = 7.0;
    r.w->refresh();
    EXPECT_EQ(r.w->zoom->next_lead, 42.0);
    EXPECT_EQ(r.w->zoom->pos, 7.0);
    r.w->zoom->_drag.reset();

    // The next song changes: its start point is forgotten, the lane waits at the new lead.
    r.m->seam()._last = B;
    r.m->seam().info.store(C, analysis(500, 4.0));
    r.w->refresh();
    EXPECT_TRUE(r.m->cue().isEmpty());
    EXPECT_EQ(r.w->zoom->next_lead, 4.0);
    EXPECT_FALSE(r.w->zoom->next_cued);

    // An unchanged pass asks the lanes for no repaint; new lyrics do.
    r.w->resize(1000, 600);
    r.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(r.w.get()));
    r.m->seam().level = 0.0;  // standing still: the position doesn't move
    r.w->refresh();
    QApplication::processEvents();
    Paints paints;
    r.w->zoom->installEventFilter(&paints);
    r.w->refresh();
    QApplication::processEvents();
    EXPECT_EQ(paints.n, 0);
    r.m->seam().lyrics.store(A, lines({{0.5, "hi"}}));
    r.w->refresh();
    QApplication::processEvents();
    EXPECT_GT(paints.n, 0);
}

// ---- clock ------------------------------------------------------------------------------------

TEST(BgmLiveClock, SteersSnapsAndFollowsPausesAndDrags) {
    Live r;
    r.m->seam().tracks = {A, B};
    r.play(A, 10.0);
    r.w->sync_clock();  // a new song snaps
    EXPECT_EQ(r.w->_pos_track, A);
    EXPECT_EQ(r.w->_pos_at, (std::pair{10.0, 50.0}));

    r.now = 51.0;  // runs on in real time
    EXPECT_DOUBLE_EQ(r.w->smooth_pos(), 11.0);
    r.m->seam().deck.pos = 11.3;  // 0.3 s ahead: 12 % of it taken over
    r.w->sync_clock();
    EXPECT_NEAR(r.w->_pos_at.first, 11.036, 1e-9);
    r.m->seam().deck.pos = 11.536 + 0.5 - 0.0;  // 0.5 s off: snaps
    r.w->sync_clock();
    EXPECT_EQ(r.w->_pos_at, (std::pair{12.036, 51.0}));

    // At a tick: 1.5 s off snaps only with a known length.
    r.w->_was_playing = true;
    r.m->seam().deck.pos = 14.0;
    r.m->seam().deck.dur = 0.0;
    r.w->animate();
    EXPECT_DOUBLE_EQ(r.w->zoom->pos, 12.036);
    r.m->seam().deck.dur = 200.0;
    r.w->animate();
    EXPECT_DOUBLE_EQ(r.w->zoom->pos, 14.0);

    // Pause: the next tick stops the clock at the report; it stays there.
    r.m->seam().deck.paused = true;
    r.m->seam().deck.pos = 14.2;
    r.w->animate();
    EXPECT_FALSE(r.w->_was_playing);
    r.now = 60.0;
    EXPECT_DOUBLE_EQ(r.w->smooth_pos(), 14.2);
    r.m->seam().deck.pos = 14.25;  // while paused each refresh re-anchors at the report
    r.w->sync_clock();
    EXPECT_DOUBLE_EQ(r.w->smooth_pos(), 14.25);
    r.m->seam().deck.paused = false;
    r.w->animate();
    EXPECT_TRUE(r.w->_was_playing);
    r.now = 61.0;
    EXPECT_DOUBLE_EQ(r.w->smooth_pos(), 15.25);

    // Crossfade: the next song on the active deck; the refresh snaps to it.
    r.play(B, 3.0);
    r.w->sync_clock();
    EXPECT_EQ(r.w->_pos_track, B);
    EXPECT_DOUBLE_EQ(r.w->smooth_pos(), 3.0);

    // A drag on the Now lane owns the position while the button is down; a release that never
    // reached the lanes ends it at the next tick.
    r.m->seam().info.store(B, analysis(5000));
    r.w->resize(1000, 600);
    r.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(r.w.get()));
    r.w->refresh();
    QTest::mousePress(r.w->zoom, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    ASSERT_TRUE(r.w->zoom->_drag);
    r.w->zoom->pos = 99.0;
    r.w->animate();
    EXPECT_EQ(r.w->zoom->pos, 99.0);
    QTest::mouseRelease(r.w.get(), Qt::LeftButton, {}, QPoint(-50, -50));
    r.w->zoom->_drag = std::pair{20.0, 99.0};  // the lanes never saw the release
    r.w->animate();
    EXPECT_FALSE(r.w->zoom->_drag);
    EXPECT_DOUBLE_EQ(r.w->zoom->pos, 3.0);

    // Nothing loaded: a tick changes nothing.
    r.m->seam().deck.path.clear();
    r.m->seam().deck.paused = true;
    r.w->animate();
    EXPECT_TRUE(r.w->_was_playing);
}

// ---- overlays ---------------------------------------------------------------------------------

TEST(BgmLiveOverlays, SpansTagsAndOverview) {
    Live r;
    EXPECT_EQ(r.w->spans(QString()), BgmWindow::NO_SPANS());
    EXPECT_EQ(r.w->spans(A), BgmWindow::NO_SPANS());

    // Stem spans win over lyrics; lyric spans are made once per lyrics list.
    auto stem = std::make_shared<const std::vector<std::pair<double, double>>>(1, std::pair{1.0, 2.0});
    r.m->seam().vocals.store(A, stem);
    r.m->seam().lyrics.store(A, lines({{0.0, "x"}}));
    EXPECT_EQ(r.w->spans(A), stem);
    // Lyric spans are worked out on a worker, once per lyrics list: none until they are back.
    const auto arrived = [&](const QString& p) {
        return test::wait_until([&] { return !r.w->spans(p)->empty(); });
    };
    r.m->seam().lyrics.store(B, lines({{1.0, "a"}, {2.0, "b"}}));
    EXPECT_EQ(r.w->spans(B), BgmWindow::NO_SPANS());
    EXPECT_EQ(r.w->_spans_working.value(B), r.m->lyrics().get(B));
    ASSERT_TRUE(arrived(B));
    const bgm::Spans first = r.w->spans(B);
    EXPECT_TRUE(r.w->_spans_working.isEmpty());
    EXPECT_EQ(r.w->spans(B), first);
    r.m->seam().lyrics.store(B, lines({{1.0, "a"}, {2.0, "b"}}));  // new lyrics: made again
    EXPECT_EQ(r.w->spans(B), BgmWindow::NO_SPANS());
    ASSERT_TRUE(arrived(B));
    EXPECT_NE(r.w->spans(B), first);

    // Thousands of stamps on a line: the window asks and goes on; the words are split elsewhere.
    QString lrc;
    for (int i = 0; i < 5000; ++i) lrc += QStringLiteral("[%1:%2.00]").arg(i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'));
    lrc += QString(QStringLiteral("la ")).repeated(3000);
    const bgm_lyrics::Lines hostile = bgm_lyrics::parse_lrc(lrc);
    ASSERT_FALSE(hostile.empty());
    r.m->seam().lyrics.store(C, std::make_shared<const std::vector<std::pair<double, QString>>>(hostile));
    EXPECT_EQ(r.w->spans(C), BgmWindow::NO_SPANS());
    EXPECT_TRUE(r.w->_spans_working.contains(C));
    ASSERT_TRUE(arrived(C));

    // The memo is emptied whole past 50 songs.
    r.w->_span_memo.clear();
    for (int i = 0; i < 51; ++i) {
        const QString p = QStringLiteral("/m/s%1.mp3").arg(i);
        r.m->seam().lyrics.store(p, lines({{1.0, "a"}}));
        r.w->spans(p);
    }
    ASSERT_TRUE(test::wait_until([&] { return r.w->_spans_working.isEmpty(); }));
    EXPECT_EQ(r.w->_span_memo.size(), 51);
    const QString last = QStringLiteral("/m/last.mp3");
    r.m->seam().lyrics.store(last, lines({{1.0, "a"}}));
    ASSERT_TRUE(arrived(last));
    EXPECT_EQ(r.w->_span_memo.size(), 1);

    // Tags of a missing file: its name, no artist, no length; cached.
    const bgm::TrackTags t = BgmWindow::tags(QStringLiteral("/gone/a.mp3"));
    EXPECT_EQ(t.title, QStringLiteral("a.mp3"));
    EXPECT_EQ(t.artist, QString());
    EXPECT_EQ(t.seconds, 0.0);
    // A real file named "Artist - Title": read once, then kept even after it goes.
    const QString real = test::write_file(test::make_temp_dir() + QStringLiteral("/Ada - Song.mp3"), "junk");
    EXPECT_EQ(BgmWindow::tags(real).artist, QStringLiteral("Ada"));
    QFile::remove(real);
    EXPECT_EQ(BgmWindow::tags(real).title, QStringLiteral("Song"));

    // The decks read a new song's tags on a worker: its file name shows until they come.
    const QString deck = test::write_file(test::make_temp_dir() + QStringLiteral("/Bo - Tune.mp3"), "junk");
    const bgm::TrackTags first_look = r.w->deck_tags(deck);
    EXPECT_EQ(first_look.title, QStringLiteral("Bo - Tune.mp3"));
    EXPECT_EQ(first_look.artist, QString());
    EXPECT_FALSE(BgmWindow::tag_cache().contains(deck));
    ASSERT_TRUE(test::wait_until([&] { return BgmWindow::tag_cache().contains(deck); }));
    EXPECT_EQ(r.w->deck_tags(deck).artist, QStringLiteral("Bo"));
    EXPECT_TRUE(r.w->_tags_reading.isEmpty());

    // Overview: short lists as they are; 1,600 peaks in 800 buckets take the louder of each pair.
    std::vector<float> p800(800, 0.25f), p1600(1600);
    for (size_t i = 0; i < p1600.size(); ++i) p1600[i] = float(i % 7) / 10.0f;
    EXPECT_EQ(BgmWindow::overview(p800), QList<double>(800, 0.25));
    const QList<double> o = BgmWindow::overview(p1600);
    ASSERT_EQ(o.size(), 800);
    for (int i = 0; i < 800; ++i) ASSERT_EQ(o[i], double(std::max(p1600[2 * i], p1600[2 * i + 1]))) << i;
    EXPECT_TRUE(BgmWindow::overview({}).isEmpty());
    EXPECT_EQ(BgmWindow::overview(std::vector<float>(12000, 0.1f)).size(), 800);
}
}  // namespace VELMORA_UNITY_ID

// The Background Music window over a real engine that is made but not started (its options and
// fields set here): what building it does and does not do, each control reaching the engine and
// the save callback, the options menu and timing boxes, tab or own window, the theme, and the
// "was in front" test on a stepped clock.

#include "velmora/base/log.h"
#include "velmora/bgm/engine.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/config/defaults.h"
#include "velmora/config/theme.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/playlist_list.h"
#include "velmora/ui/widgets/waveform.h"
#include "tests/support/gtest_qt.h"
#include "tests/support/wait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;
using bgm::BackgroundMusic;
using json::Json;

namespace {

bgm::Peaks peaks_of(double seconds) {
    return std::make_shared<const std::vector<float>>(static_cast<size_t>(seconds * bgm::PEAKS_PER_SEC), 0.5f);
}

// An idle engine on a fixed clock and its window; every save is kept. `singer`: a karaoke
// song counts as on.
struct Rig {
    explicit Rig(const Json& options = nullptr) {
        reset_palette();
        m = std::make_unique<BackgroundMusic>(&k, QStringLiteral("mpv"), options, nullptr, nullptr, QString(),
                                              [this] { return singer; });
        m->set_clock([] { return 100.0; });
        m->seam()._last_tick = 100.0;
        w = std::make_unique<BgmWindow>(m.get(), nullptr, [this](const Json& o) { saves.push_back(o); });
        w->_clock = [this] { return now; };
    }
    // Lyrics requests the refresh made end before the engine goes (their workers outlive it).
    ~Rig() {
        EXPECT_TRUE(test::wait_until([&] { return m->seam()._lyr_busy.isEmpty(); })) << "lyrics requests still running";
        reset_palette();
    }
    // The number boxes in row order.
    QList<QDoubleSpinBox*> boxes() const { return w->findChildren<QDoubleSpinBox*>(); }

    bgm::KaraokeView k;
    std::unique_ptr<BackgroundMusic> m;
    std::vector<Json> saves;
    double now = 0.0;
    bool singer = false;
    std::unique_ptr<BgmWindow> w;
};

// The velmora.bgm log lines while it lives.
struct BgmLines {
    BgmLines() {
        id = log::add_sink([this](const log::Record& r) {
            if (r.logger == QLatin1String("velmora.bgm")) lines << r.text;
        });
    }
    ~BgmLines() { log::remove_sink(id); }
    int id;
    QStringList lines;
};

void mouse(QWidget* z, QEvent::Type type, QPointF at, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(type, at, at, b, held, Qt::NoModifier);
    QApplication::sendEvent(z, &e);
}

void drop_on(QWidget* z, const QString& file, int y) {
    QMimeData md;
    md.setUrls({QUrl::fromLocalFile(file)});
    // A drop reaches only the widget the drag last entered.
    QDragEnterEvent enter(QPoint(10, y), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(z, &enter);
    QDropEvent drop(QPointF(10, y), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(z, &drop);
}

}  // namespace

TEST(BgmWindowFrame, BuildingReadsTheStoredOptionsAndChangesNothing) {
    const struct {
        Json zoom;  // null: no key
        double lanes;
    } zooms[] = {{nullptr, 14.0}, {0, 14.0}, {30.5, 30.5}, {"abc", 14.0}, {-5, 14.0}, {1e9, 180.0}, {"12", 12.0}};
    for (const auto& c : zooms) {
        Json opts = {{"bgm_volume", "loud"}, {"bgm_fade_out", 8}};
        if (!c.zoom.is_null()) opts["bgm_zoom"] = c.zoom;
        Rig r(opts);
        const std::string seen = json::dumps(c.zoom);
        EXPECT_DOUBLE_EQ(r.w->zoom->SECONDS, c.lanes) << seen;
        EXPECT_EQ(r.w->vol->value(), 60) << seen;
        EXPECT_TRUE(r.saves.empty()) << seen;
        // The engine's options are as given: nothing was applied while building.
        EXPECT_EQ(r.m->opt()["bgm_volume"], "loud") << seen;
        EXPECT_EQ(r.m->opt()["bgm_fade_out"], 8) << seen;
        EXPECT_EQ(r.m->opt().contains("bgm_zoom"), !c.zoom.is_null()) << seen;
    }
    EXPECT_EQ(stored_volume(Json(250)), 100);
    EXPECT_EQ(stored_volume(Json("45.9")), 45);

    Rig r;
    EXPECT_EQ(r.w->vol->value(), 60);
    EXPECT_EQ(r.w->now_title->text(), QStringLiteral("—"));
    EXPECT_EQ(r.w->minimumSize(), QSize(840, 440));
    EXPECT_EQ(r.w->now_wave->height(), 22);
    EXPECT_EQ(r.w->meter->size(), QSize(50, 8));
    for (QLabel* l : {r.w->now_title, r.w->next_title, r.w->state}) {
        EXPECT_EQ(l->minimumWidth(), 40);
        EXPECT_EQ(l->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(r.w->windowTitle(), QStringLiteral("Background Music"));
    EXPECT_FALSE(r.w->_dirty);  // the first refresh ran inside the constructor

    // At its narrowest only the three text labels give way, and not below 40 px.
    r.w->now_title->setText(QString(300, QLatin1Char('x')));
    r.w->show();
    r.w->resize(840, 440);
    QApplication::processEvents();
    for (QLabel* l : {r.w->now_title, r.w->next_title, r.w->state}) EXPECT_GE(l->width(), 40);
    EXPECT_LT(r.w->now_title->width(), 400);
    EXPECT_EQ(r.w->vol->width(), 110);
    EXPECT_EQ(r.w->meter->width(), 50);
    EXPECT_GE(r.w->play->width(), 44);
}

TEST(BgmWindowFrame, OpensWithoutArrowPicturesWhenTheyCannotBeWritten) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    QFile(blocker).open(QIODevice::WriteOnly);
    QStringList lines;
    const int sink = log::add_sink([&](const log::Record& r) {
        if (r.logger == QLatin1String("velmora.ui.bgm_window")) lines << r.text;
    });
    const bool had_tmp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", blocker.toUtf8());
    std::unique_ptr<Rig> r;
    EXPECT_NO_THROW(r = std::make_unique<Rig>());
    if (had_tmp) qputenv("TMPDIR", tmp);
    else qunsetenv("TMPDIR");
    log::remove_sink(sink);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->w->_arrows.has_value());
    EXPECT_EQ(lines.filter(QStringLiteral("no arrow pictures")).size(), 1);
    EXPECT_FALSE(r->w->styleSheet().contains(QStringLiteral("__UP__")));
    r->w->apply_theme(Json{{"text", "#eeeeee"}});  // recolouring works without them too
    EXPECT_FALSE(r->w->styleSheet().contains(QStringLiteral("__DOWN__")));
}

TEST(BgmWindowFrame, TransportAndLanesReachTheEngineAndSave) {
    Rig r;
    r.w->vol->setValue(59);
    ASSERT_EQ(r.saves.size(), 1u);
    EXPECT_EQ(r.saves[0]["bgm_volume"], 59);
    EXPECT_EQ(r.m->opt()["bgm_volume"], 59);

    r.m->seam().level = 50.0;  // audible: Play holds it
    r.m->seam().tracks = {QStringLiteral("/m/a.mp3")};  // Play is enabled only with songs in the list
    r.w->refresh();
    r.w->play->click();
    EXPECT_TRUE(r.m->held());
    r.m->seam().tracks.clear();
    r.m->seam().held = false;
    for (QPushButton* b : r.w->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("⏹")) b->click();
    EXPECT_TRUE(r.m->held());
    EXPECT_TRUE(r.m->seam()._stop_pending);

    // The lanes and the strip both seek the playing song (a player made, not started).
    mpvplayer::MpvProcess player(QStringLiteral("t"), QStringLiteral("mpv"));
    r.m->seam().deck.player = &player;
    r.m->seam().deck.path = QStringLiteral("/m/a.mp3");
    r.w->zoom->seek_requested(12.5);
    EXPECT_EQ(r.m->deck().pos, 12.5);
    r.w->now_wave->seek_requested(30.0);
    EXPECT_EQ(r.m->deck().pos, 30.0);
    EXPECT_EQ(player.pending_count(), 2);
    r.m->seam().deck.player = nullptr;
    r.m->seam().deck.path.clear();

    // Two wheel steps in: the zoom is kept to one decimal and saved each time.
    r.saves.clear();
    for (int i = 0; i < 2; ++i) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(r.w->zoom, &e);
    }
    ASSERT_EQ(r.saves.size(), 2u);
    EXPECT_EQ(r.saves[0]["bgm_zoom"].get<double>(), 11.2);
    EXPECT_EQ(r.saves[1]["bgm_zoom"].get<double>(), 9.0);
    EXPECT_EQ(Rig(r.m->opt()).w->zoom->SECONDS, 9.0);  // the next window starts there

    // A drop on each lane: the bottom one lines the song up next, the top one plays it now.
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("drop.mp3"));
    QFile(song).open(QIODevice::WriteOnly);
    r.w->zoom->resize(700, 100);
    r.saves.clear();
    drop_on(r.w->zoom, song, 80);
    EXPECT_EQ(r.m->seam()._queued, song);
    EXPECT_EQ(r.m->tracks(), QStringList{song});
    EXPECT_EQ(r.saves.size(), 1u);
    r.m->seam()._queued.clear();
    r.m->seam().held = true;
    drop_on(r.w->zoom, song, 20);
    EXPECT_FALSE(r.m->held());  // played now (no player here to load it)
    EXPECT_TRUE(r.m->seam()._queued.isEmpty());
    EXPECT_EQ(r.saves.size(), 2u);
}

TEST(BgmWindowFrame, DraggingTheStartPointPicksQuietlyThenOnce) {
    Rig r;
    r.m->seam().tracks = {QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")};
    const QString next = r.m->upcoming();
    ASSERT_FALSE(next.isEmpty());
    ZoomWaves* z = r.w->zoom;
    double lanes_clock = 100.0;
    z->_clock = [&] { return lanes_clock; };
    z->resize(700, 100);
    z->next_peaks = peaks_of(240);
    z->next_lead = 10.0;
    // With a singer on, a pick that is not quiet tells the host when the song comes in.
    r.singer = true;
    QSignalSpy told(r.m.get(), &BackgroundMusic::message);
    BgmLines log;
    mouse(z, QEvent::MouseButtonPress, {350, 80}, Qt::LeftButton, Qt::LeftButton);
    for (int x : {340, 320, 300}) {
        lanes_clock += 0.1;
        mouse(z, QEvent::MouseMove, {double(x), 80}, Qt::NoButton, Qt::LeftButton);
    }
    lanes_clock += 0.01;
    mouse(z, QEvent::MouseMove, {290, 80}, Qt::NoButton, Qt::LeftButton);  // applied, sent at the release
    EXPECT_TRUE(r.m->cue().contains(next));  // picked while dragging, quietly
    EXPECT_EQ(told.count(), 0);
    EXPECT_TRUE(log.lines.filter(QStringLiteral("start point")).isEmpty());
    mouse(z, QEvent::MouseButtonRelease, {290, 80}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(log.lines.filter(QStringLiteral("picked for")).size(), 1);
    EXPECT_DOUBLE_EQ(r.m->cue().value(next), z->next_lead);

    // A right-click on the lower lane clears it.
    mouse(z, QEvent::MouseButtonPress, {300, 80}, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(r.m->cue().isEmpty());
}

TEST(BgmWindowFrame, RefreshOnlyWhenDirtyAndVisibleOrWhenTrackDataArrives) {
    Rig r;
    EXPECT_EQ(r.w->_rt->interval(), 150);
    EXPECT_TRUE(r.w->_rt->isActive());
    EXPECT_EQ(r.w->_smooth->interval(), 33);
    Q_EMIT r.m->changed();
    EXPECT_TRUE(r.w->_dirty);
    r.w->throttled_refresh();
    EXPECT_TRUE(r.w->_dirty);  // hidden: waits
    Q_EMIT r.m->analyzed(QStringLiteral("/m/a.mp3"));
    EXPECT_FALSE(r.w->_dirty);  // track data redraws even a hidden window
    r.w->_dirty = true;
    Q_EMIT r.m->lyrics_ready(QStringLiteral("/m/a.mp3"));
    EXPECT_FALSE(r.w->_dirty);
    r.w->_dirty = true;
    r.w->show();
    r.w->throttled_refresh();
    EXPECT_FALSE(r.w->_dirty);

    // An engine message holds the state line for 5 s.
    r.now = 7.0;
    Q_EMIT r.m->message(QStringLiteral("<b>Comes in at 0:12</b>"));
    EXPECT_EQ(r.w->state->text(), QStringLiteral("<b>Comes in at 0:12</b>"));
    EXPECT_EQ(r.w->_msg_until, 12.0);
}

TEST(BgmWindowOptions, TimingBoxes) {
    Rig r(Json{{"bgm_fade_out", 8}});
    const struct {
        double lo, hi, step, shown;
        const char* tip;
    } rows[] = {{0, 15, 1, 5.0, "How long two background songs overlap"},
                {0, 20, 0.5, 2.0, "Quiet time after a karaoke song before music comes back"},
                {0.2, 15, 0.5, 3.0, "Fade-in length after a singer"},
                {0.2, 5, 0.1, 5.0, "Fade-out length when a singer starts"}};
    const QList<QDoubleSpinBox*> boxes = r.boxes();
    ASSERT_EQ(boxes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QDoubleSpinBox* b = boxes[i];
        EXPECT_EQ(b->minimum(), rows[i].lo) << i;
        EXPECT_EQ(b->maximum(), rows[i].hi) << i;
        EXPECT_EQ(b->singleStep(), rows[i].step) << i;
        EXPECT_EQ(b->value(), rows[i].shown) << i;
        EXPECT_EQ(b->decimals(), 1);
        EXPECT_EQ(b->suffix(), QStringLiteral("s"));
        EXPECT_EQ(b->width(), 64);
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(rows[i].tip));
    }
    EXPECT_EQ(r.m->opt()["bgm_fade_out"], 8);  // held to the box for display only
    EXPECT_TRUE(r.saves.empty());

    // Typing reports each value on the way, as a real number.
    QDoubleSpinBox* mix = boxes[0];
    mix->selectAll();
    QTest::keyClicks(mix, QStringLiteral("12"));
    ASSERT_EQ(r.saves.size(), 2u);
    EXPECT_TRUE(r.saves[0]["bgm_xfade"].is_number_float());
    EXPECT_EQ(r.saves[0]["bgm_xfade"].get<double>(), 1.0);
    EXPECT_EQ(r.saves[1]["bgm_xfade"].get<double>(), 12.0);
    boxes[3]->setValue(0.2);
    boxes[3]->stepDown();  // at its lowest: nothing
    EXPECT_EQ(r.saves.size(), 3u);

    // The switches of the row.
    r.saves.clear();
    r.m->seam().held = true;
    r.w->auto_->setChecked(false);
    r.w->auto_->setChecked(true);  // back on: the host's hold goes
    EXPECT_FALSE(r.m->held());
    r.w->shuffle->setChecked(true);
    r.w->autoplay->setChecked(false);
    EXPECT_EQ(r.m->opt()["bgm_shuffle"], true);
    EXPECT_EQ(r.m->opt()["bgm_autoplay"], false);
    EXPECT_EQ(r.saves.size(), 4u);
}

TEST(BgmWindowOptions, MenuTicksFeedbackAndToggles) {
    Rig r;
    auto ticks = [&](QMenu* m) {
        std::vector<bool> t;
        for (QAction* a : m->actions())
            if (a->isCheckable()) t.push_back(a->isChecked());
        return t;
    };
    std::unique_ptr<QMenu> m(r.w->options_menu());
    EXPECT_EQ(ticks(m.get()), (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(m->actions().size(), 4);
    // An option gone from the engine's options reads as the engine reads it: its row's default
    // (playing while paused is off).
    r.m->seam().opt.erase("bgm_during_pause");
    r.m->seam().opt["bgm_lyrics"] = false;
    m.reset(r.w->options_menu());
    EXPECT_EQ(ticks(m.get()), (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(r.saves.empty());

    int asked = 0;
    r.w->feedback = [&] { ++asked; };
    m.reset(r.w->options_menu());
    ASSERT_EQ(m->actions().size(), 6);
    EXPECT_TRUE(m->actions()[4]->isSeparator());
    EXPECT_EQ(m->actions()[5]->text(), QStringLiteral("💬 Send feedback about Background Music..."));
    m->actions()[5]->trigger();
    EXPECT_EQ(asked, 1);

    r.w->_dirty = true;
    m->actions()[0]->trigger();  // "Even out loud and quiet tracks" off
    EXPECT_EQ(r.m->opt()["bgm_level"], false);
    ASSERT_EQ(r.saves.size(), 1u);
    EXPECT_EQ(r.saves[0]["bgm_level"], false);
    EXPECT_FALSE(r.w->_dirty);  // refreshed at once
}

TEST(BgmWindowModes, TabOrOwnWindow) {
    Rig r;
    BgmWindow& w = *r.w;
    int docks = 0;
    w.dock_btn->click();  // nothing set: nothing happens
    w.on_dock = [&] { ++docks; };
    w.dock_btn->click();
    EXPECT_EQ(docks, 1);

    w.show();
    const QRect at = w.geometry();
    for (int twice = 0; twice < 2; ++twice) {
        w.set_embedded(true);
        EXPECT_TRUE(w._embedded);
        EXPECT_EQ(w.minimumSize(), QSize(360, 260));
        EXPECT_EQ(w.dock_btn->text(), QStringLiteral("⧉ Own window"));
        EXPECT_TRUE(w.dock_btn->toolTip().startsWith(QStringLiteral("Move Background Music into its own window")));
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.geometry(), at);
    }
    QTest::keyClick(w.vol, Qt::Key_Escape);
    w.reject();
    EXPECT_TRUE(w.isVisible());  // the tab never goes blank

    w.set_embedded(false);
    EXPECT_EQ(w.minimumSize(), QSize(840, 440));
    EXPECT_EQ(w.dock_btn->text(), QStringLiteral("↩ Back into Host"));
    EXPECT_EQ(w.dock_btn->toolTip(), QStringLiteral("Put Background Music back in Host as a tab"));
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(w.vol, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST(BgmWindowModes, OptionRowReadsWholeInANarrowTabAtTheLargestTextSize) {
    // At 18 points in a laptop's tab the row was wider than the tab: "Own window" was cut and
    // the timing boxes showed half their number.
    qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), 18));
    {
        QStackedWidget tab;  // outlives the window it holds
        Rig r;
        tab.resize(900, 700);
        r.w->setWindowFlags(Qt::Widget);
        tab.addWidget(r.w.get());
        r.w->set_embedded(true);
        tab.show();
        ASSERT_TRUE(test::wait_until([&] { return r.w->dock_btn->isVisible() && r.w->width() == 900; }));
        const QRect inside = r.w->rect();
        QList<QWidget*> row = {r.w->auto_, r.w->autoplay, r.w->shuffle, r.w->dock_btn};
        for (QDoubleSpinBox* box : r.boxes()) row << box;
        for (QWidget* part : row) {
            const QRect at(part->mapTo(r.w.get(), QPoint(0, 0)), part->size());
            EXPECT_TRUE(inside.contains(at)) << part->metaObject()->className();
            EXPECT_GE(part->width(), part->sizeHint().width()) << part->metaObject()->className();
        }
        QDoubleSpinBox* mix = r.boxes()[0];
        EXPECT_GE(mix->width(), mix->fontMetrics().horizontalAdvance(QStringLiteral("15.0s")) + 30);
    }
    qApp->setStyleSheet(QString());
}

TEST(BgmWindowModes, SpacePlaysOnlyFromInsideTheWindow) {
    Rig r;
    r.m->seam().level = 50.0;  // audible: Play/Pause holds it
    QWidget other;
    auto* edit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_FALSE(r.m->held());

    r.w->show();
    r.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(r.w.get()));
    r.w->vol->setFocus();
    QTest::keyClick(r.w->vol, Qt::Key_Space);
    EXPECT_TRUE(r.m->held());

    // Enter in a number box sets the value and clicks no button.
    r.m->seam().held = false;
    QDoubleSpinBox* mix = r.boxes()[0];
    mix->setFocus();
    QTest::keyClick(mix, Qt::Key_Return);
    EXPECT_FALSE(r.m->held());
    EXPECT_TRUE(r.w->isVisible());
}

TEST(BgmWindowTheme, RecoloursWhatKeepsItsOwnColours) {
    Rig r;
    BgmWindow& w = *r.w;
    w.zoom->_cache.emplace();
    r.m->seam().tracks = QStringList{QStringLiteral("/m/a.mp3")};
    w.refresh();
    w.list->item(0)->setText(QStringLiteral("stale"));
    w._dirty = true;
    w.apply_theme(Json{{"window_bg", "#eef0f4"}, {"muted_text", "#123456"}, {"accent", "#aa5500"},
                       {"wave_bg", "#010203"}, {"next_singer", "#224466"}, {"wave_cursor", "#ff0000"}});
    for (QLabel* l : {w.state, w.found, w.empty}) EXPECT_EQ(l->styleSheet(), QStringLiteral("color: #123456;"));
    EXPECT_EQ(w.next_title->styleSheet(), QStringLiteral("color: #224466;"));  // a light theme's next colour
    const ui::WaveColors& c = w.now_wave->colors();
    EXPECT_EQ(c.bg, QStringLiteral("#010203"));
    EXPECT_EQ(c.played, QStringLiteral("#aa5500"));
    EXPECT_EQ(c.cursor, QStringLiteral("#ff0000"));
    EXPECT_FALSE(w.zoom->_cache.has_value());
    // The same playlist is drawn anew.
    ASSERT_EQ(w.list->count(), 1);
    EXPECT_EQ(w.list->item(0)->text(), QStringLiteral("⏭  a"));
    EXPECT_FALSE(w._dirty);
    ASSERT_TRUE(w._arrows.has_value());
    EXPECT_TRUE(w.styleSheet().contains(w._arrows->first));

    // A theme with one key changes that colour only.
    w.apply_theme(Json{{"muted_text", "#654321"}});
    EXPECT_EQ(w.state->styleSheet(), QStringLiteral("color: #654321;"));
    EXPECT_EQ(w.now_wave->colors().played, QStringLiteral("#aa5500"));
    EXPECT_EQ(palette().BG, QStringLiteral("#eef0f4"));
}

TEST(BgmWindowFront, InFrontForEightTenthsOfASecondAfterLosingIt) {
    Rig r;
    BgmWindow& w = *r.w;
    EXPECT_FALSE(w.was_in_front());  // never in front
    QEvent palette(QEvent::PaletteChange);
    QApplication::sendEvent(&w, &palette);
    EXPECT_FALSE(w._left_front.has_value());

    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    r.now = 1.0;
    EXPECT_TRUE(w.was_in_front());
    QEvent still_active(QEvent::ActivationChange);
    QApplication::sendEvent(&w, &still_active);
    EXPECT_FALSE(w._left_front.has_value());

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_EQ(w._left_front, 1.0);
    const struct {
        double at;
        bool front;
    } rows[] = {{1.0, true}, {1.79, true}, {1.8, false}, {5.0, false}};
    for (const auto& c : rows) {
        r.now = c.at;
        EXPECT_EQ(w.was_in_front(), c.front) << c.at;
    }
    EXPECT_FALSE(w.covered());  // never on this system
}
}  // namespace VELMORA_UNITY_ID

// Building the host window: the engine's sound fields from the settings, the widget tree, the
// pads and the docks.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "velmora/config/settings.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/music_index/music_index.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/bgm_window/pill.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/cdg_view.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/widgets/one_row_wheel.h"
#include "velmora/ui/widgets/stepper.h"
#include "velmora/ui/widgets/waveform.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDockWidget>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSet>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringListModel>
#include <QTableView>
#include <QScreen>
#include <gtest/gtest.h>

#include <functional>

#include <array>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;

namespace {

// The settings file as the settings writer leaves it once its queue is written.
QJsonObject read_settings(config::Settings& settings) {
    // The flush comes first because reading the path straight away could show the file as it was
    // before the latest queued change.
    settings.flush();
    QFile f(settings.path());
    f.open(QIODevice::ReadOnly);
    // Input that cannot be opened or parsed ends as an empty object rather than an error. Lookups
    // on it then read as false or an empty string, so a missing file shows up as failed
    // expectations in the calling test.
    return QJsonDocument::fromJson(f.readAll()).object();
}

}  // namespace

// Each row builds a whole window from raw JSON and reads the result back from its engine, so
// parsing, defaults and limits are checked together with the hand-over to the engine.
TEST(Construction, SettingsInEngineFieldsOut) {
    // The first field is the input as it would stand in the settings file; the others are what the
    // engine must report after construction.
    struct Case {
        const char* settings;
        int volume;
        int delay;
        const char* device;
        const char* sfx;
        double buffer;
        json::Json eq;
    };
    // Out-of-range numbers are pulled to the nearest limit: volume 150 gives 100, a buffer of 5
    // gives 2.0 and 0.05 gives 0.1. Values of the wrong type fall back to the default, and so does
    // a buffer of 0, which gives 0.5 and not the lower limit 0.1. A sync of 12.5 loses its
    // fraction. An sfx_device of "same" or "" follows audio_device. A partial eq keeps its given
    // band and has the others filled in.
    const Case cases[] = {
        {R"({"volume": 150, "sync_ms": -75, "audio_buffer_seconds": 5})", 100, -75, "auto", "auto", 2.0, playback::EQ_FLAT},
        {R"({"volume": "x", "sync_ms": 12.5, "audio_buffer_seconds": 0.05, "audio_device": "hw:1", "sfx_device": "same"})",
         100, 12, "hw:1", "hw:1", 0.1, playback::EQ_FLAT},
        {R"({"volume": 40, "sync_ms": "abc", "audio_buffer_seconds": 1.25, "audio_device": "hw:1", "sfx_device": ""})",
         40, 0, "hw:1", "hw:1", 1.25, playback::EQ_FLAT},
        {R"({"audio_buffer_seconds": "nope", "sfx_device": "hw:2", "eq": {"low": 3}})", 100, 0, "auto", "hw:2", 0.5,
         json::Json{{"low", 3}, {"mid", 0}, {"mid_f", 1000}, {"high", 0}}},
        {R"({"audio_buffer_seconds": 0})", 100, 0, "auto", "auto", 0.5, playback::EQ_FLAT},
    };
    for (const Case& c : cases) {
        // The trace adds the row's JSON to a failure message; without it the shared expectations
        // below would not tell which row failed.
        SCOPED_TRACE(c.settings);
        test::HostWindow host{QByteArray(c.settings)};
        // The reference points into the window, so it is valid only while this iteration's host
        // exists.
        playback::PlaybackEngine& e = *test::probe(host.window()).playback();
        EXPECT_EQ(e.volume(), c.volume);
        EXPECT_EQ(e.audio_delay_ms(), c.delay);
        EXPECT_EQ(e.audio_device(), QString::fromUtf8(c.device));
        EXPECT_EQ(e.sfx_device(), QString::fromUtf8(c.sfx));
        EXPECT_DOUBLE_EQ(e.audio_buffer(), c.buffer);
        EXPECT_EQ(e.eq(), c.eq);
        EXPECT_EQ(e.mpv_path(), QStringLiteral("mpv"));
        EXPECT_EQ(host->windowTitle(), config::APP_NAME + QLatin1Char(' ') + config::APP_VERSION());
        // 1500 x 900, bounded by the (smaller) test screen.
        EXPECT_EQ(host->size(),
                  QSize(1500, 900).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size() - QSize(16, 40)));
        // Rows with unusable values must end on the same message as the others: a bad setting is
        // replaced without a word in the status bar.
        EXPECT_EQ(host->statusBar()->currentMessage(), QStringLiteral("Ready"));
    }
    // The second argument names the player program and must reach the engine unchanged. The rows
    // above pass none and get the bare name mpv.
    test::HostWindow given{QByteArray(), QStringLiteral("/opt/player/mpv")};
    EXPECT_EQ(test::probe(given.window()).playback()->mpv_path(), QStringLiteral("/opt/player/mpv"));
}

// The key loudness_default_v2 marks settings whose loudness mode has already been carried forward.
// Without it, "tame" becomes "off" and any other mode tested here stays; in both cases the mark is
// stored. With it, "tame" counts as the user's own choice and survives, which is what limits the
// change to one start.
TEST(Construction, LoudnessCarryForwardIsWrittenOnceToDisk) {
    struct Case {
        const char* settings;
        const char* mode_after;
        // True where construction itself has to add the mark; false where the mark was already in
        // the input.
        bool written;
    };
    const Case cases[] = {
        {R"({"loudness_mode": "tame"})", "off", true},
        {R"({"loudness_mode": "broadcast"})", "broadcast", true},
        {R"({"loudness_mode": "tame", "loudness_default_v2": true})", "tame", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        test::HostWindow host{QByteArray(c.settings)};
        // This has to follow the construction of the host, since building the window is what
        // queues the change that read_settings then flushes and reads.
        const QJsonObject disk = read_settings(host.settings());
        // The engine must run with the mode that ends up on disk. An engine set up before the
        // carry-forward would still say "tame" in the first row.
        EXPECT_EQ(test::probe(host.window()).playback()->loudness(), QString::fromUtf8(c.mode_after));
        if (c.written) {
            EXPECT_EQ(disk.value("loudness_default_v2").toBool(), true);
            EXPECT_EQ(disk.value("loudness_mode").toString(), QString::fromUtf8(c.mode_after));
        } else {
            // The mode already carried forward is left alone.
            EXPECT_EQ(disk.value("loudness_mode").toString(), QStringLiteral("tame"));
            EXPECT_EQ(disk.value("loudness_default_v2").toBool(), true);
        }
    }
}

// Every notice of the context (its signals without arguments; the status line is connected on
// its own) has exactly one row in the window's notice table, and every timer one row in the timer
// table: a notice or a timer added without its row fails here.
TEST(Construction, EveryNoticeAndEveryTimerHasOneRow) {
    // Counting from methodOffset() leaves out inherited methods. QObject's own destroyed(), which
    // also exists in a form without arguments, would otherwise be taken for a notice that lacks
    // its row.
    const QMetaObject& mo = ui::HostContext::staticMetaObject;
    QSet<int> notices;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        if (mo.method(i).methodType() == QMetaMethod::Signal && mo.method(i).parameterCount() == 0) notices.insert(i);
    // A lower bound keeps the comparison below from passing on two empty sets, for example if the
    // filter above stopped matching.
    EXPECT_GE(notices.size(), 8);
    // Kept as a list so that a repeated row still counts; a set alone would swallow it.
    QList<int> rows;
    for (const MainWindow::NoticeRow& row : test::Probe<MainWindow>::notice_table()) {
        EXPECT_NE(row.answer, nullptr);
        // methodIndex() counts from the root of the class hierarchy, the same numbering as the
        // loop variable above, so the two can be compared directly.
        rows << QMetaMethod::fromSignal(row.notice).methodIndex();
    }
    // Equal sets show that no notice lacks a row and no row names a foreign signal. Together with
    // the equal sizes on the next line this makes the match one to one.
    EXPECT_EQ(QSet<int>(rows.begin(), rows.end()), notices);
    EXPECT_EQ(rows.size(), notices.size());  // none twice

    // One counter for each timer id, starting at zero, indexed by the id's numeric value.
    std::array<int, ui::WINDOW_TIMER_COUNT> seen{};
    for (const MainWindow::TimerRow& row : test::Probe<MainWindow>::timer_table()) {
        // A deferred row stands for work without a timer of its own, so it must have neither a
        // timer nor an id. The two comparisons below demand exactly that in both directions: other
        // rows must have both.
        const bool deferred = row.kind == MainWindow::TimerRow::Deferred;
        EXPECT_EQ(row.timer == nullptr, deferred) << row.name;
        EXPECT_EQ(row.id == ui::WindowTimer::None, deferred) << row.name;
        // The expectations above do not stop the test, so a faulty row can get this far. None has
        // no counter and must not be used as an index.
        if (!deferred && row.id != ui::WindowTimer::None) ++seen[std::size_t(row.id)];
    }
    // A count of 0 means a timer without a row, 2 means a timer listed twice.
    for (int i = 0; i < ui::WINDOW_TIMER_COUNT; ++i) EXPECT_EQ(seen[std::size_t(i)], 1) << "timer " << i;

    test::HostWindow host;
    // The table was checked without a window; this part needs a built one. Collecting pointers in
    // a set means that two ids answered by the same timer leave the set one short of
    // WINDOW_TIMER_COUNT.
    QSet<QTimer*> timers;
    for (int i = 0; i < ui::WINDOW_TIMER_COUNT; ++i) timers << test::probe(host.window()).timer_for(ui::WindowTimer(i));
    EXPECT_FALSE(timers.contains(nullptr));
    EXPECT_EQ(timers.size(), ui::WINDOW_TIMER_COUNT);
    EXPECT_EQ(test::probe(host.window()).timer_for(ui::WindowTimer::None), nullptr);
}

// show_running() takes no window or engine: it is shared state that the window has to keep in
// step. It must be true exactly while something is loaded and not paused.
TEST(Construction, ShowRunningFollowsTheEngineState) {
    test::HostWindow host;
    playback::PlaybackEngine& e = *test::probe(host.window()).playback();
    // Loaded, paused and the expected answer. The order matters, because each step starts from the
    // state the previous one left, so the flag is seen both rising and falling more than once.
    const std::tuple<bool, bool, bool> steps[] = {
        {false, false, false},  // before a song
        {true, false, true},    // playing
        {true, true, false},    // paused
        {true, false, true},    // playing again
        {false, false, false},  // ended
    };
    for (const auto& [loaded, paused, want] : steps) {
        e.seam().loaded = loaded;
        e.seam().paused = paused;
        // Emitted by hand after both fields are set, so listeners see the finished pair and not a
        // half-changed state. No event loop runs before the check, so the answer must be right
        // when the emit returns.
        Q_EMIT e.state_changed();
        EXPECT_EQ(music_index::show_running(), want) << loaded << paused;
    }
}

TEST(Construction, ShowRunningIsClearedWithTheWindow) {
    {
        // The inner block ends the window's life before the last check while the song still counts
        // as loaded, so only the teardown can reset the flag.
        test::HostWindow host;
        test::probe(host.window()).playback()->seam().loaded = true;
        Q_EMIT test::probe(host.window()).playback()->state_changed();
        // Without this the final check would prove nothing, since a flag that never became true is
        // also false at the end.
        ASSERT_TRUE(music_index::show_running());
    }
    EXPECT_FALSE(music_index::show_running());
}

// Compares the freshly built widgets with a table of class, text, object name and tooltip, then
// checks the size rules and the preview stack. A changed label or tooltip needs its row changed
// too.
TEST(WidgetTree, MembersAsBuilt) {
    test::HostWindow host;
    MainWindow& w = host.window();
    // Object names are not unique here: "transport" and "showbtn" are each shared by several
    // buttons, so a widget is reached through its member and not looked up by name.
    struct Row {
        QWidget* widget;
        const char* cls;
        const char* text;
        const char* name;
        const char* tip;  // nullptr: not checked
    };
    // A line edit starts without text, so its placeholder is compared instead. A widget of another
    // class gives an empty string, which would fail against a row that expects text.
    auto text_of = [](QWidget* x) -> QString {
        if (auto* b = qobject_cast<QPushButton*>(x)) return b->text();
        if (auto* l = qobject_cast<QLabel*>(x)) return l->text();
        if (auto* e = qobject_cast<QLineEdit*>(x)) return e->placeholderText();
        return {};
    };
    const Row rows[] = {
        {test::probe(w).widgets().transport.btn_restart, "QPushButton", "⏮ Start Over", "transport", "Start the song over from the beginning (Ctrl+R)"},
        {test::probe(w).widgets().song.btn_play, "QPushButton", "▶ Play", "play", "Play / Pause. With nothing playing, starts the next singer. (Ctrl+Space)"},
        {test::probe(w).widgets().transport.btn_stop, "QPushButton", "■ Stop", "transport", nullptr},
        {test::probe(w).widgets().song.btn_mute, "QPushButton", "🔊 Mute", "transport", "Mute karaoke audio (Ctrl+M)"},
        {test::probe(w).widgets().song.lbl_now, "QLabel", "-", "nowPlaying", nullptr},
        {test::probe(w).widgets().song.btn_eq, "QPushButton", "🎚 EQ", "", nullptr},
        {test::probe(w).widgets().song.lbl_time, "QLabel", "0:00 / 0:00", "time", "Elapsed / total (remaining). Shows the next song's length before you press Play."},
        {test::probe(w).widgets().song.lbl_key, "QLabel", "0", "", "Key change in half-steps for the song playing now (saved for this singer + song)"},
        {test::probe(w).widgets().song.lbl_tempo, "QLabel", "100%", "", "Playback speed (saved for this singer + song)"},
        {test::probe(w).widgets().song.lbl_sync, "QLabel", "0ms", "", "Lyric timing offset. + shows lyrics earlier, - later. (Ctrl+[ / Ctrl+])"},
        {test::probe(w).widgets().screens.btn_display, "QPushButton", "Singer Display: OFF", "showbtn", "Show the next-up singers + QR code full screen (Ctrl+D)"},
        {test::probe(w).widgets().requests.btn_requests, "QPushButton", "📥 Requests", "", nullptr},
        {test::probe(w).widgets().transport.btn_next, "QPushButton", "Next Singer ⏭", "showbtn", "Start the next singer in the rotation now (Ctrl+N)"},
        {test::probe(w).widgets().library.search, "QLineEdit", "🔍  Search artist, title, disc ID...   (Ctrl+F)", "search", nullptr},
        {test::probe(w).widgets().library.lbl_count, "QLabel", "0 songs", "", nullptr},
        {test::probe(w).widgets().library.btn_wanted, "QPushButton", "+ Didn't have it", "", nullptr},
        {test::probe(w).widgets().screens.preview_idle, "QLabel", "Nothing playing", "", nullptr},
        {test::probe(w).widgets().screens.preview_audio, "QLabel", "♫ Audio-only track", "", nullptr},
        // The constructor draws the first state of every panel.
        {test::probe(w).widgets().next_up.lbl_next, "QLabel", "<b>NEXT UP</b><br><br>No singers in the rotation yet.", "nextUp", nullptr},
        {test::probe(w).widgets().rotation.lbl_rot_count, "QLabel", "0 singers", "muted", nullptr},  // after the first redraw
        {test::probe(w).widgets().rotation.add_singer_edit, "QLineEdit", "Add singer - type a name, press Enter", "", nullptr},
        {test::probe(w).widgets().queue.lbl_queue, "QLabel", "QUEUE  (select a singer)", "", nullptr},
        {test::probe(w).widgets().queue.lbl_item_key, "QLabel", "0", "", nullptr},
        {test::probe(w).widgets().queue.lbl_item_tempo, "QLabel", "100%", "", nullptr},
        {w.soundboard().btn_fx_stop(), "QPushButton", "■ Stop\n(Esc)", "pad",
         "Stop any sound effect or video clip that is playing (Esc)"},
    };
    for (const Row& r : rows) {
        // Has to stop the test, because the lines below dereference the pointer.
        ASSERT_NE(r.widget, nullptr) << r.text;
        // Compares the exact class name from the meta-object. A subclass with its own Q_OBJECT
        // would fail here, although qobject_cast would accept it.
        EXPECT_STREQ(r.widget->metaObject()->className(), r.cls) << r.text;
        EXPECT_EQ(text_of(r.widget), QString::fromUtf8(r.text));
        EXPECT_EQ(r.widget->objectName(), QString::fromUtf8(r.name)) << r.text;
        if (r.tip) {
            EXPECT_EQ(r.widget->toolTip(), QString::fromUtf8(r.tip)) << r.text;
        }
    }
    // Names and titles from outside are plain text; NEXT UP is rich text (its writer escapes).
    for (QLabel* l : {test::probe(w).widgets().song.lbl_now, test::probe(w).widgets().queue.lbl_queue, test::probe(w).widgets().rotation.lbl_rot_count}) EXPECT_EQ(l->textFormat(), Qt::PlainText);
    EXPECT_EQ(test::probe(w).widgets().next_up.lbl_next->textFormat(), Qt::RichText);
    EXPECT_TRUE(test::probe(w).widgets().song.btn_mute->isCheckable());
    EXPECT_TRUE(test::probe(w).widgets().screens.btn_display->isCheckable());
    // Measured for its widest text once the docks exist; Next Singer shares the width.
    EXPECT_EQ(test::probe(w).widgets().screens.btn_display->minimumWidth(), test::probe(w).widgets().transport.btn_next->minimumWidth());
    // Ignored makes the layout disregard the label's size hint, so a long song title is cut off
    // and does not push the window wider.
    EXPECT_EQ(test::probe(w).widgets().song.lbl_now->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(test::probe(w).widgets().song.lbl_time->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // isHidden() tells whether the widget itself was hidden. isVisible() would also be false just
    // because a parent is not on screen.
    EXPECT_TRUE(test::probe(w).widgets().library.btn_wanted->isHidden());
    // The slider has to start from the engine's value, or its first movement would make the volume
    // jump.
    EXPECT_EQ(test::probe(w).widgets().song.vol->value(), test::probe(w).playback()->volume());
    // Background music is part of every start: its button and stepper sit in the pill.
    ASSERT_NE(test::probe(w).music_control().pill(), nullptr);
    EXPECT_EQ(test::probe(w).music_control().button()->parentWidget(), test::probe(w).music_control().pill());
    // Pills have a fixed width (first fitted with the font before the theme), so text never widens them.
    for (QLabel* pill : {test::probe(w).widgets().song.lbl_key, test::probe(w).widgets().song.lbl_tempo, test::probe(w).widgets().song.lbl_sync, test::probe(w).widgets().queue.lbl_item_key, test::probe(w).widgets().queue.lbl_item_tempo}) {
        // Equal minimum and maximum widths are what a fixed width looks like from outside.
        EXPECT_EQ(pill->minimumWidth(), pill->maximumWidth());
        EXPECT_GT(pill->minimumWidth(), 16);
    }
    // The widths are fitted to each pill's own text range: the sync pill carries a unit, as in
    // 0ms, where the key pill shows a bare number.
    EXPECT_GT(test::probe(w).widgets().song.lbl_sync->minimumWidth(), test::probe(w).widgets().song.lbl_key->minimumWidth());
    EXPECT_EQ(test::probe(w).widgets().rotation.rotation_list->minimumHeight(), 60);
    EXPECT_EQ(test::probe(w).widgets().queue.queue_list->minimumHeight(), 30);
    EXPECT_EQ(test::probe(w).widgets().screens.preview_stack->minimumSize(), QSize(128, 72));
    // Preview pages in their contract order.
    ASSERT_EQ(test::probe(w).widgets().screens.preview_stack->count(), 4);
    // Code that switches pages by number depends on these positions, so a new page must not be
    // inserted between them.
    const QWidget* pages[] = {test::probe(w).widgets().screens.preview_idle, test::probe(w).widgets().screens.preview_video, test::probe(w).widgets().screens.preview_cdg, test::probe(w).widgets().screens.preview_audio};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(test::probe(w).widgets().screens.preview_stack->widget(i), pages[i]) << i;
    EXPECT_EQ(test::probe(w).widgets().screens.preview_stack->currentIndex(), 0);
    // lbl_next stands beside the stack.
    auto* row = qobject_cast<QHBoxLayout*>(test::probe(w).preview_panel()->layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->indexOf(test::probe(w).widgets().screens.preview_stack), 0);
    // Stretch 3 here against 2 for the label beside it: the picture gets about three fifths of the
    // width both can share, for example 300 of 500 pixels.
    EXPECT_EQ(row->stretch(0), 3);
    EXPECT_EQ(row->indexOf(test::probe(w).widgets().next_up.lbl_next), 1);
    EXPECT_EQ(row->stretch(1), 2);
}

TEST(WidgetTree, LibraryTableAsBuilt) {
    test::HostWindow host;
    MainWindow& w = host.window();
    QHeaderView* h = test::probe(w).widgets().library.lib_view->horizontalHeader();
    // Pixel widths by logical column, 940 in total. sectionSize() takes the logical index, so the
    // order in which columns are shown does not matter here.
    const int widths[] = {240, 320, 120, 120, 70, 70};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(h->sectionSize(c), widths[c]) << c;
    EXPECT_EQ(h->sortIndicatorSection(), 0);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(h->minimumSectionSize(), 40);
    EXPECT_FALSE(h->stretchLastSection());
    EXPECT_TRUE(h->sectionsMovable());
    // The header shows an ascending arrow on column 0, yet the view must not sort by itself: with
    // sorting enabled, QTableView would call the model's sort() when the header is clicked.
    EXPECT_FALSE(test::probe(w).widgets().library.lib_view->isSortingEnabled());
    EXPECT_EQ(test::probe(w).widgets().library.lib_view->dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_EQ(test::probe(w).widgets().library.lib_view->verticalHeader()->defaultSectionSize(), 24);
    // The header state has to be captured during construction, while the columns still have their
    // built-in widths.
    EXPECT_FALSE(test::probe(w.library_panel()).default_header_state().isEmpty());
    // Nothing was searched while building: the search timer never ran.
    EXPECT_FALSE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibrary)->isActive());
    // setText() emits textChanged but not textEdited, so text placed by code must start the search
    // delay just as typing does.
    test::probe(w).widgets().library.search->setText(QStringLiteral("abc"));
    // Active means the search is still pending: the text starts a 180 ms wait and not a search at
    // once.
    EXPECT_TRUE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibrary)->isActive());
    EXPECT_EQ(test::probe(w).timer_for(ui::WindowTimer::RefreshLibrary)->interval(), 180);
}

// Flattens the rows of the controls block into plain sequences, so that the order seen by the user
// is checked without fixing how the rows are nested.
TEST(WidgetTree, ControlsRowsWithAndWithoutTheMusicPill) {
    test::HostWindow host(QByteArray(R"({"bgm": {}})"));
    MainWindow& w = host.window();
    // A row's items in order, its blocks' own rows opened; the now-playing stack stays whole.
    std::function<void(QLayout*, std::vector<QLayoutItem*>&)> flatten = [&](QLayout* row, std::vector<QLayoutItem*>& out) {
        for (int i = 0; i < row->count(); ++i) {
            QLayoutItem* it = row->itemAt(i);
            // Nested rows are opened by recursion, but a vertical layout is kept as a single item.
            // The pointers collected remain the property of their layouts.
            if (it->layout() && !qobject_cast<QVBoxLayout*>(it->layout())) flatten(it->layout(), out);
            else out.push_back(it);
        }
    };
    auto row_items = [&](QWidget* controls, int row) {
        std::vector<QLayoutItem*> out;
        flatten(controls->layout()->itemAt(row)->layout(), out);
        return out;
    };
    auto transport_order = [&](QWidget* controls) {
        QStringList out;
        // Each item becomes one word: "stack" for a vertical layout left whole, the width in
        // pixels for a spacer, and the class name for a widget. A gap of 14 pixels thus appears as
        // 14 in the joined text.
        for (QLayoutItem* it : row_items(controls, 0)) {
            if (it->layout()) out << QStringLiteral("stack");
            else if (it->spacerItem()) out << QString::number(it->spacerItem()->sizeHint().width());
            else out << QString::fromLatin1(it->widget()->metaObject()->className());
        }
        return out;
    };
    QWidget* plain = test::probe(w).controls_block();  // the window's own, with the music pill
    EXPECT_EQ(transport_order(plain).join(','),
              QStringLiteral("stack,QPushButton,velmora::ui::bgm_window::BgmPill,14,QLabel,10,QPushButton,QPushButton,QPushButton,QPushButton"));
    ASSERT_NE(test::probe(w).music_control().pill(), nullptr);
    EXPECT_EQ(test::probe(w).music_control().pill()->objectName(), QStringLiteral("bgmPill"));
    EXPECT_EQ(test::probe(test::probe(w).music_control()).stepper()->value(), 60);  // an empty music group starts at 60
    EXPECT_EQ(test::probe(test::probe(w).music_control()).stepper()->_step, 5);
    // The block is built without a parent, so the test owns it. Being declared after host, it is
    // destroyed before the window.
    std::unique_ptr<QWidget> without(test::probe(w).build_controls(false));
    // The same sequence minus the pill: the 14 pixel gap and the later controls must stay where
    // they are when there is no music.
    EXPECT_EQ(transport_order(without.get()).join(','),
              QStringLiteral("stack,QPushButton,14,QLabel,10,QPushButton,QPushButton,QPushButton,QPushButton"));
    // Live row: ... stretch, then Next Singer left of Singer Display at the right end.
    const std::vector<QLayoutItem*> live = row_items(plain, 1);
    const std::size_t n = live.size();
    // n is unsigned, so with fewer than three items n - 3 would wrap round to a huge index; the
    // test has to stop here.
    ASSERT_GE(n, 3u);
    EXPECT_NE(live[n - 3]->spacerItem(), nullptr);
    EXPECT_EQ(live[n - 1]->widget()->objectName(), QStringLiteral("showbtn"));
    // Next Singer and Singer Display share the object name showbtn, so the text is needed to tell
    // which of them stands on the left.
    EXPECT_EQ(qobject_cast<QPushButton*>(live[n - 2]->widget())->text(), QStringLiteral("Next Singer ⏭"));
}

TEST(WidgetTree, SingerCompleterMatchesFragmentsInAnyCase) {
    test::HostWindow host;
    MainWindow& w = host.window();
    // The names go straight into the completer's model, so the test needs no singers in the
    // rotation.
    test::probe(w).widgets().rotation.singer_completer_model->setStringList({QStringLiteral("Jo Brenner"), QStringLiteral("Sam Brennan"),
                                             QStringLiteral("Alex")});
    QCompleter* c = test::probe(w).widgets().rotation.add_singer_edit->completer();
    // The fragments cover the middle of a name in other case ("BREN"), one that spans the space
    // ("jo b"), the end of a name ("nan") and no match. Hits are expected in model order.
    const std::pair<const char*, QStringList> cases[] = {
        {"BREN", {QStringLiteral("Jo Brenner"), QStringLiteral("Sam Brennan")}},
        {"jo b", {QStringLiteral("Jo Brenner")}},
        {"nan", {QStringLiteral("Sam Brennan")}},
        {"zzz", {}},
    };
    for (const auto& [typed, want] : cases) {
        c->setCompletionPrefix(QString::fromUtf8(typed));
        QStringList got;
        // setCurrentRow() returns false once the row is past the last match, which ends the loop.
        // For "zzz" that happens at row 0, so the list stays empty.
        for (int i = 0; c->setCurrentRow(i); ++i) got << c->currentCompletion();
        EXPECT_EQ(got, want) << typed;
    }
}

TEST(WidgetTree, PadGrid) {
    test::HostWindow host;
    MainWindow& w = host.window();
    // Both counts must hold before the loop below indexes the lists up to 8.
    ASSERT_EQ(w.soundboard().pad_buttons().size(), 9);
    ASSERT_EQ(w.soundboard().meme_buttons().size(), 9);
    auto* grid = qobject_cast<QGridLayout*>(test::probe(w).pads_block()->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->spacing(), 4);
    for (int n = 0; n < 9; ++n) {
        int r, c, rs, cs;
        grid->getItemPosition(grid->indexOf(w.soundboard().pad_buttons()[n]), &r, &c, &rs, &cs);
        // Pads fill row 0 and memes row 1, with the same number in the same column, so pad n
        // stands directly above meme n.
        EXPECT_EQ(std::make_pair(r, c), std::make_pair(0, n));
        grid->getItemPosition(grid->indexOf(w.soundboard().meme_buttons()[n]), &r, &c, &rs, &cs);
        EXPECT_EQ(std::make_pair(r, c), std::make_pair(1, n));
        // Equal stretch and a 70 pixel minimum keep the nine columns the same width as the window
        // grows.
        EXPECT_EQ(grid->columnStretch(n), 1);
        EXPECT_EQ(grid->columnMinimumWidth(n), 70);
        EXPECT_EQ(w.soundboard().pad_buttons()[n]->objectName(), QStringLiteral("pad"));
        EXPECT_EQ(w.soundboard().meme_buttons()[n]->objectName(), QStringLiteral("meme"));
        EXPECT_EQ(w.soundboard().pad_buttons()[n]->contextMenuPolicy(), Qt::CustomContextMenu);
        // Ignored drops the size hint, so a long clip name cannot widen its column; the minimum of
        // 70 keeps the button from shrinking away.
        EXPECT_EQ(w.soundboard().meme_buttons()[n]->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        EXPECT_EQ(w.soundboard().meme_buttons()[n]->minimumWidth(), 70);
    }
    int r, c, rs, cs;
    grid->getItemPosition(grid->indexOf(w.soundboard().btn_fx_stop()), &r, &c, &rs, &cs);
    // Row 0, column 9, two rows high and one column wide: the stop button stands beside both rows.
    // The outer parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the angle brackets and braces.
    EXPECT_EQ((std::array<int, 4>{r, c, rs, cs}), (std::array<int, 4>{0, 9, 2, 1}));
    // No stretch, so extra width goes to the nine pad columns and not to the stop button.
    EXPECT_EQ(grid->columnStretch(9), 0);
    // 64 px, or as wide as its text asks when that is more (the first window of a test program
    // may measure it a little wider, before its fonts are settled).
    EXPECT_GE(w.soundboard().btn_fx_stop()->width(), std::max(64, w.soundboard().btn_fx_stop()->sizeHint().width()));
    // The list order counts: the library's wheel handler comes first, the queue's second. Each is
    // a child of its view and is therefore deleted with it.
    EXPECT_EQ(test::probe(w).wheels().size(), 2);
    EXPECT_EQ(test::probe(w).wheels()[0]->parent(), test::probe(w).widgets().library.lib_view);
    EXPECT_EQ(test::probe(w).wheels()[1]->parent(), test::probe(w).widgets().queue.queue_list);
}

TEST(Docks, KeysTitlesAreasAndLock) {
    test::HostWindow host;
    MainWindow& w = host.window();
    struct Row {
        const char* key;
        const char* title;
        Qt::DockWidgetArea area;
        QWidget* widget;
    };
    const Row rows[] = {
        {"controls", "Controls", Qt::TopDockWidgetArea, test::probe(w).controls_block()},
        {"rotation", "Singer Rotation", Qt::RightDockWidgetArea, test::probe(w).rot_panel()},
        {"preview", "Video Preview", Qt::RightDockWidgetArea, test::probe(w).preview_panel()},
        {"queue", "Singer Queue", Qt::RightDockWidgetArea, test::probe(w).queue_panel()},
        {"waveform", "Waveform", Qt::BottomDockWidgetArea, test::probe(w).widgets().strip.wave},
        {"soundboard", "Soundboard + Memes", Qt::BottomDockWidgetArea, test::probe(w).pads_block()},
    };
    // The exact number makes a seventh dock fail until it has a row in the table above.
    ASSERT_EQ(test::probe(w).window_layout().docks().size(), 6);
    for (const Row& r : rows) {
        // value() gives a null pointer for an unknown key and adds nothing to the map.
        QDockWidget* d = test::probe(w).window_layout().docks().value(QString::fromUtf8(r.key));
        ASSERT_NE(d, nullptr) << r.key;
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(r.title));
        // QMainWindow stores and restores its layout by the docks' object names, so changing one
        // would make saved layouts lose that dock.
        EXPECT_EQ(d->objectName(), QStringLiteral("dock_") + QString::fromUtf8(r.key));
        EXPECT_EQ(w.dockWidgetArea(d), r.area) << r.key;
        EXPECT_EQ(d->widget(), r.widget) << r.key;
    }
    // The library is the one large panel that is not a dock: it is the first page of the central
    // stack.
    auto* center = qobject_cast<QStackedWidget*>(w.centralWidget());
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->widget(0), test::probe(w).lib_panel());
    EXPECT_FALSE(test::probe(test::probe(w).window_layout()).default_layout().isEmpty());
    EXPECT_EQ(test::probe(w).preview_panel()->minimumWidth(), 180);

    const auto open = QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable;
    // The order covers locking, unlocking, unlocking a second time and locking again, so repeating
    // a state must change nothing.
    for (bool locked : {true, false, false, true}) {
        test::probe(w).window_layout().set_layout_locked(locked);
        // The choice has to be in the settings as soon as the call returns, or the next start
        // would not know it.
        EXPECT_EQ(host.settings().get("layout_locked"), json::Json(locked));
        for (const Row& r : rows) {
            QDockWidget* d = test::probe(w).window_layout().docks().value(QString::fromUtf8(r.key));
            EXPECT_EQ(d->features(), locked ? QDockWidget::NoDockWidgetFeatures : open) << r.key;
            // A null titleBarWidget() means Qt draws its normal title bar. Locked docks all carry
            // a replacement; unlocked ones get the normal bar back, except the waveform, which
            // keeps its replacement although its features are open. QByteArray makes the
            // comparison go by content and not by pointer.
            const bool titled = !locked && QByteArray(r.key) != "waveform";
            EXPECT_EQ(d->titleBarWidget() == nullptr, titled) << r.key << locked;
        }
    }
}

TEST(Docks, PreviewCheckWithoutAPlayerDoesNothing) {
    test::HostWindow host;
    // Nothing has been played in this window, so the check has to return without registering a
    // mirror with the engine.
    host->sections().check_preview_surface();
    EXPECT_TRUE(test::probe(host.window()).playback()->mirrors().empty());
}
}  // namespace VELMORA_UNITY_ID

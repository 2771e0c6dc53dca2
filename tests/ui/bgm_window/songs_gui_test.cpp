// The song table and the songs panel in a real window (engine made, not started): the table's
// settings, selection and drag data; filling it from rows with the kind filter and the count
// line; the column layout kept in "bgm_cols"; tags of the shown songs read on their thread and
// landing in each song's own row.

#include "velmora/bgm/engine.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/song_table.h"
#include "velmora/ui/bgm_window/songs.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"
#include "tests/support/wait.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;
using velmora::test::wait_until;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

RowPtr row(const QString& path, const QString& title, const QString& artist = {}, double len = 0.0) {
    RowText t;
    t.title = title;
    t.artist = artist;
    t.len = len;
    t.hay = title.toLower();
    return std::make_shared<Row>(path, QStringList{}, std::move(t));
}

// True once the event loop has run everything the windows made so far queued for its first turns
// (a zero-time timer queued now runs after theirs).
bool past_start_up() {
    bool ran = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] { ran = true; });
    return wait_until([&] { return ran; });
}

struct Rig {
    explicit Rig(json::Json opt = json::Json::object()) {
        reset_palette();
        // An empty folder, so the start-up listing shows nothing of its own.
        opt["bgm_folder"] = velmora::test::make_temp_dir(u("empty")).toStdString();
        m = std::make_unique<bgm::BackgroundMusic>(&k, u("mpv"), opt, nullptr, nullptr, QString(), [] { return false; });
        w = std::make_unique<BgmWindow>(m.get(), nullptr, [this](const json::Json& o) { saved.push_back(o); });
        EXPECT_TRUE(wait_until([this] { return w->browse().gen > 0 && !w->_pending; }));
    }
    ~Rig() { reset_palette(); }
    // Makes `rows` the current listing and shows them all.
    void show(const Rows& rows, const QString& q = {}) {
        w->_rows = std::make_shared<const Rows>(rows);
        Rows first(rows.begin(), rows.begin() + std::min<size_t>(rows.size(), SHOW_MAX));
        w->show_rows(rows, first, q);
    }
    QString cell(int r, int c) const {
        const QTableWidgetItem* it = w->table->item(r, c);
        return it ? it->text() : u("<none>");
    }
    int row_of_title(const QString& title) const {
        for (int r = 0; r < w->table->rowCount(); ++r)
            if (cell(r, 1) == title) return r;
        return -1;
    }

    bgm::KaraokeView k;
    std::unique_ptr<bgm::BackgroundMusic> m;
    std::vector<json::Json> saved;
    std::unique_ptr<BgmWindow> w;
};

}  // namespace

TEST(SongRules, CountLineWidthsStoredLayoutAndArtist) {
    struct Count { qsizetype all, shown; const char* q; const char* text; };
    for (const Count& c : {Count{1, 1, "", "1 song"}, Count{12, 12, "", "12 songs"}, Count{0, 0, "x", "0 songs found"},
                           Count{1250, 400, "x", "1250 songs found (showing 400)"}, Count{1, 1, "x", "1 song found"},
                           Count{1000, 400, "", "1000 songs (showing 400)"}})
        EXPECT_EQ(count_text(c.all, c.shown, u(c.q)), u(c.text)) << c.text;

    EXPECT_EQ(fit_widths(150), (std::array<int, 4>{30, 69, 51, 58}));
    EXPECT_EQ(fit_widths(208), (std::array<int, 4>{30, 69, 51, 58}));
    EXPECT_EQ(fit_widths(600), (std::array<int, 4>{30, 296, 216, 58}));

    EXPECT_EQ(cols_bytes(u("0aFF")), QByteArray("\x0a\xff", 2));
    for (const char* bad : {"", "zz12", "abc", "12 34", "0x12"}) EXPECT_FALSE(cols_bytes(u(bad))) << bad;

    struct Artist { const char* text; bool unusable; };
    for (const Artist& a : {Artist{"Queen", false}, Artist{"", true}, Artist{"07", true}, Artist{" 12 ", true},
                            Artist{"7 Seconds", false}, Artist{"²", true}, Artist{"٣", true}, Artist{"1.5", false}})
        EXPECT_EQ(unusable_artist(u(a.text)), a.unusable) << a.text;
}

TEST(SongTable, SettingsSelectionAndDragData) {
    SongTable t;
    EXPECT_EQ(t.columnCount(), 4);
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(t.horizontalHeaderItem(1)->text(), u("Title"));
    EXPECT_EQ(t.horizontalHeaderItem(3)->text(), u("Length"));
    EXPECT_FALSE(t.verticalHeader()->isVisible());
    EXPECT_EQ(t.verticalHeader()->defaultSectionSize(), 22);
    EXPECT_EQ(t.horizontalHeader()->minimumSectionSize(), 24);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t.columnWidth(c), (std::array<int, 4>{30, 230, 170, 60})[c]);
    EXPECT_EQ(t.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(t.dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_EQ(t.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(t.isSortingEnabled());
    EXPECT_FALSE(t.acceptDrops());

    t.setRowCount(3);
    const char* names[] = {"b", "c", "a"};
    for (int r = 0; r < 3; ++r) {
        auto* it = new QTableWidgetItem(u(names[r]));
        it->setData(ROLE, u("/m/") + u(names[r]) + u(".mp3"));
        t.setItem(r, 1, it);
        t.setItem(r, 2, new QTableWidgetItem(u("x")));
    }
    t.sortItems(1, Qt::AscendingOrder);  // a, b, c
    // Two cells of the row of c and one of a: each row once, in display order.
    t.item(2, 1)->setSelected(true);
    t.item(2, 2)->setSelected(true);
    t.item(0, 1)->setSelected(true);
    EXPECT_EQ(t.selected_paths(), (QStringList{u("/m/a.mp3"), u("/m/c.mp3")}));
    std::unique_ptr<QMimeData> data(t.model()->mimeData(t.selectionModel()->selectedIndexes()));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->formats(), QStringList{u("text/uri-list")});
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(u("/m/a.mp3")), QUrl::fromLocalFile(u("/m/c.mp3"))}));

    // Neither a double-click nor typing opens an editor.
    t.show();
    const QRect r = t.visualItemRect(t.item(0, 1));
    QTest::mouseDClick(t.viewport(), Qt::LeftButton, {}, r.center());
    t.setCurrentCell(0, 1);
    QTest::keyClicks(&t, u("zz"));
    EXPECT_EQ(t.viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(t.item(0, 1)->text(), u("a"));
}

TEST(SongsPanel, FillKindFilterCountAndRowMap) {
    Rig g;
    ASSERT_TRUE(g.w->table);
    // Three videos (one ".MP4") and five audio files (one without extension).
    Rows rows;
    for (const char* p : {"/m/v1.mp4", "/m/v2.MP4", "/m/v3.mkv", "/m/a1.mp3", "/m/a2.flac", "/m/a3.ogg", "/m/a4", "/m/a5.wav"})
        rows.push_back(row(u(p), QFileInfo(u(p)).completeBaseName(), {}, 0.0));
    rows[3] = row(u("/m/a1.mp3"), u("a1"), u("Band"), 245.7);
    struct Case { const char* kind; int n; const char* mark; QString colour; const char* text; };
    const Palette& pal = palette();
    for (const Case& c : {Case{"video", 3, "🎬", pal.BLUE, "3 songs"}, Case{"audio", 5, "♪", pal.MUTED, "5 songs"}}) {
        g.w->kind->blockSignals(true);
        g.w->kind->setCurrentIndex(g.w->kind->findData(u(c.kind)));
        g.w->kind->blockSignals(false);
        g.show(rows);
        ASSERT_EQ(g.w->table->rowCount(), c.n) << c.kind;
        EXPECT_EQ(g.w->found->text(), u(c.text));
        for (int r = 0; r < c.n; ++r) {
            EXPECT_EQ(g.cell(r, 0), u(c.mark));
            EXPECT_EQ(g.w->table->item(r, 0)->foreground().color(), QColor(c.colour));
        }
    }
    // 245.7 s shows as 4:05; 0 s as an empty cell.
    const int a1 = g.row_of_title(u("a1"));
    ASSERT_GE(a1, 0);
    EXPECT_EQ(g.cell(a1, 3), u("4:05"));
    EXPECT_EQ(g.cell(g.row_of_title(u("a2")), 3), QString());
    EXPECT_EQ(g.w->table->item(a1, 1)->data(ROLE).toString(), u("/m/a1.mp3"));
    EXPECT_EQ(g.w->table->item(a1, 1)->toolTip(), u("/m/a1.mp3"));

    // 1000 rows: the first 400 on screen, sorted by the table; _row_of follows the sort.
    g.w->kind->setCurrentIndex(0);
    Rows many;
    for (int i = 0; i < 1000; ++i) many.push_back(row(u("/m/%1.mp3").arg(i, 4, 10, QLatin1Char('0')), u("t%1").arg(999 - i)));
    g.w->table->sortItems(1, Qt::AscendingOrder);
    g.show(many);
    EXPECT_EQ(g.w->table->rowCount(), 400);
    EXPECT_EQ(g.w->found->text(), u("1000 songs (showing 400)"));
    EXPECT_EQ(g.cell(0, 1), u("t600"));
    for (auto it = g.w->_row_of.cbegin(); it != g.w->_row_of.cend(); ++it)
        ASSERT_EQ(g.w->table->item(it.value(), 1)->data(ROLE).toString(), it.key());
    EXPECT_EQ(g.w->_row_of.value(u("/m/0999.mp3")), 0);
    // Sorting off: rows stay where they were put.
    g.w->table->setSortingEnabled(false);
    g.show(many);
    EXPECT_EQ(g.w->_row_of.value(u("/m/0000.mp3")), 0);
    EXPECT_EQ(g.w->_row_of.value(u("/m/0399.mp3")), 399);
    // A search with no match empties the table.
    g.show({}, u("zzz"));
    EXPECT_EQ(g.w->table->rowCount(), 0);
    EXPECT_EQ(g.w->found->text(), u("0 songs found"));
}

TEST(SongsPanel, SearchDebounceAndKindChange) {
    Rig g;
    const int before = g.w->browse().gen.load();
    // Each key starts the wait again. What the keys posted is delivered between them, but no
    // timer runs there: a machine that stalls for the wait's length between two keys would end
    // it, as a typist's pause does.
    for (const char* t : {"q", "qu", "que", "quee", "queen"}) {
        g.w->search->setText(u(t));
        EXPECT_TRUE(g.w->_search_t->isActive());
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(g.w->_search_t->interval(), 250);
    EXPECT_EQ(g.w->browse().gen.load(), before);  // nothing yet
    ASSERT_TRUE(wait_until([&] { return !g.w->_search_t->isActive(); }));
    EXPECT_EQ(g.w->browse().gen.load(), before + 1);  // one deep listing for the search
    ASSERT_TRUE(wait_until([&] { return !g.w->_pending && !g.w->_searching; }));

    // The kind filter applies at once on what is listed.
    g.w->search->clear();  // the clear button's work: the timer starts again
    EXPECT_TRUE(g.w->_search_t->isActive());
    g.w->_search_t->stop();
    g.show({row(u("/m/a.mp4"), u("a")), row(u("/m/b.mp3"), u("b"))});
    const int gen = g.w->browse().gen.load();
    g.w->_rows_deep = false;
    g.w->kind->setCurrentIndex(2);
    EXPECT_EQ(g.w->browse().gen.load(), gen);
    EXPECT_EQ(g.w->table->rowCount(), 1);
    EXPECT_EQ(g.cell(0, 1), u("b"));
}

TEST(SongsPanel, ColumnLayoutStoredAndRestored) {
    {  // None stored: fitted once the event loop runs, saved once 800 ms after.
        Rig g;
        g.w->resize(1000, 600);
        ASSERT_TRUE(wait_until([&] { return g.w->_cols_t->isActive(); }));
        EXPECT_TRUE(g.saved.empty());
        ASSERT_TRUE(wait_until([&] { return !g.saved.empty(); }));
        // Saved once: nothing is left to save it again.
        EXPECT_FALSE(g.w->_cols_t->isActive());
        ASSERT_EQ(g.saved.size(), 1u);
        const QString hex = json::to_qstring(g.saved[0]["bgm_cols"]);
        ASSERT_TRUE(cols_bytes(hex));

        // Stored: restored as it was, with no fit and nothing written.
        g.w->table->setColumnWidth(2, 111);
        g.w->save_cols();
        Rig h(json::Json{{"bgm_cols", json::to_qstring(g.m->opt()["bgm_cols"]).toStdString()}});
        ASSERT_TRUE(past_start_up());
        EXPECT_EQ(h.w->table->columnWidth(2), 111);
        EXPECT_TRUE(h.saved.empty());
        EXPECT_FALSE(h.w->_cols_t->isActive());
    }
    {  // Closed while a resize's save still waits (the host quitting at once): the close saves it.
        Rig g;
        ASSERT_TRUE(wait_until([&] { return g.w->_cols_t->isActive(); }));
        g.w->table->setColumnWidth(2, 123);
        g.w->close();
        EXPECT_FALSE(g.w->_cols_t->isActive());
        ASSERT_EQ(g.saved.size(), 1u);
        EXPECT_EQ(json::to_qstring(g.saved[0]["bgm_cols"]),
                  QString::fromLatin1(g.w->table->horizontalHeader()->saveState().toHex()));
        // Nothing waits: closing again writes nothing more.
        g.w->close();
        EXPECT_EQ(g.saved.size(), 1u);
    }
    // Not hexadecimal, or a state the header refuses: the table's own widths, no fit, nothing saved.
    for (const char* bad : {"zz12", "abc", "00112233"}) {
        Rig g(json::Json{{"bgm_cols", bad}});
        ASSERT_TRUE(past_start_up());
        EXPECT_FALSE(g.w->_cols_t->isActive()) << bad;
        EXPECT_EQ(g.w->table->columnWidth(1), 230) << bad;
        EXPECT_TRUE(g.saved.empty()) << bad;
    }
}

TEST(SongTags, BatchesStaleListingsAndSortedRows) {
    Rig g;
    std::atomic<int> reads{0};
    std::vector<int> sizes;
    g.w->_tag_reader = [&](const QString& path) {
        ++reads;
        return bgm::TrackTags{u("T ") + QFileInfo(path).completeBaseName(), u("Art"), 61.0};
    };
    QObject::connect(g.w->bridge, &Bridge::tagged, g.w.get(), [&](int, const QVariant& v) {
        sizes.push_back(static_cast<int>(v.value<TagBatch>().size()));
    });
    // 250 rows: batches of 120, 120 and 10, every row tagged, the cells filled.
    Rows rows;
    for (int i = 0; i < 250; ++i) rows.push_back(row(u("/m/%1.mp3").arg(i, 3, 10, QLatin1Char('0')), u("n%1").arg(i)));
    g.show(rows);
    ASSERT_TRUE(wait_until([&] { return sizes.size() == 3; }));
    EXPECT_EQ(sizes, (std::vector<int>{120, 120, 10}));
    for (const RowPtr& r : rows) ASSERT_TRUE(r->text()->tagged);
    EXPECT_EQ(rows[7]->text()->title, u("T 007"));
    EXPECT_TRUE(rows[7]->text()->hay.contains(u("art t 007")));
    EXPECT_EQ(g.cell(g.w->_row_of.value(u("/m/007.mp3")), 3), u("1:01"));
    // Shown again: nothing left to read. A listing with one new row shown after it reads that
    // row alone.
    g.show(rows);
    Rows more{row(u("/m/new.mp3"), u("new"))};
    more.insert(more.end(), rows.begin(), rows.end());
    sizes.clear();
    g.show(more);
    ASSERT_TRUE(wait_until([&] { return sizes.size() == 1; }));
    EXPECT_EQ(sizes[0], 1);
    EXPECT_EQ(reads.load(), 251);

    // A new listing mid-read drops every batch.
    sizes.clear();
    std::atomic<bool> reading{false}, release{false};
    g.w->_tag_reader = [&](const QString&) {
        reading = true;
        release.wait(false);
        return bgm::TrackTags{u("late"), u("X"), 1.0};
    };
    Rows fresh{row(u("/m/x.mp3"), u("x"))};
    g.show(fresh);
    ASSERT_TRUE(wait_until([&] { return reading.load(); }));  // the worker is on the row
    ++g.w->browse().gen;
    release = true;
    release.notify_all();
    ASSERT_TRUE(wait_until([&] { return !sizes.empty(); }));  // its batch came back, stale
    EXPECT_FALSE(fresh[0]->text()->tagged);
    EXPECT_EQ(g.cell(0, 1), u("x"));

    // Sorted by Title (new titles reverse the order), then by Length (with a numeric tag artist,
    // so titles and artists stay the row's own): each result lands in its own row; a row filtered
    // off changes only its record.
    for (int col : {1, 3}) {
        g.w->_tag_reader = [col](const QString& path) {
            const int i = QFileInfo(path).completeBaseName()[0].unicode() - 'a';  // a..e = 0..4
            return bgm::TrackTags{u("t") + QChar(u'e' - i), col == 1 ? u("Art") : u("07"), 60.0 * (5 - i)};
        };
        Rows five;
        for (const char* s : {"a", "b", "c", "d", "e"})
            five.push_back(row(u("/m/") + u(s) + u(".mp3"), u(s), u("Own"), 60.0 * (s[0] - 'a' + 1)));
        five.push_back(row(u("/m/v.mp4"), u("v"), u("Own")));
        g.w->kind->blockSignals(true);
        g.w->kind->setCurrentIndex(2);
        g.w->kind->blockSignals(false);
        g.w->table->setSortingEnabled(true);
        g.w->table->sortItems(col, Qt::AscendingOrder);
        g.w->_rows = std::make_shared<const Rows>(five);
        g.w->show_rows(five, five, {});
        TagBatch extra{{u("/m/v.mp4"), u("Vid"), u("Maker"), 10.0}};
        g.w->on_tagged(g.w->browse().gen.load(), QVariant::fromValue(extra));
        // The five come back in one batch, which fills their cells as it lands.
        ASSERT_TRUE(wait_until([&] {
            return std::all_of(five.begin(), five.begin() + 5, [](const RowPtr& r) { return r->text()->tagged; });
        }));
        ASSERT_EQ(g.w->table->rowCount(), 5);
        for (int r = 0; r < 5; ++r) {
            const QString path = g.w->table->item(r, 1)->data(ROLE).toString();
            const int i = QFileInfo(path).completeBaseName()[0].unicode() - 'a';
            const QString title = col == 1 ? u("t") + QChar(u'e' - i) : QString(QChar(u'a' + i));
            EXPECT_EQ(g.cell(r, 1), title) << path.toStdString() << " col " << col;
            EXPECT_EQ(g.cell(r, 2), col == 1 ? u("Art") : u("Own")) << path.toStdString();
            EXPECT_EQ(g.cell(r, 3), QStringLiteral("%1:00").arg(5 - i)) << path.toStdString();
        }
        EXPECT_EQ(five[5]->text()->title, u("Vid"));
    }
}

TEST(SongTags, RealFileTagsReachTheTable) {
    Rig g;
    const QString dir = velmora::test::make_temp_dir(u("tags"));
    const QString path = velmora::test::make_audio(dir + u("/07 - Intro.mp3"), 2.0, {{u("title"), u("Real Title")}, {u("artist"), u("Real Artist")}});
    ASSERT_FALSE(path.isEmpty());
    g.show({row(path, u("Intro"), u("Own"))});
    ASSERT_TRUE(wait_until([&] { return g.cell(0, 1) == u("Real Title"); }, 10000));
    EXPECT_EQ(g.cell(0, 2), u("Real Artist"));
    EXPECT_EQ(g.cell(0, 3), u("0:02"));
    QDir(dir).removeRecursively();
}
}  // namespace VELMORA_UNITY_ID

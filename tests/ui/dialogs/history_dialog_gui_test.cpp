/*
 * Runs HistoryDialog against a real show database and checks what the host sees and what the
 * dialog sends. Most tests fill a Show with performances, open the dialog on its singer, act
 * through the search box, table or buttons, and collect the records carried by add_requested. Rows
 * are read in display order, so the expected lists depend on the current sort as well as on the
 * filter. Performances must be added before the dialog is built. Message boxes are answered by
 * handlers set up before the action that opens them.
 */
#include "velmora/ui/dialogs/history_dialog.h"

#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/songs.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::dialogs::HistoryDialog;

namespace {

// A show database in a fresh folder with one singer; songs are added row by row.
struct Show {
    // Members are initialised in this order, and each one needs those before it: the folder holds
    // the database file, con opens it, sdb is built on con, and sid comes from a singer inserted
    // through con. Destruction runs the other way, so sdb goes before the connection it was built
    // on.
    QString dir = test::make_temp_dir(QStringLiteral("history"));
    std::unique_ptr<SQLite::Database> con = test::open_show_db(dir + QStringLiteral("/velmorahost.db"));
    db::ShowDB sdb{*con};
    // The markup in the name shows where it is escaped (the summary label) and where it is left as
    // typed (the window title).
    qint64 sid = test::add_singer(*con, QStringLiteral("Ann <b>Lee</b>"));

    // `times` performances, the last one at `last`.
    void sang(const QString& artist, const QString& title, int times, const QString& last, const QString& path = {},
              const QString& discid = {}, std::optional<qint64> key = 0, std::optional<qint64> tempo = 100) {
        // Only the first row gets `last`; the others fall on 2020-01-01, earlier than every `last`
        // used below, so `last` stays the latest time. With times = 3 the extra rows end in :01
        // and :02.
        for (int i = 0; i < times; ++i) {
            test::HistoryRow r;
            r.singer_id = sid;
            r.artist = artist;
            r.title = title;
            r.discid = discid;
            // Tests for null, not for empty: a call that leaves the path out gets one under /gone/
            // named after the title, which stands for a file that is no longer there.
            r.path = path.isNull() ? QStringLiteral("/gone/") + title + QStringLiteral(".cdg") : path;
            r.key = key;
            r.tempo = tempo;
            r.sung_at = i == 0 ? last : QStringLiteral("2020-01-01 20:00:0%1").arg(i % 10);
            test::add_history(*con, r);
        }
    }
    QString file(const QString& name) { return test::write_file(dir + QLatin1Char('/') + name, "song"); }
};

// Reads the cells from the top row down, so the result follows the current sort and not the order
// of the dialog's records.
QStringList column(const HistoryDialog& d, int c, bool visible_only = false) {
    QStringList out;
    for (int r = 0; r < d.table->rowCount(); ++r) {
        // The filter hides rows without removing them, so rowCount() still counts them.
        if (visible_only && d.table->isRowHidden(r)) continue;
        out << d.table->item(r, c)->text();
    }
    return out;
}

// The selection model promises no row order, hence the sort. A row counts here when all its
// columns are selected.
QList<int> selected_rows(const HistoryDialog& d) {
    QList<int> rows;
    for (const QModelIndex& i : d.table->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// sendEvent delivers the key straight to the widget and returns once it is handled, so results can
// be checked on the next line and the widget needs no focus.
void key(QWidget* w, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The whole label must match, character for character. A label that no button carries gives
// nullptr.
QPushButton* button(const QWidget& d, const QString& text) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

TEST(HistoryDialog, OpensWithSummaryAndMostSungFirst) {
    Show s;
    // The counts 3, 3, 9, 10 and 1 add up to the 26 performances in the summary. The two songs
    // sung 3 times are there for the tie, which the later date decides.
    s.sang(QStringLiteral("Copper Lanterns"), QStringLiteral("Don't Wait Up"), 3, QStringLiteral("2024-01-01 21:00:00"));
    s.sang(QStringLiteral("Blue Harbor"), QStringLiteral("Tidewater"), 3, QStringLiteral("2024-05-01 21:33:07"));
    s.sang(QStringLiteral("Nine Times"), QStringLiteral("Ninth"), 9, QStringLiteral("2023-02-02 20:00:00"));
    s.sang(QStringLiteral(""), QStringLiteral("Ten Times"), 10, QStringLiteral("2022-03-03 20:00:00"), {}, {}, 2, 95);
    s.sang(QStringLiteral("Zed"), QStringLiteral("Once"), 1, QStringLiteral("2021-04-04 20:00:00"), {}, {}, -3, std::nullopt);

    HistoryDialog d(s.sdb, s.sid);
    EXPECT_EQ(d.windowTitle(), "Song history - Ann <b>Lee</b>");
    // The summary is found by position: it has to stay the first label among the dialog's
    // children.
    auto* summary = d.findChildren<QLabel*>().front();
    EXPECT_EQ(summary->text(), "<b>Ann &lt;b&gt;Lee&lt;/b&gt;</b> - 5 different songs, 26 performances, last sang "
                               "2024-05-01 21:33:07");
    // Most sung first; equal counts most recently sung first.
    EXPECT_EQ(column(d, 1), QStringList({"Ten Times", "Ninth", "Tidewater", "Don't Wait Up", "Once"}));
    EXPECT_EQ(d.table->horizontalHeader()->sortIndicatorSection(), 3);
    EXPECT_EQ(d.table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The cell drops the seconds that the summary keeps.
    EXPECT_EQ(column(d, 2)[2], "2024-05-01 21:33");
    EXPECT_EQ(column(d, 4), QStringList({"+2", "0", "0", "0", "-3"}));
    // "Once" was stored without a tempo and reads as 100%.
    EXPECT_EQ(column(d, 5), QStringList({"95%", "100%", "100%", "100%", "100%"}));
    // Every table row maps back to its record, whatever the order.
    for (int r = 0; r < d.table->rowCount(); ++r) EXPECT_EQ(d.rows[d.data_index(r)].title, d.table->item(r, 1)->text());
    EXPECT_EQ(d.match_label->text(), "");
    EXPECT_EQ(d._font_px, 20);
    EXPECT_EQ(d.table->verticalHeader()->defaultSectionSize(), 34);

    // By number, not by text; the empty artist after every named one.
    d.table->sortByColumn(3, Qt::AscendingOrder);
    // Sorted as text, "10" would come before "3" and "9".
    EXPECT_EQ(column(d, 3), QStringList({"1", "3", "3", "9", "10"}));
    d.table->sortByColumn(4, Qt::AscendingOrder);
    EXPECT_EQ(column(d, 4).front(), "-3");
    EXPECT_EQ(column(d, 4).back(), "+2");
    d.table->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(column(d, 0), QStringList({"Blue Harbor", "Copper Lanterns", "Nine Times", "Zed", ""}));
    d.table->sortByColumn(0, Qt::DescendingOrder);
    // Descending turns the whole order round, so the empty artist now leads.
    EXPECT_EQ(column(d, 0).front(), "");
}

TEST(HistoryDialog, EmptyHistoryAndUnknownSinger) {
    Show s;
    // No singer has this id: the name becomes "?", the counts are 0 and the "last sang" part is
    // left out.
    HistoryDialog d(s.sdb, 9999);
    EXPECT_EQ(d.windowTitle(), "Song history - ?");
    EXPECT_EQ(d.findChildren<QLabel*>().front()->text(), "<b>?</b> - 0 different songs, 0 performances");
    EXPECT_EQ(d.table->rowCount(), 0);
}

TEST(HistoryDialog, FilterSelectsTheTopMatchInDisplayOrder) {
    Show s;
    s.sang(QStringLiteral("Copper Lanterns"), QStringLiteral("Don't Wait Up"), 1, QStringLiteral("2024-01-01 21:00:00"));
    s.sang(QStringLiteral("Wait Staff"), QStringLiteral("Apron"), 2, QStringLiteral("2024-01-02 21:00:00"));
    s.sang(QStringLiteral("Blue Harbor"), QStringLiteral("Tidewater"), 3, QStringLiteral("2024-01-03 21:00:00"));
    // The opening order is by count: Tidewater 3, Apron 2, Don't Wait Up 1. The word "wait" finds
    // Apron through its artist, Wait Staff, and Don't Wait Up through its title.
    HistoryDialog d(s.sdb, s.sid);

    struct Case {
        const char* typed;
        QStringList shown;
        QString label;
        bool selects;
    };
    // Words may come in any order and case, may be part of a word, and may lack the apostrophe.
    // Text without letters or digits, such as "!!!", behaves like an empty box: all rows, no
    // label, no selection.
    const Case cases[] = {
        {"wait COPPER", {"Don't Wait Up"}, "  -  1 match", true},
        {"don't", {"Don't Wait Up"}, "  -  1 match", true},
        {"dont", {"Don't Wait Up"}, "  -  1 match", true},
        {"lant", {"Don't Wait Up"}, "  -  1 match", true},
        {"wait", {"Apron", "Don't Wait Up"}, "  -  2 matches", true},
        {"!!!", {"Tidewater", "Apron", "Don't Wait Up"}, "", false},
        {"nothing here", {}, "  -  0 matches", false},
        {"", {"Tidewater", "Apron", "Don't Wait Up"}, "", false},
    };
    // One dialog serves all cases, so each also checks that the last one leaves nothing behind:
    // "!!!" follows "wait", which had selected Apron, and must end with no selection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        d.search->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(column(d, 1, true), c.shown);
        EXPECT_EQ(d.match_label->text(), c.label);
        const QList<int> sel = selected_rows(d);
        if (c.selects) {
            // Stops here on an empty selection, since sel[0] is read next.
            ASSERT_EQ(sel.size(), 1);
            EXPECT_EQ(d.table->item(sel[0], 1)->text(), c.shown.front());
        } else {
            EXPECT_TRUE(sel.isEmpty());
        }
    }
    // Sorted by title, the top match is the first shown, not the first record.
    d.search->clear();
    // Titles from the top are now Tidewater, Don't Wait Up, Apron, so the first visible match for
    // "wait" is no longer Apron.
    d.table->sortByColumn(1, Qt::DescendingOrder);
    d.search->setText(QStringLiteral("wait"));
    const QList<int> sel = selected_rows(d);
    ASSERT_EQ(sel.size(), 1);
    EXPECT_EQ(d.table->item(sel[0], 1)->text(), "Don't Wait Up");
    EXPECT_EQ(sel[0], 1);  // Tidewater (hidden) is row 0
}

TEST(HistoryDialog, SearchBoxKeys) {
    Show s;
    // This file exists on disk, so its song can be sent with the path it was stored with and
    // without a warning.
    const QString present = s.file(QStringLiteral("tide.cdg"));
    s.sang(QStringLiteral("Blue Harbor"), QStringLiteral("Tidewater"), 3, QStringLiteral("2024-01-03 21:00:00"), present);
    s.sang(QStringLiteral("Copper Lanterns"), QStringLiteral("Don't Wait Up"), 1, QStringLiteral("2024-01-01 21:00:00"));

    {  // Down moves into the table; Escape with text clears it and stays open.
        HistoryDialog d(s.sdb, s.sid);
        d.show();
        d.activateWindow();
        // The search box takes the focus by itself, but a window becomes active only after events
        // have run, so the test has to wait before it can check that Down moves the focus on.
        ASSERT_TRUE(test::wait_until([&] { return d.search->hasFocus(); }));
        d.search->setText(QStringLiteral("tide"));
        key(d.search, Qt::Key_Down);
        EXPECT_TRUE(d.table->hasFocus());
        EXPECT_EQ(selected_rows(d).size(), 1);
        // The key goes to the search box although the table has the focus now. Clearing the text
        // also clears the selection that the filter had made.
        key(d.search, Qt::Key_Escape);
        EXPECT_EQ(d.search->text(), "");
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(selected_rows(d).isEmpty());
        // Enter with nothing selected does nothing.
        int sent = 0;
        QObject::connect(&d, &HistoryDialog::add_requested, &d, [&] { ++sent; });
        key(d.search, Qt::Key_Return);
        EXPECT_EQ(sent, 0);
        EXPECT_TRUE(d.isVisible());
    }
    {  // Type, Enter: the top match is sent and the dialog closes.
        HistoryDialog d(s.sdb, s.sid);
        QList<db::SongRecord> sent;
        QObject::connect(&d, &HistoryDialog::add_requested, &d,
                         [&](qint64 sid, const db::SongRecord& r) {
                             EXPECT_EQ(sid, s.sid);
                             sent << r;
                         });
        QTimer::singleShot(0, &d, [&] {
            d.search->setText(QStringLiteral("harbor"));
            // Setting the text has already selected the top match, so Enter has a row to send.
            // This is the keypad key; the block above uses Return.
            key(d.search, Qt::Key_Enter);
        });
        EXPECT_EQ(d.exec(), QDialog::Accepted);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].path, present);
        EXPECT_EQ(sent[0].title, "Tidewater");
    }
    {  // Escape on an empty search box closes the dialog.
        HistoryDialog d(s.sdb, s.sid);
        // With no text to clear, the same key that only emptied the box above now rejects the
        // dialog.
        QTimer::singleShot(0, &d, [&] { key(d.search, Qt::Key_Escape); });
        EXPECT_EQ(d.exec(), QDialog::Rejected);
    }
}

TEST(HistoryDialog, AddSkipsWebAddressesWarnsOnceAndSendsWhatIsThere) {
    Show s;
    const QString present = s.file(QStringLiteral("present.cdg"));
    // The address is in capitals to show that its case does not matter. This row is passed over
    // silently: it appears neither among the warnings nor among the sent records.
    s.sang(QStringLiteral("Web"), QStringLiteral("Streamed"), 1, QStringLiteral("2024-01-01 21:00:00"),
           QStringLiteral("HTTPS://example.invalid/a.mp4"));
    s.sang(QStringLiteral("<i>Gone</i>"), QStringLiteral("Nowhere & Back"), 1, QStringLiteral("2024-01-02 21:00:00"));
    s.sang(QStringLiteral("Here"), QStringLiteral("Present"), 1, QStringLiteral("2024-01-03 21:00:00"), present, "DISC-1");
    HistoryDialog d(s.sdb, s.sid);
    QList<db::SongRecord> sent;
    QObject::connect(&d, &HistoryDialog::add_requested, &d, [&](qint64, const db::SongRecord& r) { sent << r; });
    QStringList warnings;
    test::answer_modal<QMessageBox>([&](QMessageBox* box) {
        // Plain text keeps the <i> and & of a song's name visible as typed instead of being read
        // as markup.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        warnings << box->windowTitle() + QLatin1Char('|') + box->text();
        box->accept();
    });
    QTimer::singleShot(0, &d, [&] {
        // All three rows are selected, and each takes another way: one is skipped, one is warned
        // about and one is sent.
        d.table->selectAll();
        button(d, QStringLiteral("Add Selected to Queue"))->click();
    });
    // One song sent is enough to close the dialog as accepted, even though the other two were not.
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_EQ(warnings, QStringList({"Song not found|'<i>Gone</i> - Nowhere & Back' isn't in your library right now.\n\n"
                                     "Search the library for another version instead."}));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, present);
    EXPECT_EQ(sent[0].artist, "Here");
    EXPECT_EQ(sent[0].discid, "DISC-1");
    EXPECT_FALSE(sent[0].duration.has_value());
}

TEST(HistoryDialog, MissingFilesAndFoldersAreLookedUpInTheLibrary) {
    Show s;
    const QString folder = s.dir + QStringLiteral("/Folder Song.cdg");
    // A folder with a song's name: the path exists but is not a file, so a mere existence check
    // would send it. The song has to be looked up like a missing one.
    QDir().mkpath(folder);
    s.sang(QStringLiteral("Avery Lane"), QStringLiteral("Moved Song"), 2, QStringLiteral("2024-01-01 21:00:00"), {},
           QStringLiteral("OLD-1"));
    s.sang(QStringLiteral("Rosa Vine"), QStringLiteral("Kept Disc"), 1, QStringLiteral("2024-01-02 21:00:00"), {},
           QStringLiteral("HIST-7"));
    s.sang(QStringLiteral("Dora Fold"), QStringLiteral("Folder Song"), 1, QStringLiteral("2024-01-03 21:00:00"), folder);
    // Each library song shares artist and title with a history row but has another path. Only the
    // first has a disc id, so NEW-2 replaces OLD-1, while Kept Disc, whose library entry has none,
    // keeps HIST-7 from the history.
    test::insert_songs(*s.con, {{QStringLiteral("Avery Lane"), QStringLiteral("Moved Song"), QStringLiteral("NEW-2"), {},
                                 QStringLiteral("/karaoke/new/Avery Lane - Moved Song.cdg"), std::nullopt},
                                {QStringLiteral("Rosa Vine"), QStringLiteral("Kept Disc"), QString(), {},
                                 QStringLiteral("/karaoke/Rosa Vine - Kept Disc.mp4"), std::nullopt},
                                {QStringLiteral("Dora Fold"), QStringLiteral("Folder Song"), QString(), {},
                                 QStringLiteral("/karaoke/Dora Fold - Folder Song.mp4"), std::nullopt}});
    HistoryDialog d(s.sdb, s.sid);
    QList<db::SongRecord> sent;
    QObject::connect(&d, &HistoryDialog::add_requested, &d, [&](qint64, const db::SongRecord& r) { sent << r; });
    d.table->selectAll();
    // Called directly, without exec(), so all signals have been received when it returns.
    d.add_selected();
    ASSERT_EQ(sent.size(), 3);
    // In table order: Moved Song (sung twice) first.
    EXPECT_EQ(sent[0].path, "/karaoke/new/Avery Lane - Moved Song.cdg");
    EXPECT_EQ(sent[0].discid, "NEW-2");
    // Both remaining songs were sung once; Folder Song was sung a day later and so stands above
    // Kept Disc.
    EXPECT_EQ(sent[1].path, "/karaoke/Dora Fold - Folder Song.mp4");
    EXPECT_EQ(sent[2].path, "/karaoke/Rosa Vine - Kept Disc.mp4");
    EXPECT_EQ(sent[2].discid, "HIST-7");
    // The dialog's own records are untouched.
    for (const db::HistorySong& r : d.rows) EXPECT_FALSE(r.path.startsWith("/karaoke/"));
}

TEST(HistoryDialog, NothingSentKeepsTheDialogOpen) {
    Show s;
    // Neither song has a file on disk or an entry in the library, so nothing can be sent for
    // either.
    s.sang(QStringLiteral("Nobody"), QStringLiteral("Missing One"), 1, QStringLiteral("2024-01-01 21:00:00"));
    s.sang(QStringLiteral("Nobody"), QStringLiteral("Missing Two"), 1, QStringLiteral("2024-01-02 21:00:00"));
    HistoryDialog d(s.sdb, s.sid);
    d.show();
    int boxes = 0;
    // Each missing song opens its own box. The second handler is set up from within the first,
    // because the second box opens before add_selected() returns.
    test::answer_modal<QMessageBox>([&](QMessageBox* box) {
        ++boxes;
        box->accept();
        if (boxes == 1) test::answer_modal<QMessageBox>([&](QMessageBox* b) { ++boxes, b->accept(); });
    });
    int sent = 0;
    QObject::connect(&d, &HistoryDialog::add_requested, &d, [&] { ++sent; });
    d.table->selectAll();
    d.add_selected();
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(sent, 0);
    // Closing depends on something having been sent; here the host can go on and pick another
    // song.
    EXPECT_TRUE(d.isVisible());
}

TEST(HistoryDialog, TextSizeComesFromAndGoesToTheWindowSettings) {
    // The size is stored as text here, and the dialog must still read it as 18.
    test::HostWindow host{QByteArray(R"({"history_font_px": "18"})")};
    const qint64 sid = host.db().find_or_create_singer(QStringLiteral("Ann"));
    {
        HistoryDialog d(host.db(), sid, &host.window(), &host.settings());
        // Flushes first and then reads the same path through a new Settings object, so the value
        // comes from storage and not from the memory of the host's own settings.
        const auto stored_px = [&] {
            host.settings().flush();
            return config::Settings(host.settings().path()).get("history_font_px");
        };
        EXPECT_EQ(d._settings, &host.settings());
        EXPECT_EQ(d._font_px, 18);
        EXPECT_EQ(d.table->styleSheet(), ui::dialogs::history_table_style(18));
        // Construction stores nothing.
        EXPECT_EQ(stored_px(), "18");
        button(d, QStringLiteral("A+"))->click();
        EXPECT_EQ(d._font_px, 20);
        // The value is a number now; the text "18" above could only remain because opening the
        // dialog wrote nothing.
        EXPECT_EQ(stored_px(), 20);
        // Each click takes 2 off, so 20 reaches 12 after four clicks and the other eight must
        // change nothing. The label holds a minus sign, U+2212, not a hyphen.
        for (int i = 0; i < 12; ++i) button(d, QStringLiteral("A\u2212"))->click();
        EXPECT_EQ(d._font_px, 12);
        // The search box has its own size, 14 when the table is at 12.
        EXPECT_EQ(d.search->styleSheet(), "QLineEdit { font-size: 14px; padding: 6px; }");
        EXPECT_EQ(stored_px(), 12);
    }
    // Above the largest size of 36, to see what opening and clicking each do with such a value.
    host.settings().set("history_font_px", 50);
    {
        HistoryDialog d(host.db(), sid, &host.window(), &host.settings());
        EXPECT_EQ(d._font_px, 36);
        EXPECT_EQ(host.settings().get("history_font_px"), 50);  // clamped on screen, not written back
        button(d, QStringLiteral("A+"))->click();
        EXPECT_EQ(d._font_px, 36);
        EXPECT_EQ(host.settings().get("history_font_px"), 36);  // written even when unchanged
    }
    // Without settings nothing is read or stored, whatever the parent.
    QWidget other;
    // The size starts at the default of 20 and the click changes this dialog alone: the host's
    // stored value stays at 36.
    HistoryDialog d(host.db(), sid, &other);
    EXPECT_EQ(d._settings, nullptr);
    EXPECT_EQ(d._font_px, 20);
    button(d, QStringLiteral("A+"))->click();
    EXPECT_EQ(d._font_px, 22);
    EXPECT_EQ(host.settings().get("history_font_px"), 36);
}

TEST(HistoryDialog, ColumnsFitOnceShown) {
    Show s;
    s.sang(QStringLiteral("A Rather Long Artist Name For The Column Test"), QStringLiteral("Title"), 1,
           QStringLiteral("2024-01-01 21:00:00"));
    HistoryDialog d(s.sdb, s.sid);
    d.show();
    // The columns are fitted after the dialog is shown, so widths read right after show() could be
    // too early. The events processed next let pending layout work finish before measuring.
    ASSERT_TRUE(test::wait_until([&] { return d._fitted_on_show; }));
    QApplication::processEvents();
    const int vw = d.table->viewport()->width();
    int sum = 0;
    for (int c = 0; c < 6; ++c) sum += d.table->columnWidth(c);
    // The artist column gets at most 18% of the viewport, and a viewport under 600 counts as 600:
    // 1100 gives at most 198.
    EXPECT_LE(d.table->columnWidth(0), static_cast<int>(std::max(600, vw) * 0.18));
    EXPECT_GT(d.table->columnWidth(1), d.table->columnWidth(2));
    // Fitted to the on-screen viewport: "Title" takes the rest (or its minimum).
    const int title = d.table->columnWidth(1);
    // sum includes the title itself, so sum - title is the width of the other five columns. At a
    // viewport of 1100 with those taking 538, the title gets 1100 - 538 - 2 = 560. The other terms
    // are lower bounds that win when space is short: 160, and one pixel more than the artist and
    // "Last sung" columns.
    EXPECT_EQ(title, std::max({160, std::max(600, vw) - (sum - title) - 2, d.table->columnWidth(0) + 1,
                               d.table->columnWidth(2) + 1}));
}
}  // namespace VELMORA_UNITY_ID

/*
 * Drives the list of songs singers asked for that the library lacked, the small form that adds one
 * to it, and the CSV export of its open rows. The fixture gives each list test its own database,
 * settings file and host widget. Rows are logged through the songbook call and then patched by SQL
 * to fixed counts and times, and a dialog is built once its rows are in place. Tests click the
 * real buttons and read the outcome from the table, the database, the clipboard, the host's status
 * lines or the exported bytes. A handler for a modal dialog has to be registered before the call
 * that opens it, because that call blocks until the dialog closes.
 */
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/songs.h"
#include "tests/support/url_recorder.h"
#include "tests/support/wait.h"
#include "tests/support/write_lock.h"
#include "velmora/base/errors.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/config/defaults.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/songbook/wanted.h"
#include "velmora/ui/application.h"
#include "velmora/ui/library_tools/add_wanted_dialog.h"
#include "velmora/ui/library_tools/wanted_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::library_tools::AddWantedDialog;
using ui::library_tools::WantedDialog;

namespace {

// The host window as the list sees it: a parent that shows status lines.
class Host : public QWidget, public ui::StatusTarget {
public:
    void status(const QString& text) override { lines << text; }
    // Kept in order of arrival, so a test can compare the whole list and can also show that
    // nothing was reported.
    QStringList lines;
};

// Compares the whole caption exactly as it was set and gives null when none matches.
QPushButton* button(QWidget* w, const QString& text) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Qt shows "&&" as a single ampersand, but text() returns the caption as set, so the doubled form
// has to stay here for button() to match.
const QString MAKE = QStringLiteral("\U0001F3B5 Buy && make it here (beta)...");
const QString STUDIO = QStringLiteral("\U0001F3A4 Make it in Velmora Studio \u2197");

class WantedList : public ::testing::Test {
protected:
    void SetUp() override {
        con = test::make_song_db();
        // The accent in the first title's artist matters: a request spelled "BEYONCE" / "halo!"
        // has to find this song.
        test::insert_songs(*con, {{QStringLiteral("Beyonc\u00e9"), QStringLiteral("Halo"), {}, {}, QStringLiteral("/k/halo.mp3"), std::nullopt},
                                  {QStringLiteral("The Band"), QStringLiteral("Song One"), {}, {}, QStringLiteral("/k/one.mp3"), std::nullopt}});
        settings = std::make_unique<config::Settings>(test::make_temp_dir(QStringLiteral("wl")) + QStringLiteral("/settings.json"));
    }
    // A wanted row asked `asked` times, last at `last_at`; returns its id.
    qint64 wanted(const QString& artist, const QString& title, int asked, const QString& last_at,
                  const QString& singers = QString(), const QString& first_at = QStringLiteral("2024-01-01 20:00")) {
        songbook::add_wanted(*con, artist, title);
        // This is the new row's id only if add_wanted really inserted one. Pass an artist and
        // title not logged before, since logging a known song again continues its old row.
        const qint64 id = con->getLastInsertRowid();
        // Replaces the count and times left by the insert, so that sorting and cell texts do not
        // depend on the clock. A null first_at is bound as an empty optional, which gives the
        // export test its blank "First asked" cell.
        db::exec(*con, "UPDATE wanted SET asked=?, last_at=?, singers=?, first_at=? WHERE id=?", asked, last_at, singers,
                 first_at.isNull() ? std::optional<QString>() : std::optional<QString>(first_at), id);
        return id;
    }
    // Finds a row by the id stored under Qt::UserRole in column 0, so it works whatever the sort
    // order. The result is -1 when the id is not listed, which the removal test relies on.
    int row_of(WantedDialog& dlg, qint64 id) {
        for (int r = 0; r < dlg.table->rowCount(); ++r)
            if (dlg.table->item(r, 0)->data(Qt::UserRole).toLongLong() == id) return r;
        return -1;
    }
    // Replaces the selection with whole rows. The Select flag only adds to what is there, hence
    // the clearing first. An id that is not listed gives an invalid index and selects nothing.
    void select_rows(WantedDialog& dlg, std::initializer_list<qint64> ids) {
        dlg.table->clearSelection();
        for (qint64 id : ids)
            dlg.table->selectionModel()->select(dlg.table->model()->index(row_of(dlg, id), 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Members are destroyed in reverse order, so the host goes before the settings and the
    // database. Dialogs are locals of the test bodies and are gone before any of these.
    std::unique_ptr<SQLite::Database> con;
    std::unique_ptr<config::Settings> settings;
    Host host;
};

}  // namespace

// "X by Y" puts Y in the artist box, "X - Y" puts X there, and text with neither form goes whole
// into the title with its spaces tidied. With an artist guessed the focus lands on the title;
// otherwise it lands on the empty artist box.
TEST(AddWantedDialog, GuessesTheBoxesAndPicksTheFocus) {
    struct Case { QString text, singer, artist, title; bool title_focus; };
    const Case cases[] = {
        {QStringLiteral("Song One by The Band"), QStringLiteral("Ann"), QStringLiteral("The Band"), QStringLiteral("Song One"), true},
        {QStringLiteral("The Band - Song One"), QString(), QStringLiteral("The Band"), QStringLiteral("Song One"), true},
        {QStringLiteral("  just   a title "), QString(), QString(), QStringLiteral("just a title"), false},
        {QString(), QString(), QString(), QString(), false},
    };
    for (const Case& c : cases) {
        QWidget parent;
        AddWantedDialog dlg(&parent, c.text, c.singer);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Song We Didn't Have"));
        EXPECT_EQ(dlg.artist->text(), c.artist) << c.text.toStdString();
        EXPECT_EQ(dlg.title->text(), c.title);
        EXPECT_EQ(dlg.singer->text(), c.singer);
        EXPECT_EQ(dlg.singer->placeholderText(), QStringLiteral("optional"));
        dlg.show();
        // (Qt 6.5 deprecates it; the offscreen platform makes a window active at once only through it.)
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(&dlg);
QT_WARNING_POP
        ASSERT_TRUE(test::wait_until([&] { return dlg.focusWidget() != nullptr; }));
        EXPECT_EQ(dlg.focusWidget(), c.title_focus ? dlg.title : dlg.artist) << c.text.toStdString();
    }
}

TEST(AddWantedDialog, EnterInAskedByAccepts) {
    AddWantedDialog dlg(nullptr, QStringLiteral("A - B"));
    test::answer_modal<AddWantedDialog>([](AddWantedDialog* d) {
        d->singer->setFocus();
        d->singer->setText(QStringLiteral("  Zed "));
        QTest::keyClick(d->singer, Qt::Key_Return);
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.artist->text(), QStringLiteral("A"));
    EXPECT_EQ(dlg.title->text(), QStringLiteral("B"));
    // The form hands back the text as typed, spaces included. Trimming comes later: the list test
    // types "  Cy  " and finds "Cy" in the table.
    EXPECT_EQ(dlg.singer->text(), QStringLiteral("  Zed "));
}

// Rows sort by times asked, then by latest request: 5 comes first, then the two 3s with 2 March
// above 1 March, then 1. The row asked 9 times would lead the list, but it is done and must not
// show.
TEST_F(WantedList, ShowsTheOpenRowsWithTheirLibraryStatus) {
    const qint64 typo = wanted(QStringLiteral("The Bnad"), QStringLiteral("Song Onee"), 5, QStringLiteral("2024-03-01 21:00"),
                               QStringLiteral("Ann, Bob"));
    const qint64 older = wanted(QStringLiteral("Zed"), QStringLiteral("Tie"), 3, QStringLiteral("2024-03-01 20:00"));
    const qint64 newer = wanted(QStringLiteral("Amy"), QStringLiteral("Tie"), 3, QStringLiteral("2024-03-02 20:00"));
    const qint64 done = wanted(QStringLiteral("Gone"), QStringLiteral("Song"), 9, QStringLiteral("2024-03-02 20:00"));
    db::exec(*con, "UPDATE wanted SET done=1 WHERE id=?", done);
    // Different capitals, accents and punctuation still find the library's song; listed last.
    const qint64 halo = wanted(QStringLiteral("BEYONCE"), QStringLiteral("halo!"), 1, QString());

    WantedDialog dlg(&host, *con, *settings);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Songs We Didn't Have"));
    ASSERT_EQ(dlg.table->rowCount(), 4);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(dlg.table->horizontalHeaderItem(c)->text(), WantedDialog::COLS()[c]);
    EXPECT_EQ(row_of(dlg, typo), 0);
    EXPECT_EQ(row_of(dlg, newer), 1);
    EXPECT_EQ(row_of(dlg, older), 2);
    EXPECT_EQ(row_of(dlg, halo), 3);
    const QStringList first{QStringLiteral("The Bnad"), QStringLiteral("Song Onee"), QStringLiteral("5"),
                            QStringLiteral("2024-03-01 21:00"), QStringLiteral("Ann, Bob")};
    // Stops before the sixth column, the library status, because a worker fills that one in later.
    for (int c = 0; c < 5; ++c) EXPECT_EQ(dlg.table->item(0, c)->text(), first[c]);
    EXPECT_EQ(dlg.table->item(0, 2)->textAlignment(), int(Qt::AlignCenter));
    // A request without a last time shows an empty cell.
    EXPECT_EQ(dlg.table->item(3, 3)->text(), QString());

    // The answers come from the worker in list order: once the last row shows, all have.
    ASSERT_TRUE(test::wait_until([&] { return dlg.table->item(3, 5)->text() == QStringLiteral("\u2713 In library"); }));
    EXPECT_EQ(dlg.table->item(3, 5)->foreground().color(), QColor(QStringLiteral("#4caf50")));
    // "The Bnad" / "Song Onee" stays unmatched although "The Band" / "Song One" is in the library:
    // swapped or extra letters are not forgiven.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(dlg.table->item(r, 5)->text(), QStringLiteral("Not yet")) << r;
    // No row is selected here, and the buttons are enabled all the same.
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    ASSERT_NE(button(&dlg, MAKE), nullptr);
}

TEST_F(WantedList, SelectionStudioAndRemove) {
    std::vector<qint64> ids;
    for (int i = 0; i < 7; ++i) ids.push_back(wanted(QStringLiteral("Filler"), QStringLiteral("No %1").arg(i), 1, QString()));
    // Sets norm by hand together with the names, since this update bypasses the songbook code. The
    // entry typed at the end of the test, "the band" / "SONG ONE", has to reach this same row.
    db::exec(*con, "UPDATE wanted SET artist='The Band', title='Song One', norm='the band song one' WHERE id=?", ids[2]);
    // Four requests lift this row above those with one, so screen order and id order differ. The
    // empty artist checks that the title is then copied alone, without a leading " - ".
    db::exec(*con, "UPDATE wanted SET artist='', title='Song Seven', norm='song seven', asked=4 WHERE id=?", ids[6]);
    WantedDialog dlg(&host, *con, *settings);
    test::UrlRecorder urls;

    // Nothing selected: only the page opens.
    EXPECT_TRUE(dlg.selected().isEmpty());
    // A known text makes it visible if the click copies anything.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    button(&dlg, STUDIO)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    EXPECT_TRUE(host.lines.isEmpty());

    // Song 7 stands first on screen; the earliest logged song is the one used.
    select_rows(dlg, {ids[6], ids[2]});
    // The ids come back ascending, ids[2] before ids[6], although they were selected the other way
    // round.
    EXPECT_EQ(dlg.selected(), (QList<qint64>{ids[2], ids[6]}));
    button(&dlg, STUDIO)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("The Band - Song One"));
    EXPECT_EQ(host.lines, QStringList{QStringLiteral("Copied the song name. Paste it into Velmora Studio.")});
    select_rows(dlg, {ids[6]});
    button(&dlg, STUDIO)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Song Seven"));
    // One page per click: with nothing selected, with two rows and with one row.
    ASSERT_EQ(urls.opened().size(), 3);
    for (const QUrl& u : urls.opened()) EXPECT_EQ(u, QUrl(ui::library_tools::STUDIO_URL));
    EXPECT_TRUE(ui::library_tools::STUDIO_URL.endsWith(QStringLiteral("/app")));

    select_rows(dlg, {ids[6], ids[2]});
    button(&dlg, QStringLiteral("Remove from list"))->click();
    EXPECT_EQ(dlg.table->rowCount(), 5);
    EXPECT_EQ(row_of(dlg, ids[2]), -1);
    EXPECT_EQ(row_of(dlg, ids[6]), -1);
    // Removal marks a row done instead of deleting it, which is what lets a later request pick up
    // its old count.
    SQLite::Statement q(*con, "SELECT count(*) FROM wanted WHERE done=1");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 2);
    // Nothing selected: nothing removed.
    dlg.table->clearSelection();
    button(&dlg, QStringLiteral("Remove from list"))->click();
    EXPECT_EQ(dlg.table->rowCount(), 5);

    // Logged again through "+ Add...", a removed song is back with its count continued.
    test::answer_modal<AddWantedDialog>([](AddWantedDialog* d) {
        d->artist->setText(QStringLiteral("the band"));
        d->title->setText(QStringLiteral("SONG ONE"));
        d->singer->setText(QStringLiteral("  Cy  "));
        button(d, QStringLiteral("Add to the list"))->click();
    });
    // The click returns only after the form has closed, so the table can be checked straight away.
    button(&dlg, QStringLiteral("+ Add..."))->click();
    ASSERT_EQ(dlg.table->rowCount(), 6);
    const int back = row_of(dlg, ids[2]);
    ASSERT_GE(back, 0);
    // Asked once before the removal and once now, so 1 + 1 = 2 under the old id, not a fresh 1.
    EXPECT_EQ(dlg.table->item(back, 2)->text(), QStringLiteral("2"));
    EXPECT_EQ(dlg.table->item(back, 4)->text(), QStringLiteral("Cy"));
}

TEST_F(WantedList, ARemovalTheBusyDatabaseRefusedIsToldInTheListsOwnLine) {
    const qint64 a = wanted(QStringLiteral("Filler"), QStringLiteral("A"), 1, QString());
    const qint64 b = wanted(QStringLiteral("Filler"), QStringLiteral("B"), 1, QString());
    WantedDialog dlg(&host, *con, *settings);
    const auto done = [&] { return con->execAndGet("SELECT count(*) FROM wanted WHERE done=1").getInt(); };
    select_rows(dlg, {a, b});
    // Lets the refused write give up after 300 ms. The normal timeout is put back before the
    // second attempt.
    con->setBusyTimeout(300);
    {
        // Locks the same database file for the length of this block, so the click inside it is
        // refused and the later one goes through.
        test::WriteLockHolder holder(QString::fromStdString(con->getFilename()), -1);
        button(&dlg, QStringLiteral("Remove from list"))->click();
    }
    con->setBusyTimeout(db::busy_timeout_ms());
    EXPECT_EQ(dlg.status->text(),
              QStringLiteral("Couldn't finish: the show database stayed busy. Try again in a moment."));
    // Neither of the two rows was marked, and both stay in the table.
    EXPECT_EQ(done(), 0);
    EXPECT_EQ(dlg.table->rowCount(), 2);
    EXPECT_TRUE(host.lines.isEmpty());

    select_rows(dlg, {a, b});
    button(&dlg, QStringLiteral("Remove from list"))->click();
    EXPECT_EQ(done(), 2);
    // A removal that succeeds also clears the earlier message.
    EXPECT_EQ(dlg.status->text(), QString());
}

TEST_F(WantedList, MakeHereOpensAfterTheModalRun) {
    const qint64 a = wanted(QStringLiteral("Ann Artist"), QStringLiteral("First"), 1, QString(), QStringLiteral("Ann, , Bob"));
    const qint64 b = wanted(QStringLiteral("Bo"), QStringLiteral("Second"), 2, QString(), QStringLiteral("Cy"));
    struct Call { QWidget* host; QString artist, title, singer; bool dialog_open; };
    std::vector<Call> calls;
    // The first pass has two rows selected, the second none.
    for (bool select : {true, false}) {
        WantedDialog dlg(&host, *con, *settings);
        // Stands in for the window that would open and records its arguments, along with whether
        // the list was still visible at that moment.
        dlg.make_dialog = [&calls, &dlg](QWidget* h, const QString& ar, const QString& ti, const QString& si) {
            calls.push_back({h, ar, ti, si, dlg.isVisible()});
        };
        // The second song, asked twice, stands higher on screen, yet the first is expected below
        // because its id is lower.
        if (select) select_rows(dlg, {b, a});
        test::answer_modal<WantedDialog>([](WantedDialog* d) { button(d, MAKE)->click(); });
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        // After the first pass's exec() there are still no calls; after the second there is only
        // the one left from the first pass.
        EXPECT_EQ(calls.size(), select ? 0u : 1u);  // not from inside the modal run
        // Waiting inside the loop keeps dlg alive until the deferred call has run, since the
        // callback reads it by reference.
        ASSERT_TRUE(test::wait_until([&] { return calls.size() == (select ? 1u : 2u); }));
    }
    EXPECT_EQ(calls[0].host, &host);
    EXPECT_EQ(calls[0].artist, QStringLiteral("Ann Artist"));
    EXPECT_EQ(calls[0].title, QStringLiteral("First"));
    // From "Ann, , Bob" the last name is passed on, and the blank entry does no harm.
    EXPECT_EQ(calls[0].singer, QStringLiteral("Bob"));
    EXPECT_FALSE(calls[0].dialog_open);
    EXPECT_EQ(calls[1].artist, QString());
    EXPECT_EQ(calls[1].title, QString());
    EXPECT_EQ(calls[1].singer, QString());
}

TEST_F(WantedList, ExportWritesTheOpenRows) {
    wanted(QStringLiteral("Solo"), QStringLiteral("Once"), 1, QStringLiteral("2024-03-01 20:00"), QString(), QString());
    wanted(QStringLiteral("The Band"), QStringLiteral("Hello, \"World\""), 4, QStringLiteral("2024-03-02 21:05"),
           QStringLiteral("Ann, Bob"));
    // Cells starting with "=", "-" or "@" would be read as formulas by a spreadsheet. The export
    // puts an apostrophe in front so they stay text.
    wanted(QStringLiteral("=cmd|' /C calc'!A0"), QStringLiteral("-Minus"), 2, QStringLiteral("2024-03-02 21:00"),
           QStringLiteral("@me"));
    const qint64 gone = wanted(QStringLiteral("Gone"), QStringLiteral("Away"), 9, QString());
    db::exec(*con, "UPDATE wanted SET done=1 WHERE id=?", gone);

    const QString path = test::make_temp_dir(QStringLiteral("export")) + QStringLiteral("/songs-we-didnt-have.csv");
    ui::library_tools::write_wanted_csv(*con, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes start with the UTF-8 mark, lines end in CRLF, and rows run 4, 2, 1 by times asked,
    // with the done row left out. A field holding a comma or quote is quoted and its quotes
    // doubled: Hello, "World" becomes "Hello, ""World""".
    const QByteArray want = "\xEF\xBB\xBF"
                            "Artist,Title,Times asked,First asked,Last asked,Asked by\r\n"
                            "The Band,\"Hello, \"\"World\"\"\",4,2024-01-01 20:00,2024-03-02 21:05,\"Ann, Bob\"\r\n"
                            "'=cmd|' /C calc'!A0,'-Minus,2,2024-01-01 20:00,2024-03-02 21:00,'@me\r\n"
                            "Solo,Once,1,,2024-03-01 20:00,\r\n";
    EXPECT_EQ(f.readAll(), want);
    f.close();

    // A file that cannot be written leaves the old one as it was.
    const QString blocked = test::make_temp_dir(QStringLiteral("blocked"));
    const QString old = test::write_file(blocked + QStringLiteral("/list.csv"), "old");
    // Write permission is taken from the folder, not from list.csv, so what is blocked is creating
    // a new file beside the old one.
    QFile::setPermissions(blocked, QFile::ReadOwner | QFile::ExeOwner);
    const bool writable = QFile(blocked + QStringLiteral("/probe")).open(QIODevice::WriteOnly);  // root writes anyway
    if (!writable) {
        EXPECT_THROW(ui::library_tools::write_wanted_csv(*con, old), OSError);
        EXPECT_EQ(test::read_text(old), QStringLiteral("old"));
    }
    // With the folder writable again, the next refusal can come only from the missing directories.
    QFile::setPermissions(blocked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_THROW(ui::library_tools::write_wanted_csv(*con, blocked + QStringLiteral("/no/such/dir/x.csv")), OSError);
}

TEST_F(WantedList, ColumnTitlesShowWholeAtTheLargestTextSize) {
    // "Asked" and "Last asked" had 60 and 120 pixels whatever the text size: cut at 18 points.
    for (int pt : {10, 18}) {
        // The style sheet is set before the dialog is built, so its column widths are worked out
        // for this text size.
        qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), pt));
        WantedDialog dlg(&host, *con, *settings);
        QHeaderView* h = dlg.table->horizontalHeader();
        // sectionSizeHint is the width a title needs. The last column is not checked.
        for (int c = 0; c + 1 < h->count(); ++c) EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << pt << " " << c;
    }
    // The style sheet belongs to the whole application and would carry over into later tests.
    qApp->setStyleSheet(QString());
}
TEST_F(WantedList, CloseStaysOnTheScreenAtTheLargestTextSize) {
    // One row of six buttons is wider than a laptop screen at 18 points: Close stood past its edge.
    qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), 18));
    {
        WantedDialog dlg(&host, *con, *settings);
        dlg.show();
        // Forces the layout to place the buttons now, so that the geometry read below is final.
        dlg.layout()->activate();
        const int room = dlg.screen()->availableGeometry().width();
        // A window cannot shrink below its layout's minimum width, so that minimum itself has to
        // fit the screen.
        EXPECT_LE(dlg.layout()->minimumSize().width(), room);
        QPushButton* close = nullptr;
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Close")) close = b;
        ASSERT_NE(close, nullptr);
        // geometry() is relative to the button's parent, so this comparison holds while Close sits
        // directly in the dialog.
        EXPECT_LE(close->geometry().right(), dlg.width());
    }
    qApp->setStyleSheet(QString());
}
}  // namespace VELMORA_UNITY_ID

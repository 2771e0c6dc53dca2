// The Library menu's tools on the host window: one health check window for the whole run, the
// "Songs We Didn't Have" list run modally, and logging a song the library didn't have.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "velmora/ui/library_tools/add_wanted_dialog.h"
#include "velmora/ui/library_tools/health_dialog.h"
#include "velmora/ui/library_tools/wanted_dialog.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/window_launchers.h"

#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::library_tools::AddWantedDialog;

namespace {

// Prefilled texts copied out of the dialog before it is answered, so a test can compare them once
// log_wanted() has returned.
struct Seen {
    QString artist, title, singer;
};

// Answers the next logging dialog: records what it started with, then fills it and accepts,
// or rejects it when `accept` is false.
void answer_log(Seen& seen, bool accept, const QString& artist = QString(), const QString& title = QString(),
                const QString& singer = QString()) {
    // Arm this before log_wanted(), which opens the dialog and returns only after it is answered.
    // The three texts are captured by value because the caller's temporaries are gone by then;
    // `seen` is captured by reference and must outlive the dialog.
    test::answer_modal<AddWantedDialog>([&seen, accept, artist, title, singer](AddWantedDialog* d) {
        // Has to come before the setText calls, which overwrite the prefill.
        seen = {d->artist->text(), d->title->text(), d->singer->text()};
        if (!accept) {
            d->reject();
            return;
        }
        d->artist->setText(artist);
        d->title->setText(title);
        d->singer->setText(singer);
        d->accept();
    });
}

// Counts logged songs, with a missing table counting as 0. The sqlite_master lookup comes first
// because preparing a SELECT on a table that doesn't exist throws.
int wanted_rows(db::ShowDB& sdb) {
    SQLite::Statement q(sdb.con(), "SELECT count(*) FROM sqlite_master WHERE name = 'wanted'");
    q.executeStep();
    if (q.getColumn(0).getInt() == 0) return 0;
    SQLite::Statement n(sdb.con(), "SELECT count(*) FROM wanted");
    n.executeStep();
    return n.getColumn(0).getInt();
}

}  // namespace

TEST(LibraryTools, HealthCheckWindowIsMadeOnceAndNeverBlocksTheHostWindow) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    // The dialog is created on first use, so the pointer is null until then.
    EXPECT_EQ(test::probe(test::probe(w).launchers()).health_dialog(), nullptr);

    test::probe(w).launchers().open_health_check();
    // A QPointer turns null if the dialog is destroyed, which lets the checks after close() tell
    // hidden from deleted.
    QPointer<ui::library_tools::HealthDialog> first = test::probe(test::probe(w).launchers()).health_dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parent(), &w);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Library Health Check"));

    first->close();  // only hides it
    EXPECT_FALSE(first->isVisible());
    test::probe(w).launchers().open_health_check();
    ASSERT_FALSE(first.isNull());
    // The null check above rules out a new dialog that happens to reuse the old address.
    EXPECT_EQ(test::probe(test::probe(w).launchers()).health_dialog(), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(w.findChildren<ui::library_tools::HealthDialog*>().size(), 1);
}

TEST(LibraryTools, WantedListRunsModallyOverTheHostWindow) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    // Stays false if no dialog ever appears, so the last expectation covers that as well as parent
    // and modality.
    bool shown = false;
    test::answer_modal<ui::library_tools::WantedDialog>([&](ui::library_tools::WantedDialog* d) {
        shown = d->parent() == &w && d->isModal();
        // Ends the modal run; open_wanted() can't return before this.
        d->reject();
    });
    test::probe(w).launchers().open_wanted();
    EXPECT_TRUE(shown);
}

TEST(LibraryTools, LoggingASongStartsFromTheSearchAndSelectedSingerAndCountsAsks) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    const qint64 sid = host.db().find_or_create_singer(QStringLiteral("Dana"));
    ASSERT_NE(test::probe(w).widgets().library.search, nullptr);
    // The prefill comes from splitting this text around the dash: "Queen" becomes the artist,
    // "Bohemian Rhapsody" the title.
    test::probe(w).widgets().library.search->setText(QStringLiteral("Queen - Bohemian Rhapsody"));
    // A marker without a timeout stays until another message replaces it, so finding "before"
    // later means nothing was announced.
    w.statusBar()->showMessage(QStringLiteral("before"));

    // No singer selected: "Asked by" starts empty. Cancel writes nothing and says nothing.
    Seen seen;
    answer_log(seen, false);
    test::probe(w).launchers().log_wanted();
    EXPECT_EQ(seen.artist, QStringLiteral("Queen"));
    EXPECT_EQ(seen.title, QStringLiteral("Bohemian Rhapsody"));
    EXPECT_EQ(seen.singer, QString());
    EXPECT_EQ(wanted_rows(host.db()), 0);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("before"));

    // Accepted with artist and title blank: still nothing.
    answer_log(seen, true, QStringLiteral("   "), QStringLiteral("\t"), QStringLiteral("Dana"));
    // Spaces and a tab count as blank, and a singer's name alone is not enough to log a row.
    test::probe(w).launchers().log_wanted();
    EXPECT_EQ(wanted_rows(host.db()), 0);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("before"));

    // A selected singer fills "Asked by"; the first ask and a second one.
    w.selection().select(sid);
    answer_log(seen, true, QStringLiteral("Queen"), QStringLiteral("Bohemian Rhapsody"), QStringLiteral("  Dana "));
    test::probe(w).launchers().log_wanted();
    // This is the prefill from the selection, not the padded "  Dana " typed afterwards.
    EXPECT_EQ(seen.singer, QStringLiteral("Dana"));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Added to Songs We Didn't Have"));

    // Other case and a trailing space still match the first entry, so asked goes from 1 to 2 and
    // Lee joins Dana instead of a second row appearing.
    answer_log(seen, true, QStringLiteral("queen"), QStringLiteral("bohemian rhapsody "), QStringLiteral("Lee"));
    test::probe(w).launchers().log_wanted();
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Added to Songs We Didn't Have (asked for 2 times now)"));

    // With exactly one row, the query below needs no WHERE or ORDER BY.
    EXPECT_EQ(wanted_rows(host.db()), 1);
    SQLite::Statement q(host.db().con(), "SELECT asked, singers FROM wanted");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 2);
    // Names are kept in asking order, and Dana's padding was trimmed before storing.
    EXPECT_EQ(QString::fromStdString(q.getColumn(1).getString()), QStringLiteral("Dana, Lee"));
}

TEST(LibraryTools, ASongWithNothingToLookUpIsNotReported) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    w.statusBar()->showMessage(QStringLiteral("before"));
    Seen seen;
    // Punctuation alone is not blank text, so this is a separate case from the whitespace one
    // above; it is judged by the status message.
    answer_log(seen, true, QStringLiteral("!!!"), QStringLiteral("???"));
    test::probe(w).launchers().log_wanted();
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("before"));
}
}  // namespace VELMORA_UNITY_ID

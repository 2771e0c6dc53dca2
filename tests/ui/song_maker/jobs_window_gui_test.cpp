// The Song Maker jobs window: the list, newest first, and putting a finished song in a queue.

#include "tests/song_maker/maker_host.h"
#include "tests/support/modal.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/ui/song_maker/jobs_window.h"

#include <QDateTime>
#include <QInputDialog>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::song_maker;
using velmora::song_maker::Job;
using velmora::song_maker::SongMaker;

namespace {

// The parameter order here is state and then text, while set_status() takes the text first. A swap
// compiles without complaint because both are QString, and would show up as a wrong mark in the
// status column.
std::shared_ptr<Job> job_with(const QString& title, const QString& singer, const QString& state,
                              const QString& text = QStringLiteral("Syncing")) {
    auto j = std::make_shared<Job>(QString(), title, QStringLiteral("/m/x.mp3"), QString(), false, singer,
                                   QStringLiteral("/out"));
    j->set_status(text, state);
    return j;
}

// Destruction runs in reverse order of declaration, so the members have to stay as they are: dlg
// goes first, while the maker it refers to and its parent win still exist, and maker goes before
// the host it was built on. With win declared last, it would delete its child dialog and the
// unique_ptr would then delete it again.
class JobsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        win.show();
        maker = std::make_unique<SongMaker>(host);
        dlg = std::make_unique<JobsDialog>(&win, *maker);
    }
    // Reads one column from top to bottom, so index 0 is the top row. Each cell must hold an item,
    // even for an empty text, because item() gives null for an unset cell.
    QStringList column(int c) {
        QStringList out;
        for (int r = 0; r < dlg->table->rowCount(); ++r) out << dlg->table->item(r, c)->text();
        return out;
    }
    // Clicks "Add to a singer's queue" and answers the box that opens with `button`.
    test::ModalSeen add(const QString& button, std::function<void(QWidget*)> fill = {}) {
        // The answerer has to exist before the click: the box runs inside click(), which returns
        // once the box has been answered. That is why answered() can be checked straight
        // afterwards without a wait.
        test::ModalAnswer answer(button, std::move(fill));
        dlg->btn_queue->click();
        EXPECT_TRUE(answer.answered());
        return answer.seen();
    }

    test::MakerHost host;
    QWidget win;
    std::unique_ptr<SongMaker> maker;
    std::unique_ptr<JobsDialog> dlg;
};

}  // namespace

TEST(JobsWindowTexts, StartedTimesAndMarks) {
    struct Case {
        int h, m;
        const char* shown;
    };
    // The edges of the 12-hour clock: half past midnight is 12:30 AM and not 0:30, and noon is PM.
    // Hours below ten get no leading zero, as in 9:05 PM.
    const Case cases[] = {{21, 5, "9:05 PM"}, {0, 30, "12:30 AM"}, {10, 15, "10:15 AM"}, {12, 0, "12:00 PM"}};
    for (const Case& c : cases) {
        // QDateTime built from a date and a time is local time, so the expected texts hold in
        // whatever time zone the test runs. The 42 seconds must not appear in the result.
        const double at = double(QDateTime(QDate(2024, 5, 3), QTime(c.h, c.m, 42)).toSecsSinceEpoch());
        EXPECT_EQ(started_text(at), QLatin1String(c.shown));
    }
    EXPECT_EQ(status_cell(QStringLiteral("ready"), QStringLiteral("Saved")), QStringLiteral("✔ Saved"));
    EXPECT_EQ(status_cell(QStringLiteral("failed"), QStringLiteral("No")), QStringLiteral("⚠ No"));
    // "starting" has no mark of its own; it gets the same hourglass that "working" gets in the
    // list test below.
    EXPECT_EQ(status_cell(QStringLiteral("starting"), QStringLiteral("Sending")), QStringLiteral("⏳ Sending"));
    EXPECT_EQ(tidy_name(QStringLiteral("  Cid \t  Lee  ")), QStringLiteral("Cid Lee"));
}

TEST_F(JobsWindow, ListsNewestFirstAndFollowsTheJobs) {
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Song Maker (beta)"));
    EXPECT_EQ(dlg->table->rowCount(), 0);
    // With no jobs there is nothing to fall back on, so the button answers with a message instead
    // of the singer box.
    EXPECT_EQ(add(QStringLiteral("OK")).text, QStringLiteral("Pick a song in the list first."));

    // Appending to maker->jobs tells nobody. The rows appear because of the signal emitted next.
    maker->jobs << job_with(QStringLiteral("One"), QStringLiteral("Ann"), QStringLiteral("ready"), QStringLiteral("Saved"))
                << job_with(QStringLiteral("Two"), QString(), QStringLiteral("failed"), QStringLiteral("Nope"));
    Q_EMIT maker->progress(maker->jobs[1]->id);
    // Jobs are appended oldest first and shown in reverse: with two jobs, jobs[1] is row 0 and
    // jobs[0] is row 1.
    EXPECT_EQ(column(0), (QStringList{"Two", "One"}));
    EXPECT_EQ(column(1), (QStringList{"", "Ann"}));
    EXPECT_EQ(column(2), (QStringList{"⚠ Nope", "✔ Saved"}));
    maker->jobs << job_with(QStringLiteral("Three"), QStringLiteral("Bo"), QStringLiteral("working"));
    // finished must bring in a new row just as progress does, here for a job the table has not
    // listed before.
    Q_EMIT maker->finished(maker->jobs[2]->id);
    EXPECT_EQ(column(0), (QStringList{"Three", "Two", "One"}));
    EXPECT_EQ(column(2)[0], QStringLiteral("⏳ Syncing"));
    EXPECT_EQ(dlg->table->horizontalHeaderItem(3)->text(), QStringLiteral("Started"));
}

TEST_F(JobsWindow, WhichJobTheAddActionTakes) {
    maker->jobs << job_with(QStringLiteral("Busy"), QString(), QStringLiteral("working"));
    // No signal was emitted for the new job, so the table is refreshed by hand.
    dlg->refresh();
    // One job and nothing selected: that job (still being made).
    EXPECT_EQ(add(QStringLiteral("OK")).text, QStringLiteral("That song isn't finished yet. It'll be ready to add soon."));
    // With a second job the single-job shortcut no longer applies, and an empty selection is asked
    // about again.
    maker->jobs << job_with(QStringLiteral("Broke"), QString(), QStringLiteral("failed"));
    dlg->refresh();
    EXPECT_EQ(add(QStringLiteral("OK")).text, QStringLiteral("Pick a song in the list first."));
    // Several rows: the top-most (the newest, the failed one).
    dlg->table->setSelectionMode(QAbstractItemView::MultiSelection);
    // Row 1 is selected before row 0, so the expected result shows that position in the table
    // decides and not the order of selecting. Row 0 of two is jobs[1], the failed one.
    dlg->table->selectRow(1);
    dlg->table->selectRow(0);
    EXPECT_EQ(dlg->selected_job(), maker->jobs[1]);
    EXPECT_EQ(add(QStringLiteral("OK")).text,
              QStringLiteral("Making that song failed - make it again from Songs We Didn't Have."));
}

TEST_F(JobsWindow, AddingAskForWhomWithTheSuggestedSingerFirst) {
    host.show->add_singer(QStringLiteral("Ann"));
    host.show->add_singer(QStringLiteral("Bob"));
    // Zed is the job's singer but not in the rotation, so the box has to add the name in front of
    // Ann and Bob.
    maker->jobs << job_with(QStringLiteral("Hit"), QStringLiteral("Zed"), QStringLiteral("ready"));
    dlg->refresh();
    QStringList items;
    QString current;
    const test::ModalSeen seen = add(QStringLiteral("OK"), [&](QWidget* w) {
        auto* box = qobject_cast<QInputDialog*>(w);
        // A failed ASSERT leaves this lambda and not the test, so the checks after add() still
        // run, on empty values.
        ASSERT_NE(box, nullptr);
        items = box->comboBoxItems();
        current = box->textValue();
        EXPECT_TRUE(box->isComboBoxEditable());
        box->setTextValue(QStringLiteral("  Cid   Lee "));
    });
    EXPECT_EQ(seen.title, QStringLiteral("Add to a singer's queue"));
    EXPECT_EQ(items, (QStringList{"Zed", "Ann", "Bob"}));
    EXPECT_EQ(current, QStringLiteral("Zed"));
    // The typed name is tidied before it is stored: outer spaces go and the inner run becomes one
    // space.
    EXPECT_EQ(maker->jobs[0]->singer(), QStringLiteral("Cid Lee"));

    // A singer already in the rotation stays where they stand; cancel and blanks hand nothing on.
    maker->jobs[0]->set_singer(QStringLiteral("Bob"));
    add(QStringLiteral("Cancel"), [&](QWidget* w) {
        auto* box = qobject_cast<QInputDialog*>(w);
        items = box->comboBoxItems();
        current = box->textValue();
    });
    EXPECT_EQ(items, (QStringList{"Ann", "Bob"}));
    EXPECT_EQ(current, QStringLiteral("Bob"));
    // Three spaces tidy to an empty name, which counts as no answer, so Bob stays on the job.
    add(QStringLiteral("OK"), [](QWidget* w) { qobject_cast<QInputDialog*>(w)->setTextValue(QStringLiteral("   ")); });
    EXPECT_EQ(maker->jobs[0]->singer(), QStringLiteral("Bob"));

    // Tonight's names can't be had: the list starts empty.
    host.names_fail = true;
    // The job's own singer is cleared too; otherwise that name would still be suggested and the
    // list would not be empty.
    maker->jobs[0]->set_singer(QString());
    add(QStringLiteral("Cancel"), [&](QWidget* w) { items = qobject_cast<QInputDialog*>(w)->comboBoxItems(); });
    EXPECT_TRUE(items.isEmpty());
}
}  // namespace VELMORA_UNITY_ID

// The Requests Inbox over a real show database and a real matching worker: construction, the
// list and its status line, matches arriving, searching again after library changes, the
// worker's replacement, and the names a sign-up is offered under.

#include "velmora/ui/requests_inbox/requests_dialog.h"

#include "tests/support/host_window.h"
#include "tests/support/show_db.h"
#include "tests/support/songs.h"
#include "tests/support/wait.h"
#include "tests/ui/requests_inbox/inbox_fixture.h"
#include "velmora/config/defaults.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/db/showdb.h"
#include "velmora/db/song_records.h"
#include "velmora/db/sql.h"
#include "velmora/library/manager.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/admin/sheet_requests.h"
#include "velmora/ui/main_window/main_window.h"
#include "tests/support/probes.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::requests_inbox::DuetAnswer;
using ui::requests_inbox::RequestsDialog;

}  // namespace VELMORA_UNITY_ID
namespace velmora::ui::requests_inbox {
void PrintTo(const DuetAnswer& a, std::ostream* os) {
    *os << "{" << a.turn.toStdString() << " | " << a.partners.join(',').toStdString() << " | "
        << a.reason.toStdString() << " | " << a.everyone.join(',').toStdString() << "}";
}
}  // namespace velmora::ui::requests_inbox

namespace VELMORA_UNITY_ID {
TEST_F(Inbox, ConstructionControlsAndCompleter) {
    test::add_singer(con(), QStringLiteral("Avery Lane"));
    db::exec(con(), "INSERT INTO singers (name) VALUES ('Jerry S'), ('mary-jo'), ('Terry')");
    RequestsDialog& d = open();
    test::add_singer(con(), QStringLiteral("Perry Late"));  // saved after the window was built

    EXPECT_EQ(d.windowTitle(), QStringLiteral("Requests Inbox"));
    EXPECT_TRUE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(d.isModal());
    EXPECT_EQ(d.size(), QSize(1080, 520).boundedTo(d.screen()->availableGeometry().size() - QSize(60, 60)));
    ASSERT_EQ(d.table->columnCount(), 5);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(d.table->horizontalHeaderItem(c)->text(), RequestsDialog::COLS[c]);
    const int widths[] = {70, 130, 330, 330};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(d.table->columnWidth(c), widths[c]) << c;
    EXPECT_TRUE(d.table->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(d.table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(d.chk_link->isHidden());
    EXPECT_TRUE(d.btn_unlink->isHidden());
    EXPECT_TRUE(d.lbl_duet->isHidden());
    EXPECT_FALSE(d.btn_make->isHidden());
    EXPECT_EQ(d.btn_make->text(), QStringLiteral("🎵 Buy && make it (beta)"));
    EXPECT_TRUE(d.btn_add->isDefault());
    EXPECT_EQ(d.lbl_phone->objectName(), QStringLiteral("muted"));
    EXPECT_EQ(d.table->rowCount(), 0);
    EXPECT_EQ(d.current_id(), std::nullopt);
    EXPECT_EQ(d.lbl->text(), QStringLiteral("<b>0</b> waiting · checks your Google Form every 30 seconds · "
                                            "last check: not yet"));

    // Saved names, read once, offered for any part of them in any case.
    QCompleter* comp = d.ed_name->completer();
    ASSERT_NE(comp, nullptr);
    const auto offered = [comp](const QString& typed) {
        comp->setCompletionPrefix(typed);
        QStringList out;
        for (int i = 0; i < comp->completionModel()->rowCount(); ++i)
            out << comp->completionModel()->index(i, 0).data().toString();
        return out;
    };
    EXPECT_EQ(offered(QStringLiteral("ERR")), (QStringList{"Jerry S", "Terry"}));
    EXPECT_EQ(offered(QStringLiteral("J")), (QStringList{"Jerry S", "mary-jo"}));
    EXPECT_EQ(offered(QStringLiteral("late")), QStringList{});
    EXPECT_EQ(offered(QStringLiteral("zz")), QStringList{});
}

TEST_F(Inbox, ListsSheetAndPhoneRequestsAndTheirMatches) {
    const qint64 linked = singer(QStringLiteral("Avery Lane"));
    db::exec(con(), "INSERT INTO phone_links (phone, singer_id, linked_at, pushed) VALUES ('ph-1', ?, 0, 1)", linked);
    const qint64 gone = test::add_singer(con(), QStringLiteral("Gone Soon"));
    db::exec(con(), "DELETE FROM singers WHERE id=?", gone);
    const qint64 sheet = add_request(QStringLiteral("3/14/2025 21:05:09"), QStringLiteral("nora"),
                                     QStringLiteral("ironvale fade to black"), QStringLiteral("down 1 key"));
    const qint64 phone = add_request(QStringLiteral("2025-03-14 09:30:00"), QStringLiteral("Ave"),
                                     QStringLiteral("juno reed crown"), QString(), QStringLiteral("ph-1"));
    const qint64 lost = add_request(QStringLiteral("whenever"), QString(), QStringLiteral("zzqx unknown tune"),
                                    QString(), QStringLiteral("ph-2"), gone);
    add_request(QStringLiteral("t"), QStringLiteral("Bo"), QStringLiteral("crown"));
    db::exec(con(), "UPDATE form_requests SET status='added' WHERE id=?", lost + 1);

    RequestsDialog& d = open();
    ASSERT_EQ(d.table->rowCount(), 3);
    EXPECT_EQ(d.lbl->text().left(22), QStringLiteral("<b>3</b> waiting · che"));
    // All three are searching until the worker's answers come in on the event loop.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cell(r, 3), QStringLiteral("searching your library...")) << r;
        EXPECT_EQ(colour(r, 3), QStringLiteral("#9aa0a6"));
    }
    EXPECT_EQ(d.current_id(), sheet);  // nothing was selected: the oldest request

    // Time, singer, what they typed, note.
    EXPECT_EQ(cell(0, 0), QStringLiteral("9:05 PM"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("9:30 AM"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("whenever"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("nora"));        // nobody tonight is close: as typed
    EXPECT_EQ(cell(1, 1), QStringLiteral("Avery Lane"));  // the linked phone's saved singer
    EXPECT_EQ(cell(2, 1), QStringLiteral("?"));           // phone_sid of a deleted singer, no name
    EXPECT_EQ(cell(1, 2), QStringLiteral("Ave - juno reed crown"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("down 1 key"));
    EXPECT_EQ(colour(0, 4), QStringLiteral("#ffd54f"));
    EXPECT_EQ(colour(1, 4), QString());
    EXPECT_EQ(d.table->item(1, 0)->data(Qt::UserRole).toLongLong(), phone);

    ASSERT_TRUE(settled());
    EXPECT_EQ(cell(0, 3), QStringLiteral("Ironvale - Fade To Black"));
    EXPECT_EQ(colour(0, 3), QString());
    EXPECT_EQ(cell(1, 3), QStringLiteral("Juno Reed - Crown"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("— not found —"));
    EXPECT_EQ(colour(2, 3), QStringLiteral("#e08a3c"));

    // Each request went to the worker once, however often the list is rebuilt.
    listen();
    for (int i = 0; i < 5; ++i) d.refresh();
    // The worker answers in order: a search asked after the rebuilds answers after anything
    // they might have asked.
    ASSERT_TRUE(test::wait_for_zero_timers());
    constexpr int PROBE = 1 << 30;
    d._matcher->add(PROBE, QStringLiteral("Probe"), QStringLiteral("probe"));
    ASSERT_TRUE(test::wait_until([&] { return answers.contains(PROBE); }));
    answers.remove(PROBE);
    d._matches.erase(PROBE);  // the window took the answer first; it names no request
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(d._looking.isEmpty());

    // The selection follows the request, else falls back to the first row.
    d.select_id(lost);
    d.refresh();
    EXPECT_EQ(d.current_id(), lost);
    EXPECT_EQ(d.selected_row()->query, QStringLiteral("zzqx unknown tune"));
    requests::set_status(con(), lost, QStringLiteral("dismissed"));
    d.select_id(phone);
    db::exec(con(), "DELETE FROM form_requests WHERE id=?", phone);
    EXPECT_EQ(d.current_id(), phone);
    EXPECT_FALSE(d.selected_row().has_value());  // listed, but gone from the database
    d.refresh();
    EXPECT_EQ(d.table->rowCount(), 1);
    EXPECT_EQ(d.current_id(), sheet);
    d.select_id(12345);
    EXPECT_EQ(d.current_id(), sheet);
    requests::set_status(con(), sheet, QStringLiteral("added"));
    d.refresh();
    EXPECT_EQ(d.table->rowCount(), 0);
    EXPECT_EQ(d.current_id(), std::nullopt);
    EXPECT_TRUE(d.table->selectedItems().isEmpty());
}

TEST_F(Inbox, NotFoundIsSearchedAgainOnceAfterABurstOfLibraryChanges) {
    const qint64 kites = add_request(QStringLiteral("t1"), QStringLiteral("Sam"), QStringLiteral("paper kites"));
    const qint64 crown = add_request(QStringLiteral("t2"), QStringLiteral("Al"), QStringLiteral("crown"));
    RequestsDialog& d = open();
    d.show();  // a hidden window searches again only when it is shown (below)
    ASSERT_TRUE(settled());
    ASSERT_EQ(cell(row_of(kites), 3), QStringLiteral("— not found —"));
    ASSERT_EQ(cell(row_of(crown), 3), QStringLiteral("Juno Reed - Crown"));
    listen();
    int found_messages = 0;
    QObject::connect(win().statusBar(), &QStatusBar::messageChanged, &sink, [&](const QString& m) {
        if (m == QStringLiteral("🎵 Found a request that wasn't in your library before")) ++found_messages;
    });

    // Each time the re-check timer fires: how long after the last library change, and what the
    // window did in that moment (the worker's answer comes later, through a queued signal).
    QElapsedTimer since_last;
    struct Fire {
        qint64 after_ms;
        bool looking;
        QString shown;
    };
    QList<Fire> fires;
    QObject::connect(d._recheck, &QTimer::timeout, &sink, [&] {
        fires.append({since_last.elapsed(), d._looking.contains(kites), cell(row_of(kites), 3)});
    });

    // The song arrives in the library; the library says so four times in a row.
    test::insert_songs(con(), {{"Nora Wells", "Paper Kites", "", "", "/k/kites.cdg", 1.0}});
    db::exec(con(), "DELETE FROM songs WHERE path='/k/crown.cdg'");
    for (int i = 0; i < 4; ++i) {
        Q_EMIT host->library().changed();
        since_last.start();
        EXPECT_TRUE(d._recheck->isActive());
        idle(200);
    }
    ASSERT_TRUE(test::wait_until([&] { return !fires.isEmpty(); }));
    // The timer waits for the last change before it (a machine stalled longer than the wait
    // may fire it inside the burst; then the later fires find nothing left to search).
    for (const Fire& f : fires) EXPECT_GE(f.after_ms, 1400);
    EXPECT_TRUE(fires.first().looking);
    EXPECT_EQ(fires.first().shown, QStringLiteral("searching your library..."));
    ASSERT_TRUE(test::wait_until([&] { return !d._recheck->isActive(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(cell(row_of(kites), 3), QStringLiteral("Nora Wells - Paper Kites"));
    EXPECT_EQ(found_messages, 1);
    EXPECT_TRUE(d._retry.isEmpty());
    // A request that was found keeps its match, though its song has left the library.
    EXPECT_EQ(cell(row_of(crown), 3), QStringLiteral("Juno Reed - Crown"));
    EXPECT_EQ(answers, (QHash<int, int>{{int(kites), 1}}));

    // With nothing in the not-found state, a library change searches nothing again: when the
    // timer fires, no search starts (one would be marked as looking in that moment).
    fires.clear();
    Q_EMIT host->library().changed();
    since_last.start();
    ASSERT_TRUE(test::wait_until([&] { return !fires.isEmpty(); }));
    EXPECT_FALSE(fires.first().looking);
    EXPECT_TRUE(d._looking.isEmpty());
    ASSERT_TRUE(settled());
    EXPECT_EQ(answers, (QHash<int, int>{{int(kites), 1}}));
    EXPECT_EQ(found_messages, 1);
}

// An answer redraws its own row's match, and the panel when that row is selected; nothing is
// rebuilt. A hidden window is not rebuilt after library changes: its next showing is.
// Whenever the window refreshes a large inbox by itself (its opening, a new read of the sheet, a
// host's change), the list is redrawn a step of rows per turn: the call returns with the list
// as it was, and the list ends as a whole refresh would draw it, the selection kept.
TEST_F(Inbox, ALargeInboxIsRedrawnInStepsAndEndsAsAWholeRefreshWould) {
    const int n = int(RequestsDialog::STEP_ROWS) * 2 + 10;
    QList<qint64> waiting;
    {
        db::Transaction tx(con());
        for (int i = 0; i < n; ++i)
            waiting << add_request(QStringLiteral("t%1").arg(i), QStringLiteral("Singer %1").arg(i),
                                   QStringLiteral("song %1").arg(i));
        tx.commit();
    }
    test::probe(win()).sheet_requests().open_requests();
    RequestsDialog* d = win().findChild<RequestsDialog*>();
    ASSERT_NE(d, nullptr);
    const auto listed = [d] {
        QList<qint64> ids;
        for (int r = 0; r < d->table->rowCount(); ++r) {
            const QTableWidgetItem* it = d->table->item(r, 0);
            ids << (it ? it->data(Qt::UserRole).toLongLong() : -1);
        }
        return ids;
    };
    const auto drawn = [&] { return test::wait_until([&] { return listed() == waiting; }); };
    EXPECT_EQ(d->lbl->text(), QStringLiteral("Reading %1 requests...").arg(n));
    ASSERT_TRUE(drawn());
    EXPECT_EQ(d->current_id(), waiting.front());
    EXPECT_EQ(d->table->item(n - 1, 1)->text(), QStringLiteral("Singer %1").arg(n - 1));
    const QString status = d->lbl->text();
    EXPECT_FALSE(status.startsWith(QStringLiteral("Reading")));

    // A read of the sheet: the list on show stays whole until the new one is drawn over it.
    d->select_id(waiting[400]);
    requests::set_status(con(), waiting.front(), QStringLiteral("dismissed"));
    test::probe(win()).sheet_requests().requests_updated();
    EXPECT_EQ(listed().front(), waiting.front());
    EXPECT_EQ(d->lbl->text(), status);
    waiting.removeFirst();
    ASSERT_TRUE(drawn());
    EXPECT_EQ(d->current_id(), waiting[399]);

    // A host's change: the selected request goes, the selection falls to the first row.
    d->select_id(waiting[5]);
    d->close_selected(QStringLiteral("dismissed"));
    waiting.removeAt(5);
    ASSERT_TRUE(drawn());
    EXPECT_EQ(d->current_id(), waiting.front());

    // A whole refresh overtakes one in steps: what the steps read is never drawn over it.
    d->refresh_in_steps();
    requests::set_status(con(), waiting[7], QStringLiteral("dismissed"));
    waiting.removeAt(7);
    d->refresh();
    EXPECT_EQ(listed(), waiting);
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(listed(), waiting);
}

TEST_F(Inbox, AnAnswerRedrawsOnlyItsRowAndAHiddenListWaitsForItsShowing) {
    const qint64 first = add_request(QStringLiteral("t1"), QStringLiteral("Sam"), QStringLiteral("crown"));
    const qint64 second = add_request(QStringLiteral("t2"), QStringLiteral("Al"), QStringLiteral("zzqx unknown"));
    RequestsDialog& d = open();
    ASSERT_TRUE(settled());
    d.select_id(second);
    int rebuilt = 0;
    QObject::connect(d.table->model(), &QAbstractItemModel::dataChanged, &sink,
                     [&](const QModelIndex& tl, const QModelIndex&) { rebuilt += tl.column() == 0 ? 1 : 0; });
    const QString before = cell(row_of(first), 1);
    requests::Match m;
    m.song.artist = QStringLiteral("Late");
    m.song.title = QStringLiteral("Answer");
    for (int i = 0; i < 5; ++i) d.got_match(first, {m});
    EXPECT_EQ(cell(row_of(first), 3), QStringLiteral("Late - Answer"));
    EXPECT_EQ(cell(row_of(first), 1), before);
    d.got_match(second, {m});
    EXPECT_EQ(cell(row_of(second), 3), QStringLiteral("Late - Answer"));
    // The selected request's panel offers the new match.
    EXPECT_TRUE(d.cb_song->itemText(0).contains(QStringLiteral("Answer"))) << d.cb_song->itemText(0).toStdString();
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(rebuilt, 0);

    // Hidden: a library change that would search the unmatched request again rebuilds nothing.
    d.got_match(second, {});
    test::insert_songs(con(), {{"Nora Wells", "Zzqx Unknown", "", "", "/k/zzqx.cdg", 1.0}});
    d.library_changed();
    EXPECT_EQ(rebuilt, 0);
    EXPECT_FALSE(d._looking.contains(second));
    d.show();
    EXPECT_TRUE(d._looking.contains(second));
    EXPECT_GT(rebuilt, 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(cell(row_of(second), 3), QStringLiteral("Nora Wells - Zzqx Unknown"));
}

TEST_F(Inbox, ADeadWorkerIsReplacedOnTheNextShowALiveOneKept) {
    RequestsDialog& d = open();
    d.show();
    requests::MatchWorker* first = d._matcher.get();
    ASSERT_TRUE(test::wait_for_zero_timers());
    d.hide();
    d.show();
    EXPECT_EQ(d._matcher.get(), first);  // alive: kept

    first->stop();
    ASSERT_TRUE(first->dead());
    const qint64 rid = add_request(QStringLiteral("t1"), QStringLiteral("Sam"), QStringLiteral("wagon wheel"));
    d.refresh();  // handed to the dead worker: no answer comes
    ASSERT_TRUE(test::wait_for_zero_timers());  // (its thread, stopped before, posts nothing more)
    EXPECT_TRUE(d._looking.contains(rid));
    EXPECT_EQ(cell(0, 3), QStringLiteral("searching your library..."));

    d.hide();
    d.show();
    ASSERT_NE(d._matcher.get(), first);
    EXPECT_FALSE(d._matcher->dead());
    ASSERT_TRUE(settled());
    EXPECT_EQ(cell(0, 3), QStringLiteral("Nora Wells - Wagon Wheel"));
}

TEST_F(Inbox, SignupNamesAndDuets) {
    const qint64 jerry_s = singer(QStringLiteral("Jerry S"));
    const qint64 jerry = singer(QStringLiteral("Jerry"));
    const qint64 sam = singer(QStringLiteral("Sam"));
    const qint64 al = singer(QStringLiteral("Al"));
    const qint64 bo = singer(QStringLiteral("Bo"));
    singer(QStringLiteral("Samantha"));
    test::add_singer(con(), QStringLiteral("Susan"));  // saved, not tonight
    host->db().remember_alias(QStringLiteral("Jerry"), jerry_s);
    host->db().remember_alias(QStringLiteral("Gone"), 99999);  // an alias of no singer
    queue(sam, 2);
    queue(al, 1);
    queue(bo, 2);
    (void)jerry;
    RequestsDialog& d = open();
    const QStringList tonight = win().singer_names_tonight();

    const struct {
        QString typed;
        QString out;
    } names[] = {
        {QStringLiteral("Jerry"), QStringLiteral("Jerry S")},  // the alias wins over an exact name tonight
        {QStringLiteral("JERRY"), QStringLiteral("Jerry S")},
        {QStringLiteral("sam"), QStringLiteral("Sam")},
        {QStringLiteral("Samanthaa"), QStringLiteral("Samantha")},
        {QStringLiteral("Gone"), QStringLiteral("Gone")},
        {QStringLiteral("  Zed Q "), QStringLiteral("  Zed Q ")},
        {QString(), QString()},
    };
    for (const auto& c : names) EXPECT_EQ(d.signup_name(c.typed, tonight), c.out) << c.typed.toStdString();

    const auto duet = [](QString turn, QStringList partners, QString reason, QStringList everyone) {
        return std::optional<DuetAnswer>(DuetAnswer{turn, partners, reason, everyone});
    };
    const struct {
        QString typed;
        std::optional<DuetAnswer> out;
    } duets[] = {
        {QStringLiteral("Sam & Susan"),
         duet("Susan", {"Sam"}, "Sam is already in the rotation", {"Sam", "Susan"})},
        {QStringLiteral("sam and al"), duet("Al", {"Sam"}, "fewest songs waiting", {"Sam", "Al"})},
        {QStringLiteral("Xavier + Yolanda"),
         duet("Xavier", {"Yolanda"}, "first name on the sign-up", {"Xavier", "Yolanda"})},
        {QStringLiteral("Sam, Xavier, Al"),
         duet("Xavier", {"Sam", "Al"}, "Sam and Al are already in the rotation", {"Sam", "Xavier", "Al"})},
        {QStringLiteral("Sam / Bo / Al / Jerry"),
         duet("Jerry S", {"Sam", "Bo", "Al"}, "fewest songs waiting", {"Sam", "Bo", "Al", "Jerry S"})},
        {QStringLiteral("Sam & sam"), std::nullopt},
        {QStringLiteral("Jerry & Jerry S"), std::nullopt},  // one person through the alias
        {QStringLiteral("Sam"), std::nullopt},
        {QStringLiteral("A & B & C & D & E"), std::nullopt},
    };
    for (const auto& c : duets) EXPECT_EQ(d.duet_pick(c.typed), c.out) << c.typed.toStdString();

    // Without the alias table the names resolve against tonight's rotation alone.
    db::exec(con(), "DROP TABLE singer_aliases");
    EXPECT_EQ(d.signup_name(QStringLiteral("JERRY"), tonight), QStringLiteral("Jerry"));
    EXPECT_EQ(d.duet_pick(QStringLiteral("Jerry & Jerry S")),
              duet("Jerry", {"Jerry S"}, "fewest songs waiting", {"Jerry", "Jerry S"}));

    // In the list a duet shows on its turn with the partners, even from a linked phone.
    db::exec(con(), "INSERT INTO phone_links (phone, singer_id, linked_at, pushed) VALUES ('ph', ?, 0, 1)", bo);
    add_request(QStringLiteral("t"), QStringLiteral("Sam & Susan"), QStringLiteral("crown"), QString(),
                QStringLiteral("ph"));
    add_request(QStringLiteral("t"), QStringLiteral("<u>Kim & Lee"), QStringLiteral("crown"));
    d.refresh();
    EXPECT_EQ(cell(0, 1), QStringLiteral("Susan (+ Sam)"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("<u>Kim (+ Lee)"));  // shown as typed, never as markup
}

TEST_F(Inbox, ColumnsFollowTheTextSizeAndFitTheTable) {
    // At 18 points the fixed 70 and 130 pixels cut the time and the singer's name to dots.
    add_request(QStringLiteral("3/14/2025 21:05:09"), QStringLiteral("Maximiliana Featherstone"),
                QStringLiteral("ironvale fade to black"), QStringLiteral("down 1 key"));
    qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), 18));
    {
        RequestsDialog& d = open();
        d.show();
        ASSERT_TRUE(test::wait_until([&] { return d.table->columnWidth(0) != RequestsDialog::COL_WIDTHS[0]; }));
        QHeaderView* head = d.table->horizontalHeader();
        int used = 0;
        for (int c = 0; c < 4; ++c) {
            EXPECT_GE(d.table->columnWidth(c), head->sectionSizeHint(c)) << c;
            used += d.table->columnWidth(c);
        }
        const QAbstractItemView* view = d.table;
        for (int c = 0; c < 2; ++c) EXPECT_GE(d.table->columnWidth(c), view->sizeHintForColumn(c)) << c;
        EXPECT_LE(used + head->sectionSizeHint(4), d.table->viewport()->width());
        ASSERT_TRUE(test::wait_for_zero_timers());  // the scroll bar follows the widths
        EXPECT_FALSE(d.table->horizontalScrollBar()->isVisible());  // Note still in sight
    }
    qApp->setStyleSheet(QString());

    // The song columns give way first, then Singer, then Time, none below its least.
    const struct {
        QList<int> wanted, least;
        int room;
        QList<int> out;
    } cases[] = {
        {{70, 130, 330, 330}, {40, 60, 90, 90}, 900, {70, 130, 330, 330}},
        {{70, 130, 330, 330}, {40, 60, 90, 90}, 760, {70, 130, 280, 280}},
        {{70, 130, 330, 330}, {40, 60, 90, 90}, 340, {70, 90, 90, 90}},
        {{70, 130, 330, 330}, {40, 60, 90, 90}, 100, {40, 60, 90, 90}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::requests_inbox::fit_column_widths(c.wanted, c.least, c.room), c.out) << c.room;
}
}  // namespace VELMORA_UNITY_ID

/*
 * Checks the show manager against its database: what it takes over at a start, when it records
 * activity, how it orders turns, and that a failed write undoes the whole change. start() builds a
 * manager from what is stored, so a test stores its values first and starts again to see what was
 * kept. mgr is the manager started last, and changes counts its announcements. state() reads a
 * stored value back, with nullopt for NULL and a marker text for an absent row.
 */
#include "tests/show/show_fixture.h"

#include "velmora/config/paths.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"

#include <QRegularExpression>
#include <sqlite3.h>
#include <algorithm>
#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ManagerTest = test::ShowTest;

TEST_F(ManagerTest, TurnArrowFromSavedStateOnlyWhenPlainDigits) {
    struct Case {
        // A step rather than a text, so that one case can delete the row while others store a text
        // or NULL.
        std::function<void()> store;
        std::optional<qint64> arrow;
    };
    // Digits only is stricter than Qt's own number parsing, which would take -3 and skip the blank
    // before 12. The long run of nines is all digits but doesn't fit a qint64, so it gives no
    // arrow either.
    const Case cases[] = {
        {[&] { sdb->set_state("current_singer", "12"); }, 12},
        {[&] { sdb->set_state("current_singer", ""); }, std::nullopt},
        {[&] { sdb->set_state("current_singer", std::nullopt); }, std::nullopt},
        {[&] { db::exec(con(), "DELETE FROM state WHERE k='current_singer'"); }, std::nullopt},
        {[&] { sdb->set_state("current_singer", "abc"); }, std::nullopt},
        {[&] { sdb->set_state("current_singer", "-3"); }, std::nullopt},
        {[&] { sdb->set_state("current_singer", " 12"); }, std::nullopt},
        {[&] { sdb->set_state("current_singer", "99999999999999999999999"); }, std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        cases[i].store();
        EXPECT_EQ(start().current_singer(), cases[i].arrow) << "case " << i;
    }
    // Saving none stores NULL, and the next start has no arrow.
    start().set_current(5);
    EXPECT_EQ(state("current_singer"), QStringLiteral("5"));
    mgr->set_current(std::nullopt);
    EXPECT_EQ(state("current_singer"), std::nullopt);
    EXPECT_EQ(start().current_singer(), std::nullopt);
}

// A start moves the saved song into the interrupted values and sets the stored item and position
// to NULL. playing_item() stays empty, because the song is only offered again and isn't playing.
TEST_F(ManagerTest, InterruptedSongIsHandedOverOnce) {
    sdb->set_state("playing_item", "57");
    sdb->set_state("playing_pos", "83.4");
    sdb->set_state("playing_saved_at", "1734260000.5");
    auto& m = start();
    EXPECT_EQ(m.interrupted_item(), 57);
    EXPECT_EQ(m.interrupted_pos(), 83.4);
    EXPECT_EQ(m.interrupted_at(), QStringLiteral("1734260000.5"));
    EXPECT_EQ(m.playing_item(), std::nullopt);
    EXPECT_EQ(state("playing_item"), std::nullopt);
    EXPECT_EQ(state("playing_pos"), std::nullopt);
    // The time of saving stays stored. Without an item beside it, it resumes nothing at the next
    // start.
    EXPECT_EQ(state("playing_saved_at"), QStringLiteral("1734260000.5"));
    EXPECT_EQ(start().interrupted_item(), std::nullopt);  // a second start finds nothing to resume

    // Text that isn't a finite number counts as 0, and so does 1e999, which is too large for a
    // double. Blanks around a number, a sign and an exponent are accepted: -1.5e1 is -15, and it
    // isn't raised to 0.
    const std::pair<std::optional<QString>, double> positions[] = {
        {QStringLiteral("abc"), 0.0}, {std::nullopt, 0.0}, {QStringLiteral("0"), 0.0},
        {QStringLiteral(" -1.5e1 "), -15.0}, {QStringLiteral(""), 0.0}, {QStringLiteral("nan"), 0.0},
        {QStringLiteral("-inf"), 0.0},  {QStringLiteral("1e999"), 0.0}};
    for (const auto& [stored, secs] : positions) {
        // The item was cleared by the starts above, so these cases also show that the position is
        // read without one.
        sdb->set_state("playing_pos", stored);
        EXPECT_EQ(start().interrupted_pos(), secs) << stored.value_or("NULL").toStdString();
    }
    sdb->set_state("playing_item", "5x");
    EXPECT_EQ(start().interrupted_item(), std::nullopt);
}

TEST_F(ManagerTest, AwaySetNightStartAndRetiredKeys) {
    // Only 3 and 5 survive: the empty entry and x are dropped, the 7 is refused for its leading
    // blank, and the second 3 merges in the set.
    sdb->set_state("away", "3,,5,x, 7,3");
    sdb->set_state("pinned_next", "4");
    auto& m = start();
    EXPECT_EQ(m.away(), (QSet<qint64>{3, 5}));
    EXPECT_EQ(m.new_singer_position(), QStringLiteral("bottom"));
    // The retired key's row stays, with NULL as its value; an absent row would give the marker
    // text instead.
    EXPECT_EQ(state("pinned_next"), std::nullopt);
    EXPECT_EQ(state("skip_once"), QStringLiteral(""));

    // A missing night start becomes now and is stored at once; a stored one is kept.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(m.night_started()).hasMatch());
    EXPECT_EQ(state("night_started"), m.night_started());
    sdb->set_state("night_started", "2025-03-01 19:00:00");
    EXPECT_EQ(start().night_started(), QStringLiteral("2025-03-01 19:00:00"));
    EXPECT_EQ(state("night_started"), QStringLiteral("2025-03-01 19:00:00"));
    EXPECT_EQ(state("last_activity"), QStringLiteral("<none>"));  // construction records no activity

    // last_activity falls back to the night's start for a missing, NULL or empty value.
    EXPECT_EQ(mgr->last_activity(), QStringLiteral("2025-03-01 19:00:00"));
    sdb->set_state("last_activity", "");
    EXPECT_EQ(mgr->last_activity(), QStringLiteral("2025-03-01 19:00:00"));
    sdb->set_state("last_activity", "2025-03-01 23:10:00");
    EXPECT_EQ(mgr->last_activity(), QStringLiteral("2025-03-01 23:10:00"));
}

TEST_F(ManagerTest, ActivityIsRecordedFirstAndAtMostEvery30Seconds) {
    log::setup_logging(config::LOG_DIR());
    auto& m = start();
    // The manager's own receiver runs before everyone else's.
    std::optional<QString> seen;
    // Qt calls direct receivers in the order they were connected. This one joins after the manager
    // is built, so it finds the new value only if the manager has already stored it.
    QObject::connect(&m, &velmora::show::ShowManager::changed, &m, [&] { seen = state("last_activity"); });
    m.set_away(1, true);
    ASSERT_TRUE(seen);
    EXPECT_NE(*seen, QStringLiteral("<none>"));

    int writes = 0;
    // SQLite reports each statement as it starts. The callback must be a plain C function, so the
    // lambda captures nothing and gets the counter through the context pointer.
    sqlite3_trace_v2(
        con().getHandle(), SQLITE_TRACE_STMT,
        [](unsigned, void* n, void* stmt, void*) {
            // The expanded text has the bound values filled in, so the key is found even if it was
            // bound as a parameter. SQLite allocates this text, and sqlite3_free has to release
            // it.
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
            const QString text = QString::fromUtf8(sql);
            sqlite3_free(sql);
            if (text.startsWith("INSERT") && text.contains("'last_activity'")) ++*static_cast<int*>(n);
            return 0;
        },
        &writes);
    m.clock += 10;
    m.set_away(1, false);
    EXPECT_EQ(writes, 0);
    m.clock += 21;  // 31 s after the first write
    // Singer 1 is already back from the break, yet the repeated call still counts as activity.
    m.set_away(1, false);
    EXPECT_EQ(writes, 1);
    // The tracer holds the address of the local counter, so it has to come off before this
    // function returns.
    sqlite3_trace_v2(con().getHandle(), 0, nullptr, nullptr);

    // A failing write is logged and swallowed, and not retried within 30 s.
    db::exec(con(), "CREATE TRIGGER no_touch BEFORE INSERT ON state WHEN NEW.k='last_activity' "
                    "BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // After 40 s a write is due, and the trigger refuses it. The failed try starts the wait anew,
    // so 5 s later nothing is written although the trigger is gone.
    m.clock += 40;
    EXPECT_NO_THROW(m.set_away(2, true));
    EXPECT_TRUE(test::read_log().contains("couldn't save last activity"));
    db::exec(con(), "DROP TRIGGER no_touch");
    const auto before = state("last_activity");
    m.clock += 5;
    m.set_away(2, false);
    EXPECT_EQ(state("last_activity"), before);
}

TEST_F(ManagerTest, TurnOrderStartsAfterTheArrow) {
    EXPECT_TRUE(start().cycle().isEmpty());
    // The rotation is stored past the running manager, and cycle() still follows it without a new
    // start.
    sdb->set_rotation({4, 9, 2, 7});
    // The list is turned so that the arrow's singer comes last: with the arrow on 9, the order 4,
    // 9, 2, 7 becomes 2, 7, 4, 9. No arrow, or one on a singer outside the rotation such as 5,
    // leaves the stored order.
    const std::pair<std::optional<qint64>, QList<qint64>> cases[] = {
        {9, {2, 7, 4, 9}}, {7, {4, 9, 2, 7}}, {4, {9, 2, 7, 4}}, {std::nullopt, {4, 9, 2, 7}}, {5, {4, 9, 2, 7}},
    };
    for (const auto& [arrow, order] : cases) {
        mgr->set_current(arrow);
        EXPECT_EQ(mgr->cycle(), order) << arrow.value_or(-1);
        EXPECT_EQ(mgr->rotation(), (QList<qint64>{4, 9, 2, 7}));  // turns never reorder the list
    }
    // Moving the arrow with set_current() announces nothing by itself.
    EXPECT_EQ(changes, 0);
}

TEST_F(ManagerTest, AFailedChangeLeavesTheShowAsItWas) {
    const auto ids = rotation_of({"A", "B", "C"});
    const qint64 d = singer("D");
    const qint64 qa = queue(ids[0], "/k/a.cdg");
    const qint64 qb = queue(ids[1], "/k/b.cdg");
    auto& m = start();
    m.set_current(ids[0]);
    m.set_away(ids[2], true);

    // The stored side of the show as text. quote() keeps NULL apart from an empty text; joined
    // bare, a NULL would turn its whole line into NULL.
    auto stored = [&] {
        QStringList all;
        for (const char* sql : {"SELECT group_concat(singer_id) FROM (SELECT singer_id FROM rotation ORDER BY pos)",
                                "SELECT id || '|' || singer_id || '|' || key || '|' || tempo || '|' || pos FROM queue ORDER BY id",
                                "SELECT id || '|' || name FROM singers ORDER BY id",
                                "SELECT k || '=' || quote(v) FROM state WHERE k <> 'last_activity' ORDER BY k",
                                "SELECT COUNT(*) FROM prefs", "SELECT COUNT(*) FROM history"})
            all << column(sql);
        return all;
    };
    auto held = [&] {
        // A QSet has no fixed order, and only the lowest id is compared below. That is enough
        // here: B wrongly added would come before C, and C wrongly removed would give -1.
        QList<qint64> away(m.away().begin(), m.away().end());
        std::sort(away.begin(), away.end());
        return QStringList{QString::number(m.current_singer().value_or(-1)), QString::number(m.playing_item().value_or(-1)),
                           QString::number(m.on_stage().value_or(-1)), QString::number(away.value(0, -1))};
    };

    struct Case {
        const char* what;
        const char* fail;  // the trigger that makes the change's last write fail
        std::function<void()> change;
    };
    // Because the last write fails, the earlier ones have already gone in and must be taken back.
    // Eve, for example, is already among the singers when the rotation refuses her.
    const Case cases[] = {
        {"queueing for a newcomer", "BEFORE INSERT ON queue",
         [&] { m.add_song(d, db::SongRecord{"/k/d.cdg", {}, {}, {}, {}}); }},
        {"adding a new singer", "BEFORE INSERT ON rotation", [&] { m.add_singer(QStringLiteral("Eve")); }},
        {"starting a song", "BEFORE INSERT ON state WHEN NEW.k='playing_pos'", [&] { m.start_item(qb); }},
        {"making a singer on break next", "BEFORE INSERT ON state WHEN NEW.k='current_singer'", [&] { m.make_next(ids[2]); }},
        {"taking the arrow's singer out", "BEFORE INSERT ON rotation", [&] { m.remove_from_rotation(ids[0]); }},
        {"changing a song's key", "BEFORE INSERT ON prefs", [&] { m.set_item_settings(qa, 3, std::nullopt); }},
        {"sending a singer on break", "BEFORE INSERT ON state WHEN NEW.k='away'", [&] { m.set_away(ids[1], true); }},
    };
    for (const Case& c : cases) {
        const QStringList stored_before = stored(), held_before = held();
        changes = 0;
        db::exec(con(), (std::string("CREATE TRIGGER fail ") + c.fail + " BEGIN SELECT RAISE(ABORT, 'disk full'); END").c_str());
        // RAISE(ABORT) undoes only the statement that hit it and leaves the transaction open, so
        // the rest goes back only if the manager rolls back.
        EXPECT_THROW(c.change(), DatabaseError) << c.what;
        db::exec(con(), "DROP TRIGGER fail");
        EXPECT_EQ(stored(), stored_before) << c.what;
        // The values in memory must not run ahead of the database, or the manager would show a
        // change that the next start doesn't find.
        EXPECT_EQ(held(), held_before) << c.what;
        EXPECT_EQ(changes, 0) << c.what;
        EXPECT_TRUE(sqlite3_get_autocommit(con().getHandle())) << c.what;  // no transaction left open
    }
}
}  // namespace VELMORA_UNITY_ID

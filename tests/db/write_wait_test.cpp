// Show changes while another connection holds the show database's write lock: each waits for
// the lock and succeeds once it is released; held past the busy wait, each fails as a busy
// database and leaves nothing half-written. The busy wait is shortened for these tests.

#include "tests/phone_requests/live_fixture.h"
#include "tests/support/write_lock.h"
#include "velmora/history_import/writer.h"
#include "velmora/singer_clean/caps.h"
#include "velmora/singer_clean/changes.h"

#include <SQLiteCpp/Statement.h>

#include <functional>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {

// The wait has to outlast the short hold with room to spare, 1500 ms against 300. It is also the
// "1.5 seconds" that the busy message checked below must name, so change the two together.
constexpr int BUSY_WAIT_MS = 1500;
constexpr int SHORT_HOLD_MS = 300;

// Each case is a pair of steps from changes(), run by for_each_change() on an emptied show. The
// two tests differ in how long the lock is held and compare everything() from before and after.
class WriteWait : public test::LiveTest {
protected:
    // The short wait is set first so that it is already in force while the base fixture sets
    // itself up.
    void SetUp() override {
        db::set_busy_timeout_ms(BUSY_WAIT_MS);
        LiveTest::SetUp();
    }
    // The setting is made through a free function and outlives the fixture, so 10000 ms is put
    // back for whatever runs next in the same process.
    void TearDown() override {
        LiveTest::TearDown();
        db::set_busy_timeout_ms(10000);
    }

    // Every row of the show's tables but the lock holder's own, as text.
    QStringList everything() {
        // The table's name leads each row, so equal cells in two tables still give different text.
        QStringList rows;
        for (const char* table : {"singers", "history", "queue", "rotation", "prefs", "state", "singer_aliases",
                                  "phone_links", "phone_history_sent", "phone_unlinks"}) {
            SQLite::Statement q(con(), std::string("SELECT * FROM ") + table);
            while (q.executeStep()) {
                QStringList cells{QString::fromLatin1(table)};
                for (int i = 0; i < q.getColumnCount(); ++i) cells << db::text(q.getColumn(i));
                rows << cells.join(u'|');
            }
        }
        return rows;
    }

    // The change must alter at least one row that everything() reads, or the waiting test reports
    // that nothing was written.
    struct Change {
        const char* name;
        std::function<void()> arrange;  // before the lock is taken
        std::function<void()> change;
    };

    std::vector<Change> changes() {
        // The lambdas are copied into std::function and run after changes() has returned. The
        // shared pointer keeps one list alive for all the copies, so the ids that arrange stores
        // are the ones change reads.
        auto ids = std::make_shared<QList<qint64>>();
        auto singers = [this, ids](int n) {
            // The list is shared by the cases too, and ids left from the one before would name
            // deleted singers.
            ids->clear();
            for (int i = 0; i < n; ++i) ids->append(*win->show.add_singer(QStringLiteral("Singer %1").arg(i)));
        };
        return {
            {"history import", [] {},
             [this] {
                 // 300 records over 40 singers make one import of many rows. Record 65, for
                 // example, is "Imported 25" at 21:05:00 with /songs/s65.cdg.
                 QList<history_import::ImportRecord> records;
                 for (int i = 0; i < 300; ++i) {
                     history_import::ImportRecord r;
                     r.singer = QStringLiteral("Imported %1").arg(i % 40);
                     r.date = QStringLiteral("2024-05-01 21:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
                     r.path = QStringLiteral("/songs/s%1.cdg").arg(i);
                     r.artist = QStringLiteral("Artist");
                     r.title = QStringLiteral("Song %1").arg(i);
                     records << r;
                 }
                 history_import::import_records(records, {}, path);
             }},
            {"merge", [=, this] { singers(2); win->show.new_night(); },
             [=, this] { singer_clean::merge(con(), ids->at(0), {ids->at(1)}); }},
            {"remove", [=, this] { singers(2); win->show.new_night(); },
             [=, this] { singer_clean::remove(con(), {ids->at(1)}); }},
            {"rename", [=, this] { singers(1); win->show.new_night(); },
             [=, this] { singer_clean::rename_all(con(), {{ids->at(0), QStringLiteral("Renamed")}}); }},
            {"New Night", [=, this] {
                 singers(2);
                 win->show.add_song(ids->at(0), db::SongRecord{QStringLiteral("/songs/a.cdg"), {}, {}, {}, {}});
             },
             [this] { win->show.new_night(); }},
            {"queue change", [=, this] { singers(1); },
             [=, this] { win->show.add_song(ids->at(0), db::SongRecord{QStringLiteral("/songs/b.cdg"), {}, {}, {}, {}}); }},
            {"rotation change", [=, this] { singers(3); }, [=, this] { win->show.set_order({ids->at(2), ids->at(0)}); }},
            {"sync marks",
             [=, this] {
                 // The phone's name and the singer must be the pair that marks() builds.
                 singers(1);
                 requests::link_phone(con(), QStringLiteral("p-1"), ids->at(0));
             },
             [=, this] {
                 const PhoneUpdatesMarks m = marks(ids->at(0));
                 lr->mark_phone_updates(m.phones, m.sigs, m.unlinks);
             }},
        };
    }

    struct PhoneUpdatesMarks {
        Json phones, sigs, unlinks;
    };
    // For singer 7 this gives phones [["p-1",7]], sigs [[7,"0|None|Singer 0"]] and no unlinks.
    PhoneUpdatesMarks marks(qint64 sid) {
        return {Json::array({Json::array({"p-1", sid})}), Json::array({Json::array({sid, "0|None|Singer 0"})}),
                Json::array()};
    }

    // Runs `check` on each change over an empty show arranged for it, with the rows from before.
    void for_each_change(const std::function<void(const Change&, const QStringList&)>& check) {
        for (const Change& c : changes()) {
            SCOPED_TRACE(c.name);
            clear();
            c.arrange();
            // The snapshot is an argument, so it is read before check runs and takes the lock, and
            // it holds what arrange wrote.
            check(c, everything());
        }
    }

    // Back to an empty show between cases (the lock holder's row stays).
    void clear() {
        // The state table is read by everything() but not emptied here. Each snapshot is taken
        // after this step, so values left there do not count as changes.
        for (const char* table : {"singers", "history", "queue", "rotation", "prefs", "singer_aliases", "phone_links",
                                  "phone_history_sent", "phone_unlinks"})
            con().exec(std::string("DELETE FROM ") + table);
    }
};

}  // namespace

TEST_F(WriteWait, EachChangeWaitsForTheWriteLockAndSucceeds) {
    for_each_change([this](const Change& c, const QStringList& before) {
        {
            // The hold is shorter than the busy wait, so a change that did not wait would throw
            // here. The inner scope ends the holder before the rows are read.
            test::WriteLockHolder holder(path, SHORT_HOLD_MS);
            EXPECT_NO_THROW(c.change());
        }
        EXPECT_NE(everything(), before) << "nothing was written";
    });
}

TEST_F(WriteWait, EachChangeHeldPastTheWaitFailsAsBusyAndWritesNothing) {
    for_each_change([this](const Change& c, const QStringList& before) {
        // No timed release here: the lock stays until let_go() below, well past the busy wait.
        test::WriteLockHolder holder(path, -1);
        try {
            c.change();
            ADD_FAILURE() << "the change went through under another writer's lock";
        } catch (const NotKeptError& e) {
            // A change of the show says in the host's words what was not kept, and why.
            EXPECT_EQ(e.code(), SQLITE_BUSY) << e.message().toStdString();
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(
                QStringLiteral(": another program kept the show's database busy for over 1.5 seconds.")))
                << e.what();
        } catch (const DatabaseError& e) {
            // A change may also end in a plain DatabaseError, and then just the code is checked,
            // not the wording.
            EXPECT_EQ(e.code(), SQLITE_BUSY) << e.message().toStdString();
        }
        // Once the lock is gone, anything the failed change had written, such as the first few of
        // the 300 imported rows, would show as a difference.
        holder.let_go();
        EXPECT_EQ(everything(), before);
    });
}
}  // namespace VELMORA_UNITY_ID

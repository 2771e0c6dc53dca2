#include "tests/show/show_fixture.h"

#include "velmora/config/paths.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Tonight: A, B and C in the rotation with the arrow on B and C on break, D out of the rotation
// with a song queued; every queued value written out so the kept copy is known to the letter.
class NewNightTest : public test::ShowTest {
protected:
    void SetUp() override {
        ShowTest::SetUp();
        ids = rotation_of({"A", "B", "C", "D"});
        sdb->set_rotation(ids.first(3));
        const char* rows =
            "INSERT INTO queue(id, singer_id, path, artist, title, discid, duration, key, tempo, pos, added) VALUES "
            "(1, 1, '/k/a.cdg', 'Ann', 'Caf\xc3\xa9', '', 201.5, 0, 100, 0, '2025-03-01 20:00:00'), "
            "(2, 2, '/k/b.zip', '', '', 'D1', NULL, -2, 95, 0, '2025-03-01 20:01:00'), "
            "(3, 4, '/k/d.cdg', 'Dee', 'Song', '', 200.0, 0, 100, 0, '2025-03-01 20:02:00'), "
            "(4, 1, '/k/a2.cdg', NULL, '', '', NULL, 1, 100, 1, NULL)";
        db::exec(con(), rows);
        sdb->set_state("night_started", "2025-03-01 19:00:00");
        auto& m = start();
        m.set_current(ids[1]);
        m.set_away(ids[2], true);
        changes = 0;
    }

    QStringList queue_rows() {
        return column("SELECT singer_id || '|' || path || '|' || quote(artist) || '|' || quote(duration) || '|' || key || '|' || "
                      "tempo || '|' || pos || '|' || quote(added) FROM queue ORDER BY singer_id, pos, id");
    }

    QList<qint64> ids;
};

const char* const KEPT_COPY =
    "{\"rotation\": [1, 2, 3], \"queue\": ["
    "{\"id\": 1, \"singer_id\": 1, \"path\": \"/k/a.cdg\", \"artist\": \"Ann\", \"title\": \"Caf\\u00e9\", \"discid\": \"\", "
    "\"duration\": 201.5, \"key\": 0, \"tempo\": 100, \"pos\": 0, \"added\": \"2025-03-01 20:00:00\"}, "
    "{\"id\": 4, \"singer_id\": 1, \"path\": \"/k/a2.cdg\", \"artist\": null, \"title\": \"\", \"discid\": \"\", "
    "\"duration\": null, \"key\": 1, \"tempo\": 100, \"pos\": 1, \"added\": null}, "
    "{\"id\": 2, \"singer_id\": 2, \"path\": \"/k/b.zip\", \"artist\": \"\", \"title\": \"\", \"discid\": \"D1\", "
    "\"duration\": null, \"key\": -2, \"tempo\": 95, \"pos\": 0, \"added\": \"2025-03-01 20:01:00\"}, "
    "{\"id\": 3, \"singer_id\": 4, \"path\": \"/k/d.cdg\", \"artist\": \"Dee\", \"title\": \"Song\", \"discid\": \"\", "
    "\"duration\": 200.0, \"key\": 0, \"tempo\": 100, \"pos\": 0, \"added\": \"2025-03-01 20:02:00\"}], "
    "\"current\": 2, \"away\": [3], \"night_started\": \"2025-03-01 19:00:00\"}";

}  // namespace

TEST_F(NewNightTest, NewNightKeepsACopyAndClearsTheShow) {
    EXPECT_FALSE(mgr->has_prev_night());
    const QStringList before = queue_rows();
    const qint64 q = queue(ids[0], "/k/sung.cdg");
    mgr->start_item(q);
    mgr->finish_item(true);
    ASSERT_TRUE(mgr->last_finished());
    mgr->set_current(ids[1]);  // starting the song moved the arrow to A
    changes = 0;

    mgr->new_night();
    EXPECT_EQ(state("prev_night"), QString::fromUtf8(KEPT_COPY));
    EXPECT_TRUE(mgr->has_prev_night());
    EXPECT_TRUE(mgr->rotation().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 0);  // D's songs too
    EXPECT_EQ(mgr->current_singer(), std::nullopt);
    EXPECT_EQ(state("current_singer"), std::nullopt);
    EXPECT_TRUE(mgr->away().isEmpty());
    EXPECT_EQ(state("away"), QStringLiteral(""));
    EXPECT_NE(mgr->night_started(), QStringLiteral("2025-03-01 19:00:00"));
    EXPECT_EQ(state("night_started"), mgr->night_started());
    EXPECT_EQ(state("last_activity"), mgr->night_started());
    EXPECT_FALSE(mgr->last_finished());
    EXPECT_EQ(mgr->undo_last(), std::nullopt);
    EXPECT_EQ(count("SELECT COUNT(*) FROM history"), 1);
    EXPECT_EQ(changes, 1);

    // Bringing it back right after: everyone of the copy's rotation with their songs (new ids,
    // old places), the arrow, the breaks and the night's start; D's songs stay out.
    EXPECT_EQ(mgr->restore_prev_night(), 3);
    EXPECT_EQ(mgr->rotation(), ids.first(3));
    QStringList expected = before;
    expected.removeLast();  // D's row
    EXPECT_EQ(queue_rows(), expected);
    // New ids in the copy's order (the kept ids would put b.zip before a2.cdg).
    EXPECT_EQ(column("SELECT path FROM queue ORDER BY id"), (QStringList{"/k/a.cdg", "/k/a2.cdg", "/k/b.zip"}));
    EXPECT_EQ(mgr->current_singer(), ids[1]);
    EXPECT_EQ(state("current_singer"), QString::number(ids[1]));
    EXPECT_EQ(mgr->away(), QSet<qint64>{ids[2]});
    EXPECT_EQ(state("away"), QString::number(ids[2]));
    EXPECT_EQ(mgr->night_started(), QStringLiteral("2025-03-01 19:00:00"));
    EXPECT_EQ(state("night_started"), QStringLiteral("2025-03-01 19:00:00"));
    EXPECT_EQ(changes, 2);

    // A second bring-back finds everyone present.
    EXPECT_EQ(mgr->restore_prev_night(), 0);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 3);
    // ... unless someone left again: just they come back, with their songs from the copy.
    mgr->remove_from_rotation(ids[0]);
    EXPECT_EQ(mgr->restore_prev_night(), 1);
    EXPECT_EQ(mgr->rotation(), (QList<qint64>{ids[1], ids[2], ids[0]}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue WHERE singer_id=1"), 4);  // beside their kept rows
}

TEST_F(NewNightTest, BringBackBehindTonightsNewSingers) {
    mgr->new_night();
    const QString started = mgr->night_started();
    const qint64 e = *mgr->add_singer("E");
    mgr->set_away(e, true);
    mgr->set_current(e);
    EXPECT_EQ(mgr->restore_prev_night(), 3);
    EXPECT_EQ(mgr->rotation(), (QList<qint64>{e, ids[0], ids[1], ids[2]}));
    EXPECT_EQ(mgr->current_singer(), e);
    EXPECT_EQ(mgr->away(), QSet<qint64>{e});
    EXPECT_EQ(mgr->night_started(), started);
}

TEST_F(NewNightTest, AnEmptyRotationKeepsTheEarlierCopy) {
    mgr->new_night();
    queue(ids[3], "/k/late.cdg");  // D, out of the rotation
    mgr->new_night();
    EXPECT_EQ(state("prev_night"), QString::fromUtf8(KEPT_COPY));
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 0);

    for (const std::optional<QString>& none : {std::optional<QString>(""), std::optional<QString>()}) {
        sdb->set_state("prev_night", none);
        EXPECT_FALSE(mgr->has_prev_night());
        EXPECT_EQ(mgr->restore_prev_night(), 0);
    }
}

TEST_F(NewNightTest, DeletedSingersDoNotComeBack) {
    mgr->new_night();
    sdb->delete_singer(ids[1]);
    EXPECT_EQ(mgr->restore_prev_night(), 2);
    EXPECT_EQ(mgr->rotation(), (QList<qint64>{ids[0], ids[2]}));
    EXPECT_EQ(mgr->current_singer(), std::nullopt);  // the arrow was on the deleted singer
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue WHERE singer_id=2"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM rotation r LEFT JOIN singers s ON s.id=r.singer_id WHERE s.id IS NULL"), 0);
}

TEST_F(NewNightTest, AFailedBringBackLeavesTheDatabaseAsItWas) {
    mgr->new_night();
    const qint64 e = *mgr->add_singer("E");
    const QStringList state_before = column("SELECT k || '=' || quote(v) FROM state ORDER BY k");
    changes = 0;

    // Fails after the songs went in, while storing the rotation.
    db::exec(con(), "CREATE TRIGGER no_rot BEFORE INSERT ON rotation WHEN NEW.singer_id=3 "
                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(mgr->restore_prev_night(), IntegrityError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 0);
    EXPECT_EQ(mgr->rotation(), QList<qint64>{e});
    EXPECT_EQ(column("SELECT k || '=' || quote(v) FROM state ORDER BY k"), state_before);
    EXPECT_EQ(changes, 0);
    db::exec(con(), "DROP TRIGGER no_rot");

    // A damaged copy fails before anything changes.
    const QString good = *state("prev_night");
    const char* damaged[] = {
        "{not json", "[1, 2]", "{\"rotation\": [1, \"2\"]}", "{\"rotation\": [1], \"queue\": [5]}",
        "{\"rotation\": [1], \"queue\": [{\"singer_id\": 1, \"path\": \"/k/ok.cdg\", \"pos\": 0}, {\"singer_id\": 1}]}",
    };
    for (const char* text : damaged) {
        sdb->set_state("prev_night", text);
        EXPECT_ANY_THROW(mgr->restore_prev_night()) << text;
        EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 0) << text;
        EXPECT_EQ(mgr->rotation(), QList<qint64>{e}) << text;
    }

    // A second attempt after the failure brings everything back once.
    sdb->set_state("prev_night", good);
    EXPECT_EQ(mgr->restore_prev_night(), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 3);
    EXPECT_EQ(mgr->rotation(), (QList<qint64>{e, 1, 2, 3}));
}

TEST_F(NewNightTest, AFailedClearingLeavesTonightWhole) {
    db::exec(con(), "CREATE TRIGGER keep BEFORE DELETE ON queue BEGIN SELECT RAISE(ABORT, 'locked'); END");
    EXPECT_THROW(mgr->new_night(), IntegrityError);
    EXPECT_EQ(mgr->rotation(), ids.first(3));  // the rotation's delete went back with the queue's
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 4);
    EXPECT_EQ(mgr->current_singer(), ids[1]);
    EXPECT_EQ(changes, 0);
}

TEST_F(NewNightTest, AFailedCopyIsLoggedTellsTheHostAndClearsNothing) {
    log::setup_logging(config::LOG_DIR());
    const QStringList queue_before = queue_rows();
    const QStringList state_before = column("SELECT k || '=' || quote(v) FROM state ORDER BY k");
    db::exec(con(), "CREATE TRIGGER no_copy BEFORE INSERT ON state WHEN NEW.k='prev_night' "
                    "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    try {
        mgr->new_night();
        ADD_FAILURE() << "New Night went on without its copy";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), show::ShowManager::NEW_NIGHT_NOT_KEPT);
    }
    const QStringList lines =
        test::read_log().split(QLatin1Char('\n')).filter(QLatin1String("velmora.show: couldn't keep a copy of the rotation"));
    ASSERT_EQ(lines.size(), 1) << test::read_log().toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String(" ERROR [")));

    // Tonight as it was, stored and in memory, and nothing announced.
    EXPECT_EQ(mgr->rotation(), ids.first(3));
    EXPECT_EQ(queue_rows(), queue_before);
    EXPECT_EQ(column("SELECT k || '=' || quote(v) FROM state ORDER BY k"), state_before);
    EXPECT_EQ(mgr->current_singer(), ids[1]);
    EXPECT_EQ(mgr->away(), QSet<qint64>{ids[2]});
    EXPECT_EQ(mgr->night_started(), QStringLiteral("2025-03-01 19:00:00"));
    EXPECT_EQ(changes, 0);

    // Once the copy can be written, the same New Night goes through.
    db::exec(con(), "DROP TRIGGER no_copy");
    mgr->new_night();
    EXPECT_TRUE(mgr->has_prev_night());
    EXPECT_TRUE(mgr->rotation().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 0);
}
}  // namespace VELMORA_UNITY_ID

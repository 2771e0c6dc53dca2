#include "tests/show/show_fixture.h"

#include "velmora/base/errors.h"

namespace VELMORA_UNITY_ID {
using namespace velmora;
using TurnsTest = test::ShowTest;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST_F(TurnsTest, NewSingersArePlacedByThePolicy) {
    struct Case {
        const char* policy;
        const char* arrow;  // name of the arrow's singer, "" for none
        QStringList before;
        QStringList after;
    };
    const Case cases[] = {
        {"bottom", "B", {"A", "B", "C"}, {"A", "B", "C", "N"}},
        {"fair", "B", {"A", "B", "C"}, {"A", "N", "B", "C"}},
        {"next", "B", {"A", "B", "C"}, {"A", "B", "N", "C"}},
        {"fair", "A", {"A", "B", "C"}, {"N", "A", "B", "C"}},
        {"next", "C", {"A", "B", "C"}, {"A", "B", "C", "N"}},
        {"bottom", "", {"A", "B", "C"}, {"A", "B", "C", "N"}},
        {"fair", "", {"A", "B", "C"}, {"A", "B", "C", "N"}},
        {"next", "", {"A", "B", "C"}, {"N", "A", "B", "C"}},
        {"next", "Gone", {"A", "B", "C"}, {"N", "A", "B", "C"}},  // arrow on a singer no longer in the list
        {"sideways", "B", {"A", "B", "C"}, {"A", "B", "C", "N"}},
        {"next", "", {}, {"N"}},
        {"fair", "", {}, {"N"}},
    };
    for (const auto& c : cases) {
        db::exec(con(), "DELETE FROM rotation");
        rotation_of(c.before);
        auto& m = start();
        m.set_new_singer_position(u(c.policy));
        m.set_current(*c.arrow ? std::optional<qint64>(singer(u(c.arrow))) : std::nullopt);
        const auto id = m.add_singer(u(" N\t"));
        ASSERT_TRUE(id);
        QStringList names;
        for (qint64 sid : m.rotation()) names << sdb->singer_name(sid);
        EXPECT_EQ(names, c.after) << c.policy << " arrow " << c.arrow << " on " << c.before.join(",").toStdString();
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(m.current_singer(), *c.arrow ? std::optional<qint64>(singer(u(c.arrow))) : std::nullopt);
    }
}

TEST_F(TurnsTest, AddSingerCleansNamesAndKeepsExistingPlaces) {
    auto& m = start();
    for (const char* blank : {"", " \u00a0\t "}) EXPECT_EQ(m.add_singer(u(blank)), std::nullopt);
    EXPECT_EQ(m.add_singer(QString()), std::nullopt);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM singers"), 0);

    const qint64 ana = *m.add_singer(u("  Ana\tLee ")), bob = *m.add_singer(u("Bob"));
    EXPECT_EQ(sdb->singer_name(ana), u("Ana Lee"));
    m.set_current(ana);
    m.set_away(ana, true);
    changes = 0;
    m.set_new_singer_position(u("next"));
    EXPECT_EQ(m.add_singer(u("ana lee")), ana);  // already in: nothing moves, the break stays
    EXPECT_EQ(m.rotation(), (QList<qint64>{ana, bob}));
    EXPECT_EQ(m.current_singer(), ana);
    EXPECT_TRUE(m.away().contains(ana));
    EXPECT_EQ(changes, 1);
}

TEST_F(TurnsTest, RemovingSingersMovesTheArrowBack) {
    const auto ids = rotation_of({"A", "B", "C"});
    const qint64 a = ids[0], b = ids[1], c = ids[2];
    auto& m = start();
    m.set_current(a);
    m.remove_from_rotation(a);  // the top singer: the arrow goes to the last, so B is next
    EXPECT_EQ(m.rotation(), (QList<qint64>{b, c}));
    EXPECT_EQ(m.current_singer(), c);
    EXPECT_EQ(m.upcoming(1), QList<qint64>{b});

    m.set_current(c);
    m.remove_from_rotation(c);
    EXPECT_EQ(m.current_singer(), b);
    m.remove_from_rotation(b);  // the last one: empty list, no arrow
    EXPECT_TRUE(m.rotation().isEmpty());
    EXPECT_EQ(m.current_singer(), std::nullopt);
    EXPECT_EQ(state("current_singer"), std::nullopt);
    EXPECT_EQ(changes, 3);

    m.remove_from_rotation(a);  // not in the rotation: nothing
    EXPECT_EQ(changes, 3);
}

TEST_F(TurnsTest, SetOrderDropsUnknownIdsAndKeepsTheRest) {
    singer("one");
    singer("two");
    singer("three");
    sdb->set_rotation({1, 2, 3});
    auto& m = start();
    m.set_current(2);
    m.set_order({3, 99, 1});
    EXPECT_EQ(m.rotation(), (QList<qint64>{3, 1, 2}));
    EXPECT_EQ(m.current_singer(), 2);
    EXPECT_EQ(changes, 1);

    EXPECT_THROW(m.set_order({1, 1, 2}), IntegrityError);  // one singer twice: refused by the store
    EXPECT_EQ(m.rotation(), (QList<qint64>{3, 1, 2}));
    EXPECT_EQ(changes, 1);
}

TEST_F(TurnsTest, MakeNextAndSkipMoveOnlyTheArrow) {
    const auto ids = rotation_of({"A", "B", "C"});
    const qint64 a = ids[0], b = ids[1], c = ids[2];
    auto& m = start();
    m.set_away(a, true);
    changes = 0;
    m.make_next(a);  // the top singer: arrow on the last; the break ends
    EXPECT_EQ(m.current_singer(), c);
    EXPECT_FALSE(m.away().contains(a));
    EXPECT_EQ(state("away"), QStringLiteral(""));
    EXPECT_EQ(m.upcoming(), (QList<qint64>{a, b, c}));

    m.put_on_stage(b);
    m.make_next(b);   // on stage
    m.make_next(77);  // not in the rotation
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m.current_singer(), c);

    m.put_on_stage(std::nullopt);
    m.skip_next();  // A passes: the arrow goes on A, B is next and A comes last
    EXPECT_EQ(m.current_singer(), a);
    EXPECT_EQ(m.upcoming(), (QList<qint64>{b, c, a}));
    EXPECT_EQ(m.rotation(), (QList<qint64>{a, b, c}));

    db::exec(con(), "DELETE FROM rotation");
    sdb->set_rotation({a});
    m.make_next(a);  // the only singer: the arrow stays
    EXPECT_EQ(m.current_singer(), a);
}

TEST_F(TurnsTest, UpcomingWhileSomeoneSings) {
    const auto ids = rotation_of({"A", "B", "C", "D"});
    const qint64 a = ids[0], b = ids[1], c = ids[2], d = ids[3];
    const qint64 d_song = queue(d, "d.cdg");
    queue(a, "a.cdg");
    auto& m = start();
    m.put_on_stage(d, d_song);
    m.set_current(b);  // C was made next during D's song
    EXPECT_EQ(m.upcoming(), (QList<qint64>{c, a, b, d}));
    EXPECT_EQ(m.upcoming(2), (QList<qint64>{c, a}));
    EXPECT_EQ(m.upcoming(4, true), (QList<qint64>{a, d}));  // D's playing song still counts as queued

    // Everyone else on break: the singer on stage stays, with their next song but the playing one.
    for (qint64 sid : {a, b, c}) m.set_away(sid, true);
    EXPECT_EQ(state("away"), QStringLiteral("%1,%2,%3").arg(a).arg(b).arg(c));
    EXPECT_EQ(m.upcoming(), QList<qint64>{d});
    velmora::show::NextUp up = m.next_up();
    EXPECT_EQ(up.singer, d);
    EXPECT_FALSE(up.item);
    const qint64 d_next = queue(d, "d2.cdg");
    up = m.next_up();
    ASSERT_TRUE(up.item);
    EXPECT_EQ(up.item->id, d_next);

    m.set_away(d, true);
    EXPECT_TRUE(m.upcoming().isEmpty());
    up = m.next_up();
    EXPECT_FALSE(up.singer);
    EXPECT_FALSE(up.item);
    const int before = changes;
    m.skip_next();
    EXPECT_EQ(changes, before);
    EXPECT_EQ(m.current_singer(), b);
}
}  // namespace VELMORA_UNITY_ID

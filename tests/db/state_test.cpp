#include "tests/db/db_fixture.h"
#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using StateTest = test::ShowDbTest;

TEST_F(StateTest, ValuesAreStoredAsText) {
    EXPECT_EQ(show->get_state("turn"), std::nullopt);
    EXPECT_EQ(show->get_state("turn", QStringLiteral("none")), QStringLiteral("none"));

    struct Case {
        std::function<void()> write;
        const char* stored;
    };
    const Case cases[] = {
        {[&] { show->set_state("v", 12); }, "12"},
        {[&] { show->set_state("v", qint64(-3000000000)); }, "-3000000000"},
        {[&] { show->set_state("v", 2.5); }, "2.5"},
        {[&] { show->set_state("v", 83.4); }, "83.4"},
        {[&] { show->set_state("v", 0.0); }, "0.0"},
        {[&] { show->set_state("v", 0.1 + 0.2); }, "0.30000000000000004"},
        {[&] { show->set_state("v", ""); }, ""},
        {[&] { show->set_state("v", QStringLiteral("[1, 2]")); }, "[1, 2]"},
    };
    for (const auto& c : cases) {
        c.write();
        EXPECT_EQ(show->get_state("v", QStringLiteral("fallback")), QString::fromUtf8(c.stored)) << c.stored;
        EXPECT_EQ(column("SELECT typeof(v) FROM state WHERE k='v'"), QStringList{"text"});
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM state"), 1);  // each write replaced the row

    // NULL is a stored value: the fallback is not used for it.
    show->set_state("v", std::nullopt);
    EXPECT_EQ(show->get_state("v", QStringLiteral("fallback")), std::nullopt);
    EXPECT_EQ(column("SELECT v FROM state WHERE k='v'"), QStringList{"NULL"});
}

TEST_F(StateTest, QueueLookUps) {
    const qint64 ann = add_singer("Ann"), bob = add_singer("Bob");
    EXPECT_TRUE(show->queue(ann).isEmpty());
    EXPECT_EQ(show->queue_count(ann), 0);
    EXPECT_EQ(show->queue_count(999), 0);

    const qint64 a = add_queue(ann, "a.cdg", 1);
    const qint64 b = add_queue(ann, "b.cdg", 0);
    const qint64 c = add_queue(ann, "c.cdg", 1);  // same place as a: id order
    add_queue(bob, "x.cdg", 0);
    db::exec(con(),
             "UPDATE queue SET artist='Art', title='Tit', discid='XY1', duration=201.5, key=-2, tempo=95, "
             "added='2025-01-01 20:00:00' WHERE id=?",
             c);

    QList<qint64> ids;
    for (const auto& row : show->queue(ann)) ids << row.id;
    EXPECT_EQ(ids, (QList<qint64>{b, a, c}));
    EXPECT_EQ(show->queue_count(ann), 3);

    auto item = show->queue_item(c);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->singer_id, ann);
    EXPECT_EQ(item->path, QStringLiteral("c.cdg"));
    EXPECT_EQ(item->artist, QStringLiteral("Art"));
    EXPECT_EQ(item->title, QStringLiteral("Tit"));
    EXPECT_EQ(item->discid, QStringLiteral("XY1"));
    EXPECT_EQ(item->duration, 201.5);
    EXPECT_EQ(item->key, -2);
    EXPECT_EQ(item->tempo, 95);
    EXPECT_EQ(item->pos, 1);
    EXPECT_EQ(item->added, QStringLiteral("2025-01-01 20:00:00"));
    auto plain = show->queue_item(a);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->duration, std::nullopt);
    EXPECT_EQ(plain->artist, QStringLiteral(""));  // column default
    EXPECT_EQ(plain->key, 0);
    EXPECT_EQ(plain->tempo, 100);
    EXPECT_FALSE(show->queue_item(12345));

    show->remove_queue_item(12345);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 4);
    show->remove_queue_item(b);
    ids.clear();
    for (const auto& row : show->queue(ann)) ids << row.id;
    EXPECT_EQ(ids, (QList<qint64>{a, c}));
    EXPECT_EQ(column("SELECT pos FROM queue WHERE singer_id=1 ORDER BY id"), (QStringList{"1", "1"}));  // not renumbered
}

TEST_F(StateTest, FailuresReachTheCaller) {
    db::exec(con(), "DROP TABLE queue");
    EXPECT_THROW(show->queue(1), OperationalError);
    EXPECT_THROW(show->queue_count(1), OperationalError);
}
}  // namespace VELMORA_UNITY_ID

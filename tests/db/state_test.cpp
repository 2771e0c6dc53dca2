#include "tests/db/db_fixture.h"
#include "velmora/db/value_caps.h"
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

// The statements a connection has prepared that are still mid-read, and the values still bound
// to any of them (as SQLite writes the statement out with its values put in).
QStringList open_reads(sqlite3* h) {
    QStringList out;
    for (sqlite3_stmt* st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st))
        if (sqlite3_stmt_busy(st)) out << QString::fromUtf8(sqlite3_sql(st));
    return out;
}
QStringList bound_values(sqlite3* h) {
    QStringList out;
    for (sqlite3_stmt* st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st)) {
        char* sql = sqlite3_expanded_sql(st);
        const QString expanded = QString::fromUtf8(sql);
        sqlite3_free(sql);
        if (expanded != QString::fromUtf8(sqlite3_sql(st)).replace(QLatin1Char('?'), QStringLiteral("NULL")))
            out << expanded;
    }
    return out;
}

// The show's look-ups keep their statements prepared: each use ends its read at once (a lookup
// of one row stops before SQLite's last step) and unbinds its values, a failed one too, and the
// statements end with the ShowDB that made them, before its connection closes.
TEST_F(StateTest, KeptStatementsHoldNoReadAndNoValues) {
    const qint64 ann = add_singer("Ann");
    const qint64 item = add_queue(ann, "a.cdg", 0);
    db::exec(con(), "INSERT INTO rotation(singer_id, pos) VALUES (?, 0)", ann);
    show->set_state("turn", 3);
    sqlite3* h = con().getHandle();
    for (int pass = 0; pass < 2; ++pass) {  // made, then found again
        EXPECT_EQ(show->get_state("turn"), QStringLiteral("3"));
        EXPECT_EQ(show->queue_item(item)->path, QStringLiteral("a.cdg"));
        EXPECT_EQ(show->queue(ann).size(), 1);
        EXPECT_EQ(show->queue_count(ann), 1);
        EXPECT_EQ(show->rotation(), QList<qint64>{ann});
        EXPECT_EQ(show->singer_name(ann), QStringLiteral("Ann"));
        EXPECT_EQ(open_reads(h), QStringList());
        EXPECT_EQ(bound_values(h), QStringList());
    }
    // Another connection writes and checkpoints the whole log away meanwhile: no snapshot holds it.
    const std::unique_ptr<SQLite::Database> other = db::connect(path);
    db::exec(*other, "UPDATE singers SET name='Bea' WHERE id=?", ann);
    EXPECT_EQ(other->execAndGet("PRAGMA wal_checkpoint(TRUNCATE)").getInt(), 0);  // not blocked
    EXPECT_EQ(show->singer_name(ann), QStringLiteral("Bea"));

    EXPECT_THROW(show->set_state("big", QString(db::KEPT_BYTES_MAX + 1, QLatin1Char('x'))), ValueError);
    db::exec(con(), "DROP TABLE singers");
    EXPECT_THROW(show->singer_name(ann), OperationalError);
    EXPECT_EQ(open_reads(h), QStringList());
    EXPECT_EQ(bound_values(h), QStringList());

    // On a borrowed connection: nothing of the ShowDB's is left on it once it ends.
    {
        db::ShowDB borrowed(*other);
        EXPECT_EQ(borrowed.queue_count(ann), 1);
        EXPECT_NE(sqlite3_next_stmt(other->getHandle(), nullptr), nullptr);
    }
    EXPECT_EQ(sqlite3_next_stmt(other->getHandle(), nullptr), nullptr);
}

// A use of a text while another use of it is under way gets a statement of its own; the kept
// one is there again once the first use ends.
TEST_F(StateTest, AKeptTextInUseGetsAStatementOfItsOwn) {
    add_singer("Ann");
    add_singer("Bob");
    db::KeptStatements kept(con());
    const char* const sql = "SELECT name FROM singers ORDER BY id";
    QStringList pairs;
    {
        const db::KeptStatements::Use outer = kept.use(sql);
        while (outer->executeStep()) {
            const db::KeptStatements::Use inner = kept.use(sql);
            EXPECT_NE(&*inner, &*outer);
            while (inner->executeStep()) pairs << db::text(outer->getColumn(0)) + db::text(inner->getColumn(0));
        }
    }
    EXPECT_EQ(pairs, (QStringList{"AnnAnn", "AnnBob", "BobAnn", "BobBob"}));
    EXPECT_EQ(kept.size(), 1);
    const SQLite::Statement* first = nullptr;
    {
        const db::KeptStatements::Use again = kept.use(sql);
        first = &*again;
    }
    EXPECT_EQ(&*kept.use(sql), first);
}

// Several values in one write: stored as set_state stores them, the last of a key given twice,
// and nothing at all when one is refused.
TEST_F(StateTest, SeveralValuesInOneWrite) {
    show->set_states({{QStringLiteral("a"), QStringLiteral("1")},
                      {QStringLiteral("b"), std::nullopt},
                      {QStringLiteral("a"), QStringLiteral("2")}});
    EXPECT_EQ(column("SELECT k || '=' || COALESCE(v, 'NULL') || ':' || typeof(v) FROM state ORDER BY k"),
              (QStringList{"a=2:text", "b=NULL:null"}));
    EXPECT_THROW(show->set_states({{QStringLiteral("c"), QStringLiteral("3")},
                                   {QStringLiteral("a"), QString(db::KEPT_BYTES_MAX + 1, QLatin1Char('x'))}}),
                 ValueError);
    EXPECT_EQ(column("SELECT k || '=' || COALESCE(v, 'NULL') FROM state ORDER BY k"), (QStringList{"a=2", "b=NULL"}));
    show->set_states({});
    EXPECT_EQ(count("SELECT COUNT(*) FROM state"), 2);
}
}  // namespace VELMORA_UNITY_ID

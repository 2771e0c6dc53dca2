/*
 * Checks the life of a singer's record: finding or creating it from a typed name, renaming,
 * listing, offering look-alikes, linking sign-up names and deleting. Typed names are cleaned first
 * and then compared without regard to capitals, but accents keep two singers apart. The look-alike
 * search is looser: a name that differs from the typed one just in accents counts as the same name
 * and is not offered. Looking up an unknown name gives nothing, while creating a singer from a
 * blank one throws.
 */
#include "tests/db/db_fixture.h"

namespace VELMORA_UNITY_ID {
using namespace velmora;
using db::SimilarSinger;
using SingersTest = test::ShowDbTest;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }

// Keeps the order of the list, so the checks below cover ranking as well as membership.
QStringList names(const QList<SimilarSinger>& list) {
    QStringList out;
    for (const auto& r : list) out << r.name;
    return out;
}
}  // namespace

TEST_F(SingersTest, FindOrCreateCleansAndMatchesCapitals) {
    const qint64 id = show->find_or_create_singer(u("  Jerry   S "));
    EXPECT_EQ(show->singer_name(id), QStringLiteral("Jerry S"));
    // The tab counts as white space and becomes a blank before names are compared, so this
    // spelling finds the same singer too.
    for (const char* typed : {"jerry s", "JERRY S", "Jerry\tS", "Jerry S"})
        EXPECT_EQ(show->find_or_create_singer(u(typed)), id) << typed;
    EXPECT_EQ(count("SELECT COUNT(*) FROM singers"), 1);
    EXPECT_EQ(column("SELECT length(created) FROM singers"), QStringList{"19"});

    // Capitals beyond ASCII by case folding; accents count.
    const qint64 emile = show->find_or_create_singer(u("\u00e9mile"));
    // SQLite's own case-insensitive comparison covers A to Z only, so this match needs Unicode
    // case folding.
    EXPECT_EQ(show->find_or_create_singer(u("\u00c9MILE")), emile);
    EXPECT_EQ(show->singer_id_for(u("\u00c9MILE")), emile);
    const qint64 plain = show->find_or_create_singer(u("Emile"));
    EXPECT_NE(plain, emile);
    EXPECT_EQ(show->singer_name(emile), u("\u00e9mile"));  // the saved name keeps its capitals
    // Case folding turns ß into "ss", so both spellings fold to "strasse" although their lengths
    // differ.
    const qint64 strasse = show->find_or_create_singer(u("Stra\u00dfe"));
    EXPECT_EQ(show->find_or_create_singer(u("STRASSE")), strasse);
}

TEST_F(SingersTest, BlankNamesAreRefusedOrAbsent) {
    // The third name is made of a no-break space, a tab and an ideographic space, so blank means
    // Unicode white space and not just the ASCII blank.
    for (const char* blank : {"", "   ", "\u00a0\t\u3000"}) {
        try {
            show->find_or_create_singer(u(blank));
            FAIL() << "accepted a blank name";
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("empty singer name"));
        }
        EXPECT_EQ(show->singer_id_for(u(blank)), std::nullopt);
        EXPECT_EQ(show->alias_for(u(blank)), std::nullopt);
        // Unlike creating a singer, remembering a blank sign-up name is silently ignored; the
        // count of aliases after the loop shows that no row was written.
        show->remember_alias(u(blank), 1);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM singers"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM singer_aliases"), 0);
    // Looking up a name does not create the singer, as the count that follows confirms.
    EXPECT_EQ(show->singer_id_for(u("Nobody")), std::nullopt);
    EXPECT_EQ(count("SELECT COUNT(*) FROM singers"), 0);
}

TEST_F(SingersTest, RenameAndNames) {
    const qint64 ann = add_singer("Ann"), bob = add_singer("Bob");
    // An unknown id gives "?" instead of an error, so callers have a text to show.
    EXPECT_EQ(show->singer_name(999), QStringLiteral("?"));
    EXPECT_TRUE(show->rename_singer(ann, u("  Ann   Lee ")));
    EXPECT_EQ(show->singer_name(ann), QStringLiteral("Ann Lee"));
    EXPECT_FALSE(show->rename_singer(ann, u(" \t ")));
    EXPECT_FALSE(show->rename_singer(ann, u("BOB")));  // another singer's name
    EXPECT_TRUE(show->rename_singer(bob, u("BOB")));   // its own in other capitals
    EXPECT_EQ(show->singer_name(bob), QStringLiteral("BOB"));
    // The result is false for a blank name or one that another singer holds; an id without a
    // singer is neither, so it still gives true.
    EXPECT_TRUE(show->rename_singer(999, u("Zed")));  // nobody to rename: nothing changes
    EXPECT_EQ(count("SELECT COUNT(*) FROM singers WHERE name='Zed'"), 0);
}

TEST_F(SingersTest, AllSingersListsWithCountsAndLiteralSearch) {
    const qint64 b = add_singer("bob");
    add_singer("Ann");
    add_singer("50% Off");
    add_singer("a_b");
    add_singer("aXb");
    add_singer("Hey!");
    add_singer("Zed Lane");
    add_history(b, "2025-01-01 21:00:00");
    add_history(b, "2025-02-01 21:00:00");

    auto listed = [&](const QString& search) {
        QStringList out;
        for (const auto& r : show->all_singers(search)) out << r.name;
        return out;
    };
    // Sorting ignores capitals by comparing small letters: "_" comes before "n" and "n" before
    // "x", which gives a_b, Ann, aXb.
    EXPECT_EQ(listed(QString()), (QStringList{"50% Off", "a_b", "Ann", "aXb", "bob", "Hey!", "Zed Lane"}));
    // In an SQL LIKE pattern "%" and "_" are wildcards, and "a_b" would find "aXb" as well. Here
    // they must match only themselves.
    EXPECT_EQ(listed("50%"), QStringList{"50% Off"});
    EXPECT_EQ(listed("a_b"), QStringList{"a_b"});
    EXPECT_EQ(listed("y!"), QStringList{"Hey!"});
    EXPECT_EQ(listed("!"), QStringList{"Hey!"});
    // The search text is not trimmed: a single blank finds the names that contain one, not the
    // full list.
    EXPECT_EQ(listed(" "), (QStringList{"50% Off", "Zed Lane"}));
    EXPECT_EQ(listed("BO"), QStringList{"bob"});

    for (const auto& r : show->all_singers()) {
        if (r.id == b) {
            EXPECT_EQ(r.sung, 2);
            EXPECT_EQ(r.last_sung, QStringLiteral("2025-02-01 21:00:00"));
        } else {
            EXPECT_EQ(r.sung, 0);
            // A singer without history has no last time at all, rather than an empty text.
            EXPECT_EQ(r.last_sung, std::nullopt);
        }
        EXPECT_EQ(r.created, QStringLiteral("2025-01-01 10:00:00"));
    }
}

// Singers here tonight come first, whatever their counts: tonight1 with one song and tonightNone
// with none both precede old50. Then more songs win, and among equal counts the later time. An
// empty time goes ahead of the dated ones, so fiveNoTime leads the fives. fiveNew and fiveNew2 tie
// on everything and keep their order, so the sort must be stable.
TEST(RankSimilar, TonightThenSongsThenLatest) {
    auto rec = [](const char* name, qint64 sung, const char* last, bool tonight) {
        SimilarSinger r;
        r.name = QString::fromUtf8(name);
        r.sung = sung;
        r.last = QString::fromUtf8(last);
        r.tonight = tonight;
        return r;
    };
    QList<SimilarSinger> list{
        rec("old50", 50, "2024-01-01 20:00:00", false),
        rec("never", 0, "", false),
        rec("tonight1", 1, "2024-05-01 20:00:00", true),
        rec("two", 2, "2025-01-01 20:00:00", false),
        rec("fiveOld", 5, "2024-01-01 20:00:00", false),
        rec("fiveNew", 5, "2025-01-01 20:00:00", false),
        rec("tonightNone", 0, "", true),
        rec("fiveNoTime", 5, "", false),
        rec("fiveNew2", 5, "2025-01-01 20:00:00", false),
    };
    db::rank_similar(list);
    EXPECT_EQ(names(list), (QStringList{"tonight1", "tonightNone", "old50", "fiveNoTime", "fiveNew", "fiveNew2",
                                        "fiveOld", "two", "never"}));
}

TEST_F(SingersTest, SimilarSingersOffersLookAlikesOnly) {
    const qint64 s = add_singer("Jerry S");
    const qint64 smith = add_singer("Jerry Smith");
    add_singer("Jenny");
    add_singer(u("J\u00e9rry"));
    // Jenny is not close enough to be offered, and "Jérry" is left out because without its accent
    // it is the typed name itself.
    EXPECT_EQ(names(show->similar_singers("Jerry")), (QStringList{"Jerry S", "Jerry Smith"}));
    // "Jerry S" is the same name as "jerry s"; "Jérry" is the same name as "Jerry" only.
    EXPECT_EQ(names(show->similar_singers("jerry s")), (QStringList{"Jerry Smith", u("J\u00e9rry")}));

    add_history(smith, "2025-01-01 20:00:00");
    // The second argument lists the singers here tonight. It lifts Jerry S, with no songs, above
    // Jerry Smith, who has one; the last check of this test leaves it out and the order turns
    // round.
    auto offered = show->similar_singers("Jerry", {s});
    ASSERT_EQ(offered.size(), 2);
    SimilarSinger first;
    first.id = s;
    first.name = "Jerry S";
    first.tonight = true;
    first.last = "";
    EXPECT_EQ(offered[0], first);
    EXPECT_EQ(offered[1].name, QStringLiteral("Jerry Smith"));
    EXPECT_EQ(offered[1].sung, 1);
    EXPECT_EQ(offered[1].last, QStringLiteral("2025-01-01 20:00:00"));
    EXPECT_FALSE(offered[1].tonight);
    EXPECT_EQ(names(show->similar_singers("Jerry")), (QStringList{"Jerry Smith", "Jerry S"}));
}

TEST_F(SingersTest, SimilarSingersLimit) {
    for (const char* n : {"Jerry A", "Jerry B", "Jerry C", "Jerry D", "Jerry E", "Jerry F"}) add_singer(n);
    // Six names match, but the default limit is 4. A limit of 0 gives an empty list and does not
    // mean "no limit".
    EXPECT_EQ(show->similar_singers("Jerry").size(), 4);
    EXPECT_EQ(show->similar_singers("Jerry", {}, 5).size(), 5);
    EXPECT_TRUE(show->similar_singers("Jerry", {}, 0).isEmpty());
    db::exec(con(), "DROP TABLE history");
    // The error reaches the caller instead of turning into an offer without counts.
    EXPECT_THROW(show->similar_singers("Jerry"), OperationalError);  // the counts failed
}

TEST_F(SingersTest, AliasesLinkSignUpNames) {
    const qint64 seven = add_singer("Seven");
    const qint64 nine = add_singer("Nine");
    show->remember_alias(u(" Jerry "), seven);
    EXPECT_EQ(show->alias_for("jerry"), seven);
    show->remember_alias("JERRY", nine);
    // One row is left: remembering the name in other capitals replaces both the singer and the
    // stored spelling.
    EXPECT_EQ(column("SELECT alias || '>' || singer_id FROM singer_aliases"),
              QStringList{QStringLiteral("JERRY>%1").arg(nine)});
    EXPECT_EQ(show->alias_for(u("  jerry\t")), nine);
    EXPECT_EQ(show->alias_for("nobody"), std::nullopt);

    show->forget_alias("jErRy");
    EXPECT_EQ(show->alias_for("jerry"), std::nullopt);

    // A link to a singer who no longer exists finds nothing.
    show->remember_alias("Gone", 4242);
    EXPECT_EQ(show->alias_for("Gone"), std::nullopt);
}

TEST_F(SingersTest, AliasesWithoutTheirTable) {
    const qint64 ann = add_singer("Ann");
    // Without the table, looking up and forgetting behave as if no names were stored.
    db::exec(con(), "DROP TABLE singer_aliases");
    EXPECT_EQ(show->alias_for("Annie"), std::nullopt);
    EXPECT_NO_THROW(show->forget_alias("Annie"));
    show->remember_alias("Annie", ann);  // brings the table back
    EXPECT_EQ(show->alias_for("ANNIE"), ann);
}

TEST_F(SingersTest, DeleteSingerRemovesTheirRowsTogether) {
    const qint64 ann = add_singer("Ann"), bob = add_singer("Bob");
    for (qint64 id : {ann, bob}) {
        // The id doubles as the place, which gives the two singers different places in the
        // rotation.
        db::exec(con(), "INSERT INTO rotation(pos, singer_id) VALUES (?, ?)", id, id);
        add_queue(id, "q.cdg", 0);
        add_history(id, "2025-01-01 20:00:00");
        db::exec(con(), "INSERT INTO prefs(singer_id, song_key, key, tempo) VALUES (?, 'a|b', 2, 100)", id);
    }
    show->remember_alias("Annie", ann);

    // Both singers have one row in each of these tables, so a count of 1 after the deletion means
    // that Ann's row went and Bob's stayed.
    const char* per_table[] = {"SELECT COUNT(*) FROM rotation", "SELECT COUNT(*) FROM queue",
                               "SELECT COUNT(*) FROM history", "SELECT COUNT(*) FROM prefs",
                               "SELECT COUNT(*) FROM singers"};
    show->delete_singer(ann);
    for (const char* sql : per_table) EXPECT_EQ(count(sql), 1) << sql;
    // The deleted singer's sign-up names go too: a new singer given the same id gets none of them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM singer_aliases"), 0);
    EXPECT_EQ(show->alias_for("Annie"), std::nullopt);

    // A failing step leaves everything as it was.
    db::exec(con(), "DROP TABLE prefs");
    EXPECT_THROW(show->delete_singer(bob), OperationalError);
    // Index 3 is the prefs table, which was just dropped and cannot be counted. Bob's rows in the
    // other four show that no part of the deletion was kept.
    for (const char* sql : {per_table[0], per_table[1], per_table[2], per_table[4]}) EXPECT_EQ(count(sql), 1) << sql;
    // Autocommit is on only outside a transaction, so this shows that the failed deletion left
    // none open.
    EXPECT_TRUE(sqlite3_get_autocommit(con().getHandle()));
}
}  // namespace VELMORA_UNITY_ID

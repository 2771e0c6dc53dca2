// The singer cleaner's rules: folding and look-alikes, the snapshot and its finders, capital
// fixes, merging and removing, on show files seeded with SQL.

#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "velmora/base/errors.h"
#include "velmora/db/connection.h"
#include "velmora/requests/tables.h"
#include "velmora/singer_clean/caps.h"
#include "velmora/singer_clean/changes.h"
#include "velmora/singer_clean/names.h"
#include "velmora/singer_clean/snapshot.h"

#include <QRandomGenerator>
#include <QUuid>
#include <QTimeZone>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::singer_clean;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Fills only what the finders look at. Without a last time the field stays unset, which is not the
// same as an empty text; save time and notes keep their defaults.
SingerRow row(qint64 id, const char* name, qint64 sung = 0, const char* last = nullptr) {
    SingerRow r;
    r.id = id;
    r.name = u(name);
    r.sung = sung;
    if (last) r.last_sung = u(last);
    return r;
}

QStringList names_of(const QList<SingerRow>& rows) {
    QStringList out;
    for (const SingerRow& r : rows) out << r.name;
    return out;
}

// ---- names ---------------------------------------------------------------------------------

TEST(SingerFold, NamesFoldToOneKey) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Dana R.", "dana r"},
        {"dana  r", "dana r"},
        {"D\u00e1na-R", "dana r"},
        {"\uff24\uff41\uff4e\uff41\uff0e\uff32", "dana r"},  // fullwidth "Dana.R"
        {"Dana\u00a0R", "dana r"},                            // no-break space
        {"Strau\u00df", "strauss"},
        {"Mary-Kate", "mary kate"},
        {"Mary\u2013Kate", "mary\u2013kate"},  // an en dash stays
        {"O\u2019Hara & Co/2", "o hara & co/2"},
        {" \u2018quoted\u201d ", "\u2018quoted\u201d"},
        {"?!", ""},
        {"...", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fold(u(c.in)), u(c.out)) << c.in;
    // A null QString compares equal to an empty one, so this holds whichever of the two fold
    // returns.
    EXPECT_EQ(fold(QString()), QString(""));
}

// The edit count alone does not decide. "ty brooks" and "tj brooks" are one edit apart and
// rejected, "dee jay sam" and "dee jay pam" are one edit apart and accepted. Equal keys give
// false, because they already form a sure group.
TEST(SingerFold, TypoRuleAndBoundedDistance) {
    struct Case { const char* a; const char* b; bool same; };
    const Case cases[] = {
        {"kristine", "kristina", true},   {"kristen", "kirsten", true},
        {"christopher", "christofer", true}, {"alexandra", "alexander", true},
        {"alexandria", "alexander", false}, {"dana r", "dana s", false},
        {"ty brooks", "tj brooks", false},  {"room 101", "room 102", false},
        {"anna", "anne", false},            {"jenna", "senna", false},
        {"dee jay sam", "dee jay pam", true}, {"marykate", "mary\u2013kate", true},
        {"mary kate", "marykate", false},   {"same", "same", false},
    };
    for (const Case& c : cases) EXPECT_EQ(_probably_same(u(c.a), u(c.b)), c.same) << c.a << " / " << c.b;

    // With free edits this would be 2: swap to "ac", then put "b" between the two. Here the
    // swapped letters may not be touched again, so it takes 3. The limit of 5 is wide enough not
    // to cut the count short.
    EXPECT_EQ(_distance(u("ca"), u("abc"), 5), 3);  // a swapped pair is not edited again
    EXPECT_EQ(_distance(u("kristen"), u("kirsten")), 1);
    EXPECT_EQ(_distance(u(""), u("ab")), 2);
    // The default limit is therefore 2. The true distance is 3 as well, so the early exit cannot
    // be told from a full count by this value.
    EXPECT_EQ(_distance(u("a"), u("abcd")), 3);       // lengths too far apart: limit + 1 at once
    // The full distance would be 6, one replacement for each letter. Callers may only read a
    // result above the limit as "too far", not as a number of edits.
    EXPECT_EQ(_distance(u("abcdef"), u("uvwxyz"), 1), 2);  // a row past the limit ends it
    // In a QString the emoji takes two UTF-16 units. Counting units would need two deletions and
    // go past the limit of 1.
    EXPECT_EQ(_distance(u("\U0001F600ab"), u("ab"), 1), 1);  // counted on code points
}

TEST(Lookalikes, SureGroupsKeepTheBestNameFirstAndLeaveBusySingersOut) {
    // The first three names share the key "dana r". The last two fold to an empty key, and must
    // not be grouped with each other for that.
    const QList<SingerRow> rows = {row(1, "D\u00e1na-R"), row(2, "dana  r", 3, "2024-03-01 20:00:00"),
                                   row(3, "Dana R.", 12, "2024-01-01 20:00:00"), row(4, "?!"), row(5, "...")};
    QList<LookalikeGroup> g = find_lookalikes(rows, {});
    ASSERT_EQ(g.size(), 1);
    EXPECT_TRUE(g[0].sure);
    // Ordered by songs sung, 12 then 3 then 0. "dana  r" sang more recently than "Dana R.", so the
    // count outranks the date.
    EXPECT_EQ(names_of(g[0].members), (QStringList{u("Dana R."), u("dana  r"), u("D\u00e1na-R")}));

    g = find_lookalikes(rows, {2});
    ASSERT_EQ(g.size(), 1);
    EXPECT_EQ(names_of(g[0].members), (QStringList{u("Dana R."), u("D\u00e1na-R")}));
    // With two of the three busy only one name is left, and one name makes no group.
    EXPECT_TRUE(find_lookalikes(rows, {2, 3}).isEmpty());
    EXPECT_TRUE(find_lookalikes({}, {}).isEmpty());
}

TEST(Lookalikes, TypoGroupsAndTheirOrder) {
    // The keys are kristen, kirsten, kirstin, kristina (twice), kristine, elodie (twice) and zoe
    // (twice). "kirsten" is one edit from both "kristen" and "kirstin", but those two are two
    // edits apart. Typo groups therefore join two keys and do not chain: "kirsten" shows up in two
    // groups. A key with several spellings brings all of them along, which is how the Kristina
    // group gets three members.
    const QList<SingerRow> rows = {row(1, "kristen"), row(2, "kirsten"), row(3, "kirstin"),
                                   row(4, "Kristina"), row(5, "kristina."), row(6, "Kristine"),
                                   row(7, "\u00c9lodie"), row(8, "elodie"), row(9, "Zoe"), row(10, "zoe")};
    const QList<LookalikeGroup> g = find_lookalikes(rows, {});
    // Flattening each group to "kind:members" lets one comparison check the kind, the order of the
    // groups and the order inside them.
    QStringList seen;
    for (const LookalikeGroup& grp : g)
        seen << (grp.sure ? QStringLiteral("sure:") : QStringLiteral("typo:")) + names_of(grp.members).join(QLatin1Char(','));
    // Sure groups by the case-folded first name: "zoe" before "élodie" (code point order).
    EXPECT_EQ(seen, (QStringList{
                        u("sure:Kristina,kristina."),
                        u("sure:Zoe,zoe"),
                        u("sure:\u00c9lodie,elodie"),
                        u("typo:kirsten,kirstin"),
                        u("typo:kirsten,kristen"),
                        u("typo:Kristina,Kristine,kristina."),  // tidy names first
                    }));
}

// The rows of a case share one key, so they form a single sure group and only the order is in
// question. Later cases tie on the earlier keys: the second has equal song counts, the third
// neither songs nor dates, so there the spelling decides.
TEST(Lookalikes, KeeperOrderOnEachKey) {
    struct Case { QList<SingerRow> rows; QStringList want; };
    const Case cases[] = {
        {{row(1, "amy lee", 1), row(2, "Amy Lee", 5)}, {u("Amy Lee"), u("amy lee")}},                  // songs
        {{row(1, "amy lee", 2, "2024-01-01"), row(2, "AMY LEE", 2, "2024-06-01")}, {u("AMY LEE"), u("amy lee")}},  // later song
        {{row(1, "amy lee"), row(2, "aMY LEE"), row(3, "Amy Lee")}, {u("Amy Lee"), u("aMY LEE"), u("amy lee")}},  // tidy, then capitals
        {{row(1, "amy-lee"), row(2, "amy lee")}, {u("amy-lee"), u("amy lee")}},                           // all equal: as given
    };
    for (const Case& c : cases) {
        const QList<LookalikeGroup> g = find_lookalikes(c.rows, {});
        ASSERT_EQ(g.size(), 1);
        EXPECT_EQ(names_of(g[0].members), c.want);
    }
}

// Computes the expected pairs by brute force over all keys and compares them with the finder's
// typo groups. A shortcut in the finder that drops a real pair, or lets a wrong one in, shows up
// as a difference.
TEST(Lookalikes, QuickRejectionsFindTheSamePairsAsTheRuleAlone) {
    // Made-up names from a few syllables, with typos, so that many keys look alike.
    const char* const syl[] = {"ka", "ri", "to", "ma", "len", "an", "el", "ris", "ta", "n"};
    // A fixed seed gives the same 600 names on each run, so a failure can be repeated.
    QRandomGenerator rng(11);
    QList<SingerRow> rows;
    for (int i = 0; i < 600; ++i) {
        QString name;
        // One or two words of two to four syllables each. The upper bound of bounded() is
        // exclusive, so bounded(2) yields 0 or 1 and bounded(3) yields 0 to 2.
        for (int w = 0, words = 1 + int(rng.bounded(2)); w < words; ++w) {
            if (w) name += QLatin1Char(' ');
            for (int k = 0, n = 2 + int(rng.bounded(3)); k < n; ++k) name += QLatin1String(syl[rng.bounded(10)]);
        }
        rows.append(row(i + 1, name.toUtf8().constData()));
    }
    QStringList keys;
    for (const SingerRow& r : rows) keys << fold(r.name);
    // Names with the same key belong to sure groups, which this test leaves aside. Left in,
    // duplicates would also list a pair several times.
    keys.removeDuplicates();
    // Sorted keys put the smaller key of a pair first. The finder's pairs are sorted with the same
    // comparison below, so both sides build the same "x/y" text.
    std::sort(keys.begin(), keys.end(), code_point_less);
    QStringList want;
    // The first-letter and length conditions belong to the expected result: pairs that fail them
    // are not typo groups, whatever _probably_same says. The lengths may differ by at most 2.
    for (qsizetype i = 0; i < keys.size(); ++i)
        for (qsizetype j = i + 1; j < keys.size(); ++j)
            if (keys[i][0] == keys[j][0] && std::abs(keys[i].size() - keys[j].size()) <= 2 && _probably_same(keys[i], keys[j]))
                want << keys[i] + QLatin1Char('/') + keys[j];
    QStringList got;
    for (const LookalikeGroup& g : find_lookalikes(rows, {})) {
        if (g.sure) continue;
        QStringList pair;
        // A group lists names, and several may share a key. Folding and removing duplicates brings
        // it back to the two keys it was made from.
        for (const SingerRow& m : g.members) pair << fold(m.name);
        pair.removeDuplicates();
        std::sort(pair.begin(), pair.end(), code_point_less);
        got << pair.join(QLatin1Char('/'));
    }
    // Two empty lists would compare equal, so this makes sure the names really produced enough
    // pairs to compare.
    ASSERT_GT(want.size(), 20);
    // The finder returns groups in its own order, which is checked elsewhere; here only the set of
    // pairs matters.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

// ---- snapshot and finders -----------------------------------------------------------------

class ShowFile : public ::testing::Test {
protected:
    // The random part in the directory name gives each test a file of its own. The path is kept
    // because the locking test opens a second connection to the same file.
    void SetUp() override {
        path = test::make_temp_dir(QStringLiteral("clean-") + QUuid::createUuid().toString(QUuid::Id128).left(8)) +
               QStringLiteral("/show.db");
        con = test::open_show_db(path);
    }
    // A null created or notes is stored as SQL NULL, since bind() without a value binds NULL. The
    // returned row id is the singer's id used in the other tables.
    qint64 singer(const char* name, const char* created = "2024-01-01 20:00:00", const char* notes = nullptr) {
        SQLite::Statement q(*con, "INSERT INTO singers(name, created, notes) VALUES (?,?,?)");
        q.bind(1, name);
        if (created) q.bind(2, created); else q.bind(2);
        if (notes) q.bind(3, notes); else q.bind(3);
        q.exec();
        return con->getLastInsertRowid();
    }
    void sql(const QString& s) { con->exec(s.toStdString()); }
    // Reads the first column of the first row, so it also serves to fetch a single id or flag, not
    // just a COUNT.
    qint64 count(const QString& s) { return con->execAndGet(s.toStdString()).getInt64(); }
    QString one(const QString& s) { return QString::fromStdString(con->execAndGet(s.toStdString()).getString()); }
    QString path;
    std::unique_ptr<SQLite::Database> con;
};

// Noon UTC on 1 June 2025, the "now" from which the dates in the finder tests are counted.
QDateTime fixed_now() { return QDateTime(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc()); }

TEST_F(ShowFile, LoadReadsCountsLastSongNotesAndTheBusySet) {
    EXPECT_TRUE(load(*con).rows.isEmpty());
    // Bob is saved first and without a save time or notes. The list below starts with Alice, so
    // rows come by name and not by insertion.
    const qint64 a = singer("bob", nullptr, nullptr);
    const qint64 b = singer("Alice");
    const qint64 c = singer("carl");
    // Alice has two timed songs; Carl has one without a time. Carl's still counts as sung but
    // leaves the last time unset.
    sql(QStringLiteral("INSERT INTO history(singer_id, title, sung_at) VALUES (%1,'x','2024-02-01 21:00:00'),"
                       "(%1,'y','2024-03-01 21:00:00'),(%2,'z',NULL)").arg(b).arg(c));
    sql(QStringLiteral("INSERT INTO rotation(pos, singer_id) VALUES (0, %1)").arg(a));
    sql(QStringLiteral("INSERT INTO queue(singer_id, path, pos) VALUES (%1, '/s.mp3', 0)").arg(c));
    const Snapshot s = load(*con);
    ASSERT_EQ(names_of(s.rows), (QStringList{u("Alice"), u("bob"), u("carl")}));
    EXPECT_EQ(s.rows[0].sung, 2);
    EXPECT_EQ(s.rows[0].last_sung, u("2024-03-01 21:00:00"));
    EXPECT_EQ(s.rows[1].sung, 0);
    EXPECT_FALSE(s.rows[1].last_sung.has_value());
    EXPECT_FALSE(s.rows[1].created.has_value());
    EXPECT_EQ(s.rows[1].notes, QString(""));
    EXPECT_EQ(s.rows[2].sung, 1);
    EXPECT_FALSE(s.rows[2].last_sung.has_value());  // history without times
    // Bob is busy through the rotation and Carl through the queue; either is enough.
    EXPECT_EQ(s.busy, (QSet<qint64>{a, c}));
}

TEST(SingerStamps, ParseTable) {
    // The date decides whether there is a result at all: "2024-02-30" gives none. A time that
    // cannot be read only costs the time, and the result is midnight of that day. Fractions are
    // dropped, so 33.250 seconds become 33.
    struct Case { std::optional<QString> in; std::optional<QDateTime> out; };
    auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return std::optional<QDateTime>(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()));
    };
    const Case cases[] = {
        {u("2024-05-01 20:15:33.250"), at(2024, 5, 1, 20, 15, 33)},
        {u("2024-05-01 20:15"), at(2024, 5, 1, 20, 15)},
        {u("2024-05-01"), at(2024, 5, 1)},
        {u("2024-05-01T20:15:33"), at(2024, 5, 1)},
        {u("2024-5-1 8:05"), at(2024, 5, 1, 8, 5)},
        {u("2024-05-01   20:15:33"), at(2024, 5, 1)},  // a wide blank pushes the time past the cut
        {u("05/01/2024"), std::nullopt},
        {u("2024-02-30"), std::nullopt},
        {u("2024-05-01 24:00:00"), at(2024, 5, 1)},  // no hour 24: the date alone
        {u(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(_parse(c.in), c.out) << c.in.value_or(u("(null)")).toStdString();
}

TEST(SingerFinders, NeverSangAndLongGone) {
    // The clock is set outside this test's own objects, so it stays fixed until it is taken away
    // at the end.
    set_clock(fixed_now);
    auto saved = [](qint64 id, std::optional<QString> created) {
        SingerRow r = row(id, "x");
        r.created = std::move(created);
        return r;
    };
    const QList<SingerRow> unsung = {
        saved(1, u("2025-05-31 12:00:00")),  // exactly one day: listed
        saved(2, u("2025-05-31 12:00:01")),  // under a day: not yet
        saved(3, std::nullopt),              // no save time: listed
        saved(4, u("someday")),              // unreadable: listed
        saved(5, u("2020-01-01")),           // busy
    };
    QList<qint64> ids;
    // Only the busy set keeps singer 5 out; the save time from 2020 is old enough.
    for (const SingerRow& r : find_unsung(unsung, {5})) ids << r.id;
    EXPECT_EQ(ids, (QList<qint64>{1, 3, 4}));

    // The first two dates stand on either side of the limit for 10 months. Since 303 days is not
    // yet enough, a month cannot be taken as 30 days, which would set the limit at 300.
    const QList<SingerRow> sang = {
        row(1, "a", 3, "2024-07-31 12:00:00"),  // 305 days ago: listed for 10 months
        row(2, "b", 3, "2024-08-02 12:00:00"),  // 303 days ago: not
        row(3, "c", 3, nullptr),                // sang, no readable time: never
        row(4, "d", 0, nullptr),                // never sang: the other list's
        row(5, "e", 3, "2020-01-01"),           // busy
    };
    ids.clear();
    for (const SingerRow& r : find_inactive(sang, {5}, 10)) ids << r.id;
    EXPECT_EQ(ids, (QList<qint64>{1}));
    // The busy set is empty now, so singer 5 can be listed: from 2020-01-01 to the fixed date is
    // 1978 days, more than 1826.
    EXPECT_EQ(find_inactive(sang, {}, 60).size(), 1);  // 1826 days: only the 2020 singer
    set_clock(nullptr);
}

// ---- capitals -------------------------------------------------------------------------------

TEST(Capitals, NiceCapsTable) {
    // Letters are only raised, never lowered, so "McDONALD" stays. Small words such as "de" and
    // "van" stay low only between other words. Blanks split off empty words that count as first or
    // last: in " van dyke" the "van" is no longer first and stays low, and in "ana de " the "de"
    // is no longer last. An apostrophe starts a new capital, a hyphen does not. The sharp s
    // becomes two letters, so the result can be longer than the input.
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"dana r.", "Dana R."},         {"tomas de la cruz", "Tomas de la Cruz"},
        {"de la cruz", "De la Cruz"},   {"anna van", "Anna Van"},
        {"ana e silva", "Ana e Silva"}, {"o'neil", "O'Neil"},
        {"o\u2019hara", "O\u2019Hara"}, {"mary-kate", "Mary-kate"},
        {"mcKay", "McKay"},             {"KC and jo", "KC And Jo"},
        {"dj 2", "Dj 2"},               {"\u00e9lodie", "\u00c9lodie"},
        {"jo  ellis", "Jo  Ellis"},     {"", ""},
        {"   ", "   "},                 {" van dyke", " van Dyke"},
        {"van dyke", "Van Dyke"},       {"ana de ", "Ana de "},
        {"de", "De"},                   {"o'", "O'"},
        {"o'3", "O'3"},                 {"DJ Jen McDONALD", "DJ Jen McDONALD"},
        {"\u00dfam", "SSam"},           {"\u2170v", "\u2170v"},  // small roman numeral: not a letter
    };
    for (const Case& c : cases) EXPECT_EQ(nice_caps(u(c.in)), u(c.out)) << c.in;
}

TEST(Capitals, FindCapsSkipsBusyTidyAndTakenNames) {
    // Raising the first letter of "éva" would give the name of row 5, so no fix is offered for it.
    const QList<SingerRow> rows = {row(1, "amy lee"), row(2, "Bo Ray"), row(3, "cy"), row(4, "\u00e9va"),
                                   row(5, "\u00c9va")};
    const auto found = find_caps(rows, {3});
    ASSERT_EQ(found.size(), 1);  // "Éva" is taken (also when its singer is busy), "cy" is busy, "Bo Ray" is tidy
    EXPECT_EQ(found[0].first.id, 1);
    EXPECT_EQ(found[0].second, u("Amy Lee"));
    EXPECT_EQ(find_caps(rows, {3, 5}).size(), 1);
}

// ---- merging and removing -------------------------------------------------------------------

TEST_F(ShowFile, MergeMovesEverythingOntoTheKeptSinger) {
    const qint64 keep = singer("Dana R.", "2024-01-01 20:00:00", "");
    const qint64 o1 = singer("dana r", "2024-01-01 20:00:00", "  Sings low ");
    const qint64 o2 = singer("Dana-R", "2024-01-01 20:00:00", "Brings friends");
    const qint64 o3 = singer("dana.r", "2024-01-01 20:00:00", "Sings low");
    // The kept singer may be busy tonight; the others are not (a queued song would make them busy).
    for (int p = 0; p < 3; ++p) sql(QStringLiteral("INSERT INTO queue(singer_id, path, pos) VALUES (%1, 'k%2', %2)").arg(keep).arg(p));
    // All three songs belong to the singers being merged away; the kept singer has none of their
    // own.
    sql(QStringLiteral("INSERT INTO history(singer_id, title) VALUES (%1,'a'),(%1,'b'),(%2,'c')").arg(o1).arg(o2));
    // The kept singer's own entry wins, then the first singer in the merge list who has one. For
    // s1 that is 1 over 5, for s2 it is 2 from o1 over 3 from o2, and s3 comes from o2 as 4.
    sql(QStringLiteral("INSERT INTO prefs VALUES (%1,'s1',1,100),(%2,'s1',5,100),(%2,'s2',2,90),(%3,'s2',3,80),(%3,'s3',4,100)")
            .arg(keep).arg(o1).arg(o2));
    sql(QStringLiteral("INSERT INTO rotation(pos, singer_id) VALUES (0, %1)").arg(keep));
    sql(QStringLiteral("INSERT INTO singer_aliases(alias, singer_id) VALUES ('dr', %1)").arg(o2));
    requests::ensure_table(*con);
    sql(QStringLiteral("INSERT INTO phone_links VALUES ('p1', %1, 1.0, 1)").arg(o1));
    sql(QStringLiteral("INSERT INTO phone_history_sent VALUES (%1, 'x'), (%2, 'y')").arg(keep).arg(o1));

    // The kept singer's own id in the list is passed over and not deleted. The 3 stands for the
    // three history rows moved, not for the three singers: the next test merges two singers
    // without songs and gets 0.
    EXPECT_EQ(merge(*con, keep, {keep, o1, o2, o3}), std::optional<int>(3));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM singers")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM history WHERE singer_id=%1").arg(keep)), 3);
    EXPECT_EQ(one(QStringLiteral("SELECT group_concat(path || ':' || pos, ' ') FROM (SELECT * FROM queue ORDER BY pos)")),
              u("k0:0 k1:1 k2:2"));
    EXPECT_EQ(one(QStringLiteral("SELECT group_concat(song_key || '=' || key, ' ') FROM (SELECT * FROM prefs ORDER BY song_key)")),
              u("s1=1 s2=2 s3=4"));
    // Added notes are trimmed, so "  Sings low " goes in as "Sings low" and the same note from o3
    // is not added again. The empty note of the kept singer leaves no blank line in front.
    EXPECT_EQ(one(QStringLiteral("SELECT notes FROM singers")), u("Sings low\nBrings friends"));
    EXPECT_EQ(count(QStringLiteral("SELECT singer_id FROM singer_aliases")), keep);
    EXPECT_EQ(count(QStringLiteral("SELECT singer_id FROM phone_links")), keep);
    // The link was stored with pushed = 1; moving it to another singer sets it back to 0.
    EXPECT_EQ(count(QStringLiteral("SELECT pushed FROM phone_links")), 0);
    // The rows of both the kept and the merged singer go, because the kept singer's history has
    // changed.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM phone_history_sent")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rotation")), 1);

    // Nothing to merge is a success with 0. The empty optional is kept for a merge refused because
    // a singer is busy.
    EXPECT_EQ(merge(*con, keep, {}), std::optional<int>(0));
    EXPECT_EQ(merge(*con, keep, {keep}), std::optional<int>(0));
}

TEST_F(ShowFile, MergeKeepsNotesAsWrittenAndFailsWholeOnAMissingKeeper) {
    const qint64 keep = singer("a", "2024-01-01", "Loud ");
    const qint64 other = singer("b", "2024-01-01", "Loud");
    const qint64 blank = singer("c", "2024-01-01", " \t ");
    EXPECT_EQ(merge(*con, keep, {other, blank}), std::optional<int>(0));
    // The kept note is not trimmed and keeps its trailing blank. It therefore differs from the
    // other singer's "Loud", which is added on a new line. The note of blanks adds nothing.
    EXPECT_EQ(one(QStringLiteral("SELECT notes FROM singers WHERE id=%1").arg(keep)), u("Loud \nLoud"));

    const qint64 x = singer("x");
    sql(QStringLiteral("INSERT INTO history(singer_id, title) VALUES (%1, 't')").arg(x));
    // No singer has the id 999. The call must fail as a whole, so x and the song must both still
    // be there afterwards.
    EXPECT_THROW(merge(*con, 999, {x}), Error);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM singers WHERE id=%1").arg(x)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM history WHERE singer_id=%1").arg(x)), 1);
    // SQLite reports autocommit as nonzero only outside a transaction. One left open would hold up
    // later writes on this connection.
    EXPECT_TRUE(con->getHandle() && sqlite3_get_autocommit(con->getHandle()));  // no transaction left open
}

TEST_F(ShowFile, ChangesLeaveSingersWhoBecameBusyAlone) {
    const qint64 keep = singer("amy lee");
    const qint64 other = singer("Amy Lee!");
    // The snapshot shows both singers as free. The calls below must look again for themselves, as
    // the queue entry is added after this point.
    const Snapshot before = load(*con);
    EXPECT_TRUE(before.busy.isEmpty());
    // Signed up on a phone while the cleaner was open.
    sql(QStringLiteral("INSERT INTO queue(singer_id, path, pos) VALUES (%1, '/a.mp3', 0)").arg(other));
    EXPECT_EQ(merge(*con, keep, {other}), std::nullopt);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM singers")), 2);
    // The free singer is removed and the busy one skipped, so one call can do part of its list. A
    // merge with a busy singer is refused entirely instead.
    EXPECT_EQ(remove(*con, {keep, other}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM singers")), 1);
    // The new name differs only in capitals, yet a busy singer is not renamed either.
    EXPECT_EQ(rename_all(*con, {{other, u("AMY LEE!")}}), 0);
    EXPECT_EQ(one(QStringLiteral("SELECT name FROM singers")), u("Amy Lee!"));
}

TEST_F(ShowFile, RemoveDeletesEverythingThatNamesTheSinger) {
    const qint64 gone = singer("gone");
    const qint64 stays = singer("stays");
    sql(QStringLiteral("INSERT INTO history(singer_id, title) VALUES (%1,'a'),(%2,'b')").arg(gone).arg(stays));
    sql(QStringLiteral("INSERT INTO prefs VALUES (%1,'s',1,100),(%2,'s',1,100)").arg(gone).arg(stays));
    sql(QStringLiteral("INSERT INTO singer_aliases(alias, singer_id) VALUES ('g', %1), ('s', %2)").arg(gone).arg(stays));
    requests::ensure_table(*con);
    sql(QStringLiteral("INSERT INTO phone_links VALUES ('p1', %1, 1.0, 1)").arg(gone));
    sql(QStringLiteral("INSERT INTO form_requests(phone, phone_sid) VALUES ('p1', %1)").arg(gone));

    EXPECT_EQ(remove(*con, {}), 0);
    // The result counts the ids that were not skipped as busy, not the rows deleted: 4242 has no
    // row and is still included.
    EXPECT_EQ(remove(*con, {gone, 4242}), 2);  // an unknown id still counts
    for (const char* table : {"history", "prefs", "singer_aliases", "phone_links"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE singer_id=%2").arg(QLatin1String(table)).arg(gone)), 0)
            << table;
    // One row is left in the table, the other singer's, so the delete was limited to the given id.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM history")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM singer_aliases")), 1);
    // The phone link is deleted, but its phone is noted in phone_unlinks.
    EXPECT_EQ(one(QStringLiteral("SELECT phone FROM phone_unlinks")), u("p1"));
    // The request itself is kept; only its reference to the removed singer is cleared.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM form_requests WHERE phone_sid IS NULL")), 1);
}

TEST_F(ShowFile, RenamesAreAllOrNothing) {
    const qint64 a = singer("amy");
    // This name and the next can be stored side by side although they differ only in the case of
    // the first letter. That is what makes the clash below possible.
    const qint64 b = singer("\u00e9va");
    singer("\u00c9va");
    EXPECT_EQ(rename_all(*con, {}), 0);
    // As with remove, an unknown id is counted without an error.
    EXPECT_EQ(rename_all(*con, {{a, u("Amy")}, {4242, u("Nobody")}}), 2);
    EXPECT_EQ(one(QStringLiteral("SELECT name FROM singers WHERE id=%1").arg(a)), u("Amy"));
    // A case change outside ASCII meets another singer's name: nothing of the call stays.
    EXPECT_THROW(rename_all(*con, {{a, u("AMY")}, {b, u("\u00c9va")}}), Error);
    // The failing call had "AMY" for this singer ahead of the clashing name. Finding "Amy" shows
    // that the earlier rename was taken back too.
    EXPECT_EQ(one(QStringLiteral("SELECT name FROM singers WHERE id=%1").arg(a)), u("Amy"));
    EXPECT_EQ(one(QStringLiteral("SELECT name FROM singers WHERE id=%1").arg(b)), u("\u00e9va"));
}

TEST_F(ShowFile, ALockedDatabaseFailsEachCallAndChangesNothing) {
    const qint64 a = singer("amy");
    const qint64 b = singer("amy!");
    // Each blocked call gives up after about 50 ms, which keeps the test short.
    con->exec("PRAGMA busy_timeout=50");
    auto other = db::connect(path);
    // Takes the write lock at once, without changing anything. It needs a second connection,
    // because a connection is not blocked by its own lock.
    other->exec("BEGIN IMMEDIATE");
    EXPECT_THROW(merge(*con, a, {b}), Error);
    EXPECT_THROW(remove(*con, {a}), Error);
    EXPECT_THROW(rename_all(*con, {{a, u("Amy")}}), Error);
    // Frees the lock before the checks, which then read what the three failed calls left behind.
    other->exec("ROLLBACK");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM singers")), 2);
    EXPECT_EQ(one(QStringLiteral("SELECT name FROM singers WHERE id=%1").arg(a)), u("amy"));
}

}  // namespace
}  // namespace VELMORA_UNITY_ID

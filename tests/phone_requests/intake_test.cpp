/*
 * Checks how one received entry becomes a row, how long texts are cut and how the status line is
 * worded. The tests pass Json built in place straight to free functions of phone_requests, with no
 * database, window or server, so no state passes from one test to the next. The arrival time is an
 * argument, which keeps the results independent of the clock. Expected times are built from local
 * time, as the row's text is local too. Where a test walks a table, a failure names the case by
 * its label or its dumped Json.
 */
#include "velmora/base/json.h"
#include "velmora/phone_requests/live_requests.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// The half second lets the arrival-time cases show that the fraction is dropped: the text expected
// there is that of 1'800'000'000.
const double NOW = 1'800'000'000.5;

// 04 March 2026, 21:05:09 local time.
qint64 march_night() { return QDateTime(QDate(2026, 3, 4), QTime(21, 5, 9)).toSecsSinceEpoch(); }

}  // namespace

TEST(LiveIntake, RequestsReadIntoRows) {
    struct Case {
        const char* what;
        Json entry;
        // False when the title is blank after trimming; the text columns of such a case are not
        // compared.
        bool store;
        const char* raw;
        const char* name;
        const char* query;
        const char* note;
    };
    // The uneven white space is part of the test: runs of blanks, tabs and line breaks become one
    // blank and the ends are trimmed, so "  Ann \t  Lee " reads as "Ann Lee".
    const Json base = {{"id", 7}, {"name", "  Ann \t  Lee "}, {"artist", "The   Examples"}, {"title", " Blue\nRoad "},
                       {"at", march_night()}, {"in_book", true}};
    // Works on a copy of the base entry, so a case differs from it just in the fields it lists. A
    // discarded value removes the key, because null has to stay usable as a field value of its
    // own.
    auto with = [&](std::initializer_list<std::pair<const char*, Json>> changes) {
        Json e = base;
        for (const auto& [k, v] : changes) {
            if (v.is_discarded()) e.erase(k);
            else e[k] = v;
        }
        return e;
    };
    const Json drop(Json::value_t::discarded);
    // A key change is taken out of the name or title and put in the note, while raw keeps it as
    // received: "Sam down 2" with the note "duet" gives the name "Sam" and the note "duet (down
    // 2)". An in_book of null counts as not in the songbook, just like false.
    const Case cases[] = {
        {"white space", base, true, "\U0001F4F1 Ann Lee - Blue Road - The Examples", "Ann Lee", "The Examples - Blue Road", ""},
        {"no artist, not in book", with({{"artist", drop}, {"in_book", false}}), true,
         "\U0001F4F1 Ann Lee - Blue Road  (not in songbook)", "Ann Lee", "Blue Road", ""},
        {"in_book null", with({{"in_book", nullptr}}), true, "\U0001F4F1 Ann Lee - Blue Road - The Examples  (not in songbook)",
         "Ann Lee", "The Examples - Blue Road", ""},
        {"empty title", with({{"title", "   "}}), false, "", "", "", ""},
        {"title as number", with({{"title", 1999}, {"artist", ""}}), true, "\U0001F4F1 Ann Lee - 1999", "Ann Lee", "1999", ""},
        {"key in the song", with({{"title", "Wagon Wheel (down 2)"}, {"artist", nullptr}}), true,
         "\U0001F4F1 Ann Lee - Wagon Wheel (down 2)", "Ann Lee", "Wagon Wheel", "down 2"},
        {"key in the name", with({{"name", "Sam down 2"}, {"note", "duet"}}), true,
         "\U0001F4F1 Sam down 2 - Blue Road - The Examples", "Sam", "The Examples - Blue Road", "duet (down 2)"},
        {"note kept as typed", with({{"note", "  two  blanks "}}), true, "\U0001F4F1 Ann Lee - Blue Road - The Examples",
         "Ann Lee", "The Examples - Blue Road", "  two  blanks "},
        {"no name", with({{"name", drop}}), true, "\U0001F4F1  - Blue Road - The Examples", "", "The Examples - Blue Road", ""},
    };
    for (const Case& c : cases) {
        const phone_requests::IncomingRequest r = phone_requests::read_request(c.entry, NOW);
        // Checked before the skip below, since an entry that is not stored still has an id that
        // counts towards the acknowledgement.
        EXPECT_EQ(r.id, 7) << c.what;
        EXPECT_EQ(r.store, c.store) << c.what;
        if (!c.store) continue;
        EXPECT_EQ(r.raw, u8(c.raw)) << c.what;
        EXPECT_EQ(r.name, u8(c.name)) << c.what;
        EXPECT_EQ(r.query, u8(c.query)) << c.what;
        EXPECT_EQ(r.note, u8(c.note)) << c.what;
        EXPECT_EQ(r.ts, QStringLiteral("03/04/2026 21:05:09")) << c.what;
        EXPECT_EQ(r.phone, QString()) << c.what;
        EXPECT_FALSE(r.sid) << c.what;
    }
}

// QString counts UTF-16 units and an emoji takes two of them, so a cut made by units could leave
// half a character. This name has 43 code points in 44 units.
TEST(LiveIntake, CutsCountCodePoints) {
    // 39 letters then an emoji: the emoji is the 40th character and stays whole.
    const QString name = QString(39, u'a') + QStringLiteral("\U0001F3A4") + QStringLiteral("bcd");
    // All three limits are exceeded here: 40 code points for the name, 140 for the note and 40 for
    // the phone.
    const phone_requests::IncomingRequest r = phone_requests::read_request(
        Json{{"name", name.toStdString()}, {"title", "T"}, {"note", QString(200, u'n').toStdString()},
             {"phone", (QString(40, u'p') + QStringLiteral("\U0001F4F1")).toStdString()}},
        NOW);
    EXPECT_EQ(r.name, QString(39, u'a') + QStringLiteral("\U0001F3A4"));
    // The raw line is built from the cut name, not from the name as received.
    EXPECT_TRUE(r.raw.startsWith(QStringLiteral("\U0001F4F1 ") + r.name + QStringLiteral(" - T")));
    EXPECT_EQ(r.note, QString(140, u'n'));
    EXPECT_EQ(r.phone, QString(40, u'p'));
    // The emoji falls just past the cut: no half of it is left behind.
    EXPECT_EQ(phone_requests::cut_code_points(QString(40, u'x') + QStringLiteral("\U0001F3A4"), 40), QString(40, u'x'));
    // One code point is kept, which is two UTF-16 units.
    EXPECT_EQ(phone_requests::cut_code_points(QStringLiteral("\U0001F3A4\U0001F3A4"), 1), QStringLiteral("\U0001F3A4"));
    EXPECT_EQ(phone_requests::cut_code_points(QString(), 5), QString());
}

TEST(LiveIntake, IdsTimesAndSingerIds) {
    struct Case { Json id; qint64 want; };
    // Digits in a string are read as a number and 9.8 is truncated to 9; null and text that is no
    // number give 0. The empty title shows that the id is read even when the entry is not to be
    // stored.
    for (const Case& c : {Case{7, 7}, Case{"12", 12}, Case{nullptr, 0}, Case{"x9", 0}, Case{9.8, 9}, Case{0, 0}})
        EXPECT_EQ(phone_requests::read_request(Json{{"id", c.id}, {"title", ""}}, NOW).id, c.want) << c.id.dump();

    // A request without "at" takes the arrival time, to the second.
    const QString arrival = QDateTime::fromSecsSinceEpoch(1'800'000'000).toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    // Null, zero, text and a number far beyond the 64-bit range all fall back to the arrival time.
    for (const Json& at : {Json(nullptr), Json(0), Json("soon"), Json(1e30)})
        EXPECT_EQ(phone_requests::read_request(Json{{"title", "T"}, {"at", at}}, NOW).ts, arrival) << at.dump();
    // The fraction is cut, not rounded: 9.9 seconds still reads as 09.
    EXPECT_EQ(phone_requests::read_request(Json{{"title", "T"}, {"at", double(march_night()) + 0.9}}, NOW).ts,
              QStringLiteral("03/04/2026 21:05:09"));

    struct Sid { Json sid; std::optional<qint64> want; };
    // Only a positive whole number counts, given as a number or as plain digits. A leading blank,
    // a fraction, a boolean or a value too large for 64 bits gives no singer id rather than a
    // nearby one.
    const Sid sids[] = {{17, 17}, {"17", 17}, {-3, std::nullopt}, {17.5, std::nullopt}, {"abc", std::nullopt},
                        {0, std::nullopt}, {"", std::nullopt}, {" 17", std::nullopt}, {true, std::nullopt},
                        {"99999999999999999999999", std::nullopt}, {nullptr, std::nullopt}};
    for (const Sid& s : sids)
        EXPECT_EQ(phone_requests::read_request(Json{{"title", "T"}, {"sid", s.sid}, {"phone", "p-42"}}, NOW).sid, s.want) << s.sid.dump();
}

TEST(LiveIntake, StatusLineNamesTheLastEntryReceived) {
    EXPECT_EQ(phone_requests::intake_status(3, Json{{"name", "Ann"}, {"title", "Blue Road"}}),
              u8("\U0001F4F1 3 phone requests: Ann - Blue Road"));
    EXPECT_EQ(phone_requests::intake_status(1, Json{{"name", "Ann"}, {"title", "Blue Road"}}),
              u8("\U0001F4F1 1 phone request: Ann - Blue Road"));
    // A missing or empty name shows as "?", while a null title leaves nothing after the dash. The
    // title's blanks stay as received here, unlike in a stored row.
    EXPECT_EQ(phone_requests::intake_status(2, Json{{"title", nullptr}}), u8("\U0001F4F1 2 phone requests: ? - "));
    EXPECT_EQ(phone_requests::intake_status(2, Json{{"name", ""}, {"title", "  x "}}), u8("\U0001F4F1 2 phone requests: ? -   x "));
}

TEST(LiveIntake, ReplyTextOfValues) {
    struct Case { Json v; const char* text; };
    // Zero, booleans, null and containers all read as empty text; a non-zero number and a string
    // keep their text.
    const Case cases[] = {{true, ""},   {false, ""}, {0, ""},      {0.0, ""},
                          {5, "5"},     {"", ""},    {"a", "a"},    {Json::array(), ""},
                          {Json::array({1}), ""}, {Json::object(), ""}, {nullptr, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(phone_requests::reply_text(c.v), u8(c.text)) << c.v.dump();
    }
}
}  // namespace VELMORA_UNITY_ID

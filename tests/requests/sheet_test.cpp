/*
 * Tests how a sign-up sheet's CSV text becomes request rows. Header texts are mapped to column
 * roles, the cells are gathered into rows by those roles, and separate helpers read the time
 * stamps and strip clutter from typed song requests. Malformed CSV must raise an error, while a
 * sheet that merely holds no sign-ups gives an empty list.
 */
#include "velmora/requests/sheet.h"

#include "velmora/base/errors.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using requests::SignupRow;

TEST(Sheet, HeadersGiveColumnRoles) {
    // An empty role means the column is ignored. Capitals and outer spaces don't matter, but
    // "Timestamp" must be the whole header: "Timestamp (local)" gets no role.
    const std::pair<const char*, const char*> cases[] = {
        {"Timestamp", "ts"}, {"  TIMESTAMP ", "ts"}, {"ts", ""}, {"Timestamp (local)", ""},
        {"Song Name", "combined"}, {"Artist Name", "combined"}, {"Name & Song", "combined"},
        {"Song & Artist", "song"}, {"What song? (Title - Artist)", "song"},
        {"Song Title", "title"}, {"Song Request", "title"},
        {"Stage name", "name"}, {"First name", "name"}, {"ÉTAPE NAME", "name"},
        {"Anything else?", "note"}, {"Comments for the host", "note"},
        {"Multiple songs?", ""}, {"Tip (Venmo/Cash App)", ""}, {"Column 7", ""}, {"Email Address", ""},
        {"Key change?", ""}, {"", ""}, {"Artist", "artist"},
    };
    for (const auto& [header, role] : cases) {
        EXPECT_EQ(requests::_kind(QString::fromUtf8(header)), QString::fromUtf8(role)) << header;
    }
}

TEST(Sheet, AnAwkwardSheetIsReadByItsHeaders) {
    // First and last name both have the role "name", and the first filled cell wins: "Ada" in one
    // row, "Bo" in the next. The blank line and the row with only a note and a tip give no entry,
    // cells beyond the headers are ignored, and the last row needs no line end.
    const QString text = QStringLiteral(
        "Timestamp,First name,Last name,Song & Artist,Anything else?,Tip\r\n"
        "3/4/2025 21:05:33,Ada,Lovelace,\"Crown, by Juno Reed\",\"say \"\"hi\"\"\",5\r\n"
        "\r\n"
        "3/4/2025 21:06:00,,Bo,\"Line one\nline two\n\"\n"
        "3/4/2025 21:07:00,,,,just a note,10\n"
        "3/4/2025 21:08:00,Cy,,Song,,,extra,cells\n"
        ",  Dee  ");
    const QList<SignupRow> rows = requests::parse_sheet(text);
    const QList<SignupRow> expected = {
        {"3/4/2025 21:05:33", "Ada", "", "", "Crown, by Juno Reed", "", "say \"hi\""},
        {"3/4/2025 21:06:00", "Bo", "", "", "Line one\nline two", "", ""},
        {"3/4/2025 21:08:00", "Cy", "", "", "Song", "", ""},
        {"", "Dee", "", "", "", "", ""},
    };
    // Stops here on a wrong count, as the loop below indexes both lists by the same position.
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].values(), expected[i].values()) << i;
}

TEST(Sheet, EmptyAndUnreadableSheets) {
    // The third text starts with a blank line, which is taken as the header row, so "Name" below
    // it names no column.
    for (const char* text : {"", "Timestamp,Name\n", "\nName\nAda\n"}) {
        EXPECT_TRUE(requests::parse_sheet(QString::fromUtf8(text)).isEmpty()) << text;
    }
    // A carriage return without a line feed and a quote that is never closed are errors, even at
    // the very end of the text.
    for (const char* text : {"Name\rAda\n", "Name\n\"Ada\n", "Name\nAda\r"}) {
        EXPECT_THROW(requests::parse_sheet(QString::fromUtf8(text)), Error) << text;
    }
    // Text after a closing quote stays in the field.
    EXPECT_EQ(requests::parse_sheet(QStringLiteral("Name\n\"Ada\" L\n")).value(0).name, "Ada L");
}

TEST(Sheet, TimeStamps) {
    // Slashed dates are read month first, and day first only when that can't work: 3/4 is 4 March,
    // 25/12 is 25 December, and 13/13 fails both ways. Seconds may be left out, the time may not.
    const std::pair<const char*, const char*> cases[] = {
        {"3/4/2025 21:05:33", "2025-03-04 21:05:33"}, {"25/12/2024 18:00:00", "2024-12-25 18:00:00"},
        {"2025-03-04 21:05:33", "2025-03-04 21:05:33"}, {" 3/4/2025\u00a0 21:05:33 ", "2025-03-04 21:05:33"},
        {"3/4/2025 21:05", "2025-03-04 21:05:00"}, {"03/04/2025 1:2:3", "2025-03-04 01:02:03"},
        {"3/4/2025", ""}, {"3/4/25 21:05:33", ""}, {"2/29/2023 10:00:00", ""}, {"3/4/2025 9:05:07 PM", ""},
        {"2025-03-04T21:05:33", ""}, {"3/4/2025 24:00:00", ""}, {"13/13/2025 10:00:00", ""}, {"", ""},
    };
    for (const auto& [in, out] : cases) {
        const auto got = requests::parse_ts(QString::fromUtf8(in));
        EXPECT_EQ(got ? got->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(), QString::fromUtf8(out)) << in;
    }
}

TEST(Sheet, CleaningTypedRequests) {
    // Underscores become spaces before words are dropped, so "blue_skies.mp3" loses only
    // "skies.mp3". A word followed by a number goes with it, like a disc number: "Summer of 1985"
    // keeps just "Summer", and "Room 101" leaves nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"Blue_Skies_Karaoke_HD", "Blue Skies"}, {"Blue Skies W/Lyrics 720p", "Blue Skies"},
        {"Blue Skies with lyrics", "Blue Skies"}, {"Blue Skies with lyric", "Blue Skies with"},
        {"Blue Skies (Karaoke Version)", "Blue Skies ( Version)"}, {"Blue Skies - Official Music Video", "Blue Skies -"},
        {"blue_skies.mp3", "blue"}, {"Café.mp3 Blue Skies", "Blue Skies"}, {"ABC1234-05 Blue Skies", "Blue Skies"},
        {"Summer of 1985", "Summer"}, {"Room 101", ""}, {"\u201cBlue Skies\u201d", "\"Blue Skies\""},
        {"Don\u2019t Stop \u2018Live\u2019", "Don't Stop \u2018Live'"}, {"  Instrumental  wlyrics v1080p  ", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(requests::clean(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    EXPECT_EQ(requests::clean(QString()), "");
}
}  // namespace VELMORA_UNITY_ID

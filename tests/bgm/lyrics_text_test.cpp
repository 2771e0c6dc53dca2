// Timed lyrics text: LRC lines, sung spans, cleaned titles and the names a song is searched under.

#include "velmora/bgm/lyrics.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::bgm_lyrics;

namespace {

// Decodes the hex escapes in the tables as UTF-8 bytes, so "\xEF\xBC\x90" becomes the single
// character U+FF10, a full-width zero.
QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Each case parses one whole text and compares times, words and order with the expected lines.
// Results come out sorted by time, and a line with several stamps gives one entry per stamp, all
// with the same words.
TEST(BgmLyricsText, ParseLrcTable) {
    struct Case {
        const char* name;
        QString text;
        Lines want;
    };
    // Times are minutes * 60 + seconds, rounded to hundredths: [12:34.567] is 720 + 34.567 =
    // 754.567, so 754.57, and [99:99.999] is 5940 + 99.999, so 6040.0. 2.125 has an exact binary
    // form, which makes it a true tie and gives 2.12. A stamp with no words after it, like
    // [00:45.5], yields no entry.
    const Case cases[] = {
        {"tags, blank lines, word marks, a stamp without words",
         u("[ar:Someone]\n[00:10.00]one two three\n[00:14.00] four\n\n[00:40.00]<00:40.00>five <00:41.00>six\n[00:45.5]"),
         {{10.0, "one two three"}, {14.0, "four"}, {40.0, "five six"}}},
        {"several stamps on one line", u("[00:48.00][00:12.00] Chorus"), {{12.0, "Chorus"}, {48.0, "Chorus"}}},
        {"only the text after the last stamp", u("Intro [00:10.00] one [00:12.00] two"), {{10.0, "two"}, {12.0, "two"}}},
        {"a mark between words joins them", u("[00:01.00]a<00:01.50>b"), {{1.0, "ab"}}},
        {"short stamp forms and the colon fraction", u("[1:2] y\n[00:03:25] z\n[12:34.567] w"),
         {{3.25, "z"}, {62.0, "y"}, {754.57, "w"}}},
        {"a tie rounds to even", u("[00:02.125]tie"), {{2.12, "tie"}}},
        {"fields are not validated", u("[01:75.00]late\n[99:99.999]end"), {{135.0, "late"}, {6040.0, "end"}}},
        {"three minute digits and four fraction digits are no stamp", u("[100:00.00] x\n[00:10.1234] x\n[ti:T]\nplain"), {}},
        {"equal times keep their reading order", u("[00:05.00]b\n[00:05.00]a\n[00:01.00]first"),
         {{1.0, "first"}, {5.0, "b"}, {5.0, "a"}}},
        {"full-width digits count by their value", u("[\xEF\xBC\x90\xEF\xBC\x91:\xEF\xBC\x90\xEF\xBC\x92]wide"), {{62.0, "wide"}}},
        {"unicode white space is trimmed", u("[00:01.00]\xE3\x80\x80 words \xC2\xA0"), {{1.0, "words"}}},
        {"every line break splits",
         u("[00:01]a\r\n[00:02]b\r[00:03]c\x0b[00:04]d\x0c[00:05]e\x1c[00:06]f\x1d[00:07]g\x1e[00:08]h"
           "\xC2\x85[00:09]i\xE2\x80\xA8[00:10]j\xE2\x80\xA9[00:11]k"),
         {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "f"}, {7, "g"}, {8, "h"}, {9, "i"}, {10, "j"}, {11, "k"}}},
        {"empty text", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison has no tolerance, so a parsed time must be the very double that the
        // two-decimal literal gives.
        EXPECT_EQ(parse_lrc(c.text), c.want);
    }
}

// Read from a file a piece at a time, each line decoded on its own, the lines are those of the
// whole text decoded at once: wherever a piece ends (inside a CR LF, a three-byte line break or
// a character cut short), with bytes that are not UTF-8 and with a byte order mark.
TEST(BgmLyricsText, ReadLrcSplitsAsTheWholeTextDoes) {
    // The third and fourth texts put incomplete sequences right before real breaks, e.g. E2 80
    // before a newline and a lone E2 before E2 80 A8. A reader that swallows the following byte as
    // part of the broken character would lose a line.
    const QByteArray texts[] = {
        "[ar:Someone]\n[00:10.00]one two three\n[00:14.00] four\n\n[00:40.00]<00:40.00>five <00:41.00>six",
        "[00:01]a\r\n[00:02]b\r[00:03]c\x0b[00:04]d\x0c[00:05]e\x1c[00:06]f\x1d[00:07]g\x1e[00:08]h"
        "\xC2\x85[00:09]i\xE2\x80\xA8[00:10]j\xE2\x80\xA9[00:11]k\r",
        "[00:01]a\xE2\x80\n[00:02]b\xE2\xE2\x80\xA8[00:03]c\xC2\xC2\x85[00:04]d\xF0\x9F\x8E\xA4 e\xFF[00:05]f\xC2",
        "[00:01]one\xE2\x80\xA8\xE2\x80\xA8[00:02]two\r\r\n[00:03]three\xE2\x80",
        "\xEF\xBB\xBF[00:01]Caf\xE9 one\n[00:02]\xEF\xBB\xBFtwo\n",
    };
    for (const QByteArray& text : texts) {
        // A piece is 64 KiB: the text's every byte in turn lands at the end of the first one.
        for (qsizetype shift = -1; shift < text.size(); ++shift) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(shift));
            // Shift -1 reads the text unpadded. Otherwise 65535 - shift bytes go in front, so text
            // byte number shift gets index 65535: with shift 2, 65533 bytes of padding put text[2]
            // there. The padding holds no line break, so it only lengthens the first line, ahead
            // of any stamp, where text is ignored.
            const QByteArray bytes = shift < 0 ? text : QByteArray(65536 - 1 - shift, 'p') + text;
            QBuffer in;
            // QBuffer ignores setData while it is open, so the bytes must be set before open().
            in.setData(bytes);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            // Only a mark at the very start is taken off. Once padding stands before it, the same
            // three bytes are ordinary content and stay in the expected text.
            const QByteArray whole = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
            const Lines want = parse_lrc(QString::fromUtf8(whole));
            // Without this, two empty results would compare equal and the check below would prove
            // nothing.
            ASSERT_FALSE(want.empty());
            EXPECT_EQ(read_lrc(in, QStringLiteral("x.lrc")), want);
        }
    }
}

// The expected ends fit an estimate of 1.2 s plus 0.42 s a word: one word lasts 1.62 s, two last
// 2.04 s. The gap that decides between joining and splitting runs from one line's start to the
// next line's start, not from the estimated end.
TEST(BgmLyricsText, VocalSpansTable) {
    // Fifteen words would come to 1.2 + 6.3 = 7.5 s, just past the cap, so the span from 5.0 ends
    // at 12.0.
    const QString fifteen = QStringLiteral("a b c d e f g h i j k l m n o");
    struct Case {
        const char* name;
        Lines lines;
        Spans want;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"a long gap ends a line at its estimate",
         {{10.0, "one two three"}, {14.0, "four"}, {40.0, "five six"}},
         {{10.0, 15.62}, {40.0, 42.04}}},
        {"the estimate is capped at 7 s", {{5.0, fifteen}}, {{5.0, 12.0}}},
        {"close lines join", {{0.0, "a"}, {1.0, "b"}}, {{0.0, 2.62}}},
        {"a gap of 8 s still joins", {{10.0, "a"}, {18.0, "b"}}, {{10.0, 19.62}}},
        {"a gap over 8 s splits", {{10.0, "a"}, {18.01, "b"}}, {{10.0, 11.62}, {18.01, 19.63}}},
        {"blank text counts as one word", {{0.0, " "}}, {{0.0, 1.62}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Spans got = vocal_spans(c.lines);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the size of
        // one.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            // Ends are sums of doubles, which need not equal the decimal literals bit for bit.
            EXPECT_NEAR(got[i].first, c.want[i].first, 1e-9);
            EXPECT_NEAR(got[i].second, c.want[i].second, 1e-9);
        }
    }
}

TEST(BgmLyricsText, CleanTitleTable) {
    // Endings are stripped repeatedly, whatever their case and even with unlike brackets, but a
    // title that is nothing except such an ending is kept rather than emptied. An unbracketed "ft"
    // or "feat" cuts the rest only when white space follows it or its dot.
    const std::pair<QString, QString> cases[] = {
        {"Song (Official Video)", "Song"},
        {"Song [HD] (Lyrics)", "Song"},
        {"Song (Radio Edit) [Remastered 2011]", "Song"},
        {"Song (Live at Venue)", "Song"},
        {"Song (OFFICIAL AUDIO]", "Song"},
        {"Song ft. Someone", "Song"},
        {"Song Ft Someone", "Song"},
        {"Song feat. A & B", "Song"},
        {"Song (feat. X)", "Song (feat. X)"},
        {"Song ft.Someone", "Song ft.Someone"},
        {"Song (Remix)", "Song (Remix)"},
        {" - Song - ", "Song"},
        {"__Song__", "Song"},
        {"(Official Video)", "(Official Video)"},
        {"  ", ""},
        {QString(), ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(clean_title(in), want) << in.toStdString();
}

// Pairs are title and artist in the order they are to be tried, so order matters here. A pair that
// comes up twice is kept once, at its first place.
TEST(BgmLyricsText, NameCandidatesTable) {
    struct Case {
        QString path, tag_title, tag_artist;
        Names want;
    };
    // Tags come first, then the file name, then up to two parent folders, nearest first, skipping
    // generic or numeric ones such as "Music", "CD 2" or "123". The closing pair without an artist
    // takes its title from the file name: for Other.mp3 tagged "Real" it is "Other". An artist
    // made only of digits counts as none, so "2019 - Title" leaves just "Title".
    const Case cases[] = {
        {"D:\\Music\\Artist\\Album\\01 - Song.mp3", "", "", {{"Song", "Album"}, {"Song", "Artist"}, {"Song", ""}}},
        {"D:\\Music\\Artist\\Album\\01 - Song.mp3", "Song", "Artist", {{"Song", "Artist"}, {"Song", "Album"}, {"Song", ""}}},
        {"C:\\Music\\Artist - Title.mp3", "", "", {{"Title", "Artist"}, {"Title", ""}}},
        {"E:/DJ/Various Artists/CD 2/07. Band - Track (Official Video).mp3", "", "",
         {{"Track (Official Video)", "Band"}, {"Track (Official Video)", "DJ"}, {"Track (Official Video)", ""}}},
        {"C:\\Users\\Name\\Downloads\\Artist_Name-Song_Title.mp3", "", "",
         {{"Song Title", "Artist Name"}, {"Song Title", "Name"}, {"Song Title", "Users"}, {"Song Title", ""}}},
        {"/home/kj/Downloads/Singles/Artist-Title.mp3", "", "", {{"Artist-Title", "kj"}, {"Artist-Title", ""}}},
        {"2019 - Title.mp3", "", "", {{"Title", ""}}},
        {"99 Name.mp3", "", "", {{"Name", ""}}},
        {"Track 05 Title.mp3", "", "", {{"Title", ""}}},
        {"07.mp3", "", "", {{"07", ""}}},
        {"Band - Song - Live.mp3", "", "", {{"Song - Live", "Band"}, {"Song - Live", ""}}},
        {"", "Title", "Artist", {{"Title", "Artist"}}},
        {"", "", "", {}},
        {"/m/123/Tune.mp3", "", "123", {{"Tune", ""}, {"Tune", "m"}}},
        {"Tune.mp3", "", "  ", {{"Tune", ""}}},
        {"/m/Band/Tune.mp3", "Tune", "", {{"Tune", "Band"}, {"Tune", "m"}, {"Tune", ""}}},
        {"/m/Band/Other.mp3", "Real", "", {{"Real", "Band"}, {"Real", "m"}, {"Other", ""}}},
        {".mp3", "", "", {{".mp3", ""}}},
        {"/m/Song.", "", "", {{"Song", "m"}, {"Song", ""}}},
    };
    for (const Case& c : cases) {
        // Some paths appear twice with different tags, so all three inputs are needed to tell
        // which case failed.
        SCOPED_TRACE(c.path.toStdString() + " / " + c.tag_title.toStdString() + " / " + c.tag_artist.toStdString());
        EXPECT_EQ(name_candidates(c.path, c.tag_title, c.tag_artist), c.want);
    }
}
}  // namespace VELMORA_UNITY_ID

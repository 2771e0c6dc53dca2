#include "velmora/library/match.h"

#include "tests/support/songs.h"
#include "velmora/base/errors.h"
#include "velmora/base/fold.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::library;
using velmora::text::_artist_words;

}  // namespace VELMORA_UNITY_ID
namespace velmora::library {
void PrintTo(const LibraryRow& r, std::ostream* os) {
    *os << "{" << qPrintable(r.path) << " | " << qPrintable(r.artist) << " | " << qPrintable(r.title) << " | "
        << qPrintable(r.discid) << "}";
}
}  // namespace velmora::library

namespace VELMORA_UNITY_ID {
namespace {

const QString WANTED_ARTIST = QStringLiteral("Lane, Avery");
const QString WANTED_TITLE = QStringLiteral("Hold Me Thru The Nite (Karaoke Version)");
const QString WANTED_DISC = QStringLiteral("XY1234-05");

// The rows of the worked example, in the order they are stored.
const test::Song RIGHT_DISC_FOLDER{"Avery Lane", "Hold Me Through The Night", "", "",
                                   "D:/Karaoke/XY1234/Avery Lane - Hold Me Through The Night.zip", {}};
const test::Song SAME_SPELLING{"Avery Lane & Juno", "Hold Me Thru The Nite", "XY1234-05", "", "/k/any.zip", {}};
const test::Song MISFILED{"Hold Me Through The Night", "Avery Lane", "QZ5555-01", "",
                          "/k/QZ5555-01 - Hold Me Through The Night - Avery Lane.cdg", {}};
const test::Song NO_ARTIST{"", "Hold Me Through The Night", "", "", "/k/Hold Me Through The Night.mp3", {}};
const test::Song OTHER_ARTIST{"Juno", "Hold Me Through The Night", "XY1234-05", "",
                              "/k/XY1234-05 - Juno - Hold Me Through The Night.zip", {}};

LibraryRow row_of(const test::Song& s) { return {s.path, s.artist, s.title, s.discid}; }

double score_of(const test::Song& s, const QString& artist = WANTED_ARTIST, const QString& disc = WANTED_DISC) {
    return _best_match({row_of(s)}, _title_key(WANTED_TITLE), _artist_words(artist), disc).second;
}

}  // namespace

TEST(BestMatch, ScoresOfTheWorkedExample) {
    EXPECT_DOUBLE_EQ(score_of(RIGHT_DISC_FOLDER), 3.9);
    EXPECT_DOUBLE_EQ(score_of(SAME_SPELLING), 3.1);
    EXPECT_DOUBLE_EQ(score_of(MISFILED), 3.0);
    EXPECT_DOUBLE_EQ(score_of(NO_ARTIST), 1.1);
    EXPECT_EQ(score_of(OTHER_ARTIST), 0.0);  // refused although its disc is the very one wanted
    const auto [best, score] = _best_match({row_of(OTHER_ARTIST), row_of(NO_ARTIST), row_of(RIGHT_DISC_FOLDER)},
                                           _title_key(WANTED_TITLE), _artist_words(WANTED_ARTIST), WANTED_DISC);
    EXPECT_EQ(best, row_of(RIGHT_DISC_FOLDER));
    EXPECT_DOUBLE_EQ(score, 3.9);
    EXPECT_EQ(_best_match({}, "x", {}, {}), (std::pair<std::optional<LibraryRow>, double>{std::nullopt, 0.0}));
}

TEST(BestMatch, ArtistsThatHoldOneAnother) {
    const test::Song plain{"Avery Lane", "Hold Me Through The Night", "", "", "/k/a.mp3", {}};
    const test::Song feat{"Avery Lane feat. Juno", "Hold Me Through The Night", "", "", "/k/b.mp3", {}};
    EXPECT_DOUBLE_EQ(score_of(plain, "Avery Lane feat. Juno", ""), 2.1);
    EXPECT_DOUBLE_EQ(score_of(feat, "Avery Lane", ""), 2.1);
    EXPECT_DOUBLE_EQ(score_of(feat, "The Lane, Avery", ""), 2.1);
    EXPECT_DOUBLE_EQ(score_of(plain, "", ""), 1.1);  // no wanted artist: every title match is 1.0 (+0.1 stored)
    // No stored names, but a file name of two parts.
    const test::Song bare{"", "", "", "", "/k/Avery Lane - Hold Me Thru The Nite.mp3", {}};
    EXPECT_DOUBLE_EQ(score_of(bare, "Avery Lane", ""), 3.0);
}

TEST(BestMatch, EqualTotalsTieAndTheEarlierRowWins) {
    // 2.1 + 1.0 (artist set holds the wanted one, same disc) against 3.1 + 0.0.
    const LibraryRow holds{"/k/a.zip", "Avery Lane & Juno", "Hold Me Through The Night", "XY1234-05"};
    const LibraryRow equal{"/k/b.zip", "Avery Lane", "Hold Me Through The Night", "QZ1-01"};
    const QString key = _title_key(WANTED_TITLE);
    const QSet<QString> words = _artist_words(WANTED_ARTIST);
    EXPECT_EQ(_best_match({holds, equal}, key, words, WANTED_DISC).first, holds);
    EXPECT_EQ(_best_match({equal, holds}, key, words, WANTED_DISC).first, equal);
    // Without a wanted artist the disc decides.
    const LibraryRow other_disc{"/k/c.zip", "Juno", "Hold Me Through The Night", "XY1234-05"};
    EXPECT_EQ(_best_match({equal, other_disc}, key, {}, WANTED_DISC).first, other_disc);
}

TEST(FindInLibrary, FirstPassWinsOverABetterRowOfTheSecond) {
    auto con = test::make_song_db();
    test::insert_songs(*con, {OTHER_ARTIST, NO_ARTIST, MISFILED, RIGHT_DISC_FOLDER, SAME_SPELLING});
    // Only one row writes "thru" and "nite": the first pass finds it alone.
    EXPECT_EQ(find_in_library(*con, WANTED_ARTIST, WANTED_TITLE, WANTED_DISC), row_of(SAME_SPELLING));

    con->exec("DELETE FROM songs WHERE title = 'Hold Me Thru The Nite'");
    EXPECT_EQ(find_in_library(*con, WANTED_ARTIST, WANTED_TITLE, WANTED_DISC), row_of(RIGHT_DISC_FOLDER));
    // The misfiled copy (3.0) loses to the one stored the right way (3.1) on equal disc bonus.
    EXPECT_EQ(find_in_library(*con, "Avery Lane", "Hold Me Through The Night", ""), row_of(RIGHT_DISC_FOLDER));
    // No artist: the disc decides among the title matches.
    EXPECT_EQ(find_in_library(*con, "", "Hold Me Through The Night", "XY1234-05"), row_of(OTHER_ARTIST));
    // Another artist matches only the row that names none.
    EXPECT_EQ(find_in_library(*con, "Someone Else", WANTED_TITLE, WANTED_DISC), row_of(NO_ARTIST));
    con->exec("DELETE FROM songs WHERE artist = ''");
    EXPECT_EQ(find_in_library(*con, "Someone Else", WANTED_TITLE, WANTED_DISC), std::nullopt);
}

TEST(FindInLibrary, WeakTitlesAreAskedLiterally) {
    auto con = test::make_song_db();
    test::insert_songs(*con, {{"Juno", "Because I Love You", "", "", "/k/Juno - Because I Love You.mp3", {}},
                              {"Juno", "U", "", "", "/k/Juno - U.mp3", {}}});
    // All weak words: both passes ask for cause, luv, i and u as written.
    EXPECT_EQ(find_in_library(*con, "Juno", "'Cause I Luv U", ""), std::nullopt);
    // A one-letter title word stays in the first pass.
    EXPECT_EQ(find_in_library(*con, "Juno", "U (Karaoke)", "")->title, "U");
}

TEST(FindInLibrary, JunkTitleRunsNoQuery) {
    auto con = test::make_song_db();
    con->exec("DROP TABLE songs");  // any query would fail
    for (const QString& t : {QString(), QStringLiteral("Karaoke"), QStringLiteral("(Karaoke Version)"), QStringLiteral("Vocal Version")})
        EXPECT_EQ(find_in_library(*con, "Avery Lane", t, "XY1234-05"), std::nullopt);
    EXPECT_THROW(find_in_library(*con, "Avery Lane", "Hold Me", ""), DatabaseError);
}
}  // namespace VELMORA_UNITY_ID

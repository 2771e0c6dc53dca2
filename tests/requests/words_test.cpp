/*
 * Table tests for the two checks that match a spoken or typed request to a song. _near compares
 * two single words and _names_title compares a whole query with a song's title.
 */
#include "velmora/requests/words.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(Words, NearTable) {
    struct Case { const char* a; const char* b; bool near; };
    // The ratio is twice the letters shared in order over the letters of both words. midnite and
    // midnight share 6, so 12/15 = 0.8 and they match; tonite and tonight give 10/13 = 0.77 and
    // don't.
    const Case cases[] = {
        {"love", "love", true},      {"mac", "mack", false},      {"mac", "mac", true},
        {"dance", "dancer", true},   {"dancing", "danc", true},   {"beleive", "believe", true},
        {"dance", "dancing", false},  // no prefix ("danc-e", "danc-ing"), ratio 0.667
        {"midnite", "midnight", true}, {"tonite", "tonight", false}, {"thru", "through", false},
        {"Love", "love", false},     {"", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(requests::_near(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.near) << c.a << " / " << c.b;
    }
}

TEST(Words, NamesTitleTable) {
    struct Case { const char* query; const char* title; bool named; };
    // The arguments aren't interchangeable: mack finds Mac, but mac doesn't find Mack. A title
    // with no telling word left, such as Song With Feat, accepts a query that an ordinary title
    // would refuse.
    const Case cases[] = {
        {"train home", "Midnight Train", true},
        {"midnite", "Midnight", true},
        {"the one", "The Last Dance", true},
        {"please play my song", "Mystery", false},
        {"mystery man", "My Way", true},
        {"mac", "Mack", false},
        {"mack", "Mac", true},
        {"anything", "", true},
        {"anything", "Song With Feat", true},
        {"song please", "Blue Moon", false},
        {"", "Blue Moon", false},
        {"DON'T STOP", "Dont Stop Believin'", true},
        {"beleive", "Believe (Radio Edit)", true},
    };
    for (const Case& c : cases) {
        library::SongRow song;
        song.title = QString::fromUtf8(c.title);
        EXPECT_EQ(requests::_names_title(QString::fromUtf8(c.query), song), c.named) << c.query << " / " << c.title;
    }
    EXPECT_TRUE(requests::_names_title(QStringLiteral("anything"), library::SongRow{}));  // no title at all
}
}  // namespace VELMORA_UNITY_ID

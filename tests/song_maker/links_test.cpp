// The store and lyrics search addresses: the song as one form-encoded query.

#include "velmora/song_maker/links.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::song_maker;

// Each row is joined into one query with a space between artist and title. The expected store text
// is trimmed before encoding, while the lyrics text keeps its outer blanks and gains " lyrics".
// For artist " a_b~c-d " and an empty title, the lyrics query ends in three spaces (the artist's
// own, the joining one and the one before "lyrics"), hence "+++lyrics".
TEST(SongLinks, TheSongIsOneFormEncodedQuery) {
    const struct {
        const char* artist;
        const char* title;
        const char* store_q;   // what the stores search for
        const char* lyrics_q;  // what the lyrics search looks for
    } cases[] = {
        {"AC/DC", "T.N.T.", "AC%2FDC+T.N.T.", "AC%2FDC+T.N.T.+lyrics"},
        {"Simon & Garfunkel", "Mrs. Robinson", "Simon+%26+Garfunkel+Mrs.+Robinson",
         "Simon+%26+Garfunkel+Mrs.+Robinson+lyrics"},
        {"", "1+1", "1%2B1", "+1%2B1+lyrics"},  // no artist: the stores trim, the lyrics search does not
        {"Guns N' Roses", "Patience", "Guns+N%27+Roses+Patience", "Guns+N%27+Roses+Patience+lyrics"},
        {"Beyoncé", "Halo", "Beyonc%C3%A9+Halo", "Beyonc%C3%A9+Halo+lyrics"},
        {" a_b~c-d ", "", "a_b~c-d", "+a_b~c-d+++lyrics"},
        {"", "", "", "++lyrics"},
        {"Who?", "#1 = 100%", "Who%3F+%231+%3D+100%25", "Who%3F+%231+%3D+100%25+lyrics"},
    };
    for (const auto& c : cases) {
        // The song texts hold non-ASCII letters such as the é in "Beyoncé", so they are decoded as
        // UTF-8. The expected queries are already percent-encoded, so plain Latin-1 is enough for
        // them.
        const QString artist = QString::fromUtf8(c.artist);
        const QString title = QString::fromUtf8(c.title);
        const QString q = QString::fromLatin1(c.store_q);
        const auto stores = store_links(artist, title);
        // Stops the test here on a wrong size, because the next lines index the list.
        ASSERT_EQ(stores.size(), 3);
        EXPECT_EQ(stores[0].first, QStringLiteral("iTunes"));
        EXPECT_EQ(stores[1].first, QStringLiteral("Amazon"));
        EXPECT_EQ(stores[2].first, QStringLiteral("Bandcamp"));
        EXPECT_TRUE(stores[0].second.endsWith(QStringLiteral("/us/search?term=") + q)) << stores[0].second.toStdString();
        // A parameter follows the query here, so a bare "&" in an artist's name would split the
        // address. The Simon & Garfunkel row expects %26.
        EXPECT_TRUE(stores[1].second.endsWith(QStringLiteral("/s?k=") + q + QStringLiteral("&i=digital-music")))
            << stores[1].second.toStdString();
        EXPECT_TRUE(stores[2].second.endsWith(QStringLiteral("/search?q=") + q)) << stores[2].second.toStdString();
        const QString lyrics = lyrics_link(artist, title);
        EXPECT_TRUE(lyrics.endsWith(QStringLiteral("/search?q=") + QString::fromLatin1(c.lyrics_q)))
            << lyrics.toStdString();
        for (const QString& url : {stores[0].second, stores[1].second, stores[2].second, lyrics})
            EXPECT_TRUE(url.startsWith(QStringLiteral("https://"))) << url.toStdString();
    }
}
}  // namespace VELMORA_UNITY_ID

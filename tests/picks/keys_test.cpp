#include "velmora/picks/picks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(PicksNorm, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"Renée & The Night-Owls", "renee and the night owls"},
        {"Rene\xcc\x81" "e", "renee"},  // e + combining acute
        {"Café", "cafe"},
        {"Rock 'n' Roll Girl", "rock n roll girl"},
        {"Don\xe2\x80\x99t Stop", "dont stop"},
        {"Don`t Stop", "dont stop"},
        {"Up/Down", "up down"},
        {"R&B", "r and b"},
        {"Straße", "stra e"},
        {"Æther", "ther"},
        {"ÉCOLE 2000", "ecole 2000"},
        {"Москва Nights", "nights"},
        {"  the \t words  ", "the words"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(picks::norm(u(in)), u(out)) << in;
    EXPECT_EQ(picks::norm(Json()), QString());
    EXPECT_EQ(picks::norm(Json(0)), QString());
    EXPECT_EQ(picks::norm(Json("")), QString());
    EXPECT_EQ(picks::norm(Json(12)), QStringLiteral("12"));
}

TEST(PicksParse, Table) {
    struct Case {
        const char* in;
        const char* out;  // "yyyy-MM-dd HH:mm:ss", or nullptr for nothing
    };
    const Case cases[] = {
        {"2024-01-05 21:30:00", "2024-01-05 21:30:00"},
        {"2024-01-05 21:30:00.123456", "2024-01-05 21:30:00"},
        {"2024-01-05 21:30:00+02:00", "2024-01-05 21:30:00"},
        {"2024-1-5 1:2:3", "2024-01-05 01:02:03"},
        {"2024-1-5\t \t1:02:03", "2024-01-05 01:02:03"},
        {"2024-01-05\t \t21:30:00", nullptr},  // only the first 19 characters are read
        {"2024-02-29 10:00:00", "2024-02-29 10:00:00"},
        {"2024-01-05", nullptr},
        {"2024-01-05T21:30:00", nullptr},
        {"", nullptr},
        {"2023-02-29 10:00:00", nullptr},
        {"2024-02-30 10:00:00", nullptr},
        {"2024-01-05 21:30:60", nullptr},
        {"2024-13-05 21:30:00", nullptr},
        {"0000-01-05 21:30:00", nullptr},
        {"yesterday", nullptr},
        {"2024-00-05 10:00:00", nullptr},
        {"2024-01-00 10:00:00", nullptr},
        {"2024-01-32 10:00:00", nullptr},
        {"2024-01-05 24:00:00", nullptr},
        {"2024-01-05 21:60:00", nullptr},
        {"2024-01-05 23:59:59", "2024-01-05 23:59:59"},
    };
    for (const Case& c : cases) {
        const auto got = picks::_parse(u(c.in));
        if (!c.out) {
            EXPECT_FALSE(got.has_value()) << c.in;
        } else {
            ASSERT_TRUE(got.has_value()) << c.in;
            EXPECT_EQ(got->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), u(c.out)) << c.in;
        }
    }
}

TEST(PicksBook, FindTable) {
    const picks::SongList songs{{u("The Night Owls"), u("Blue Moon")},
                                {u("Sam Reed"), u("Blue Moon")},
                                {u("Kay Lee"), u("Only Song")},
                                {u(""), u("Lonely Tune")},
                                {u("Kay Lee"), u("")}};
    const picks::CleanFn as_is = [](const QString& a, const QString& t, const QString&) { return std::pair{a, t}; };
    const picks::Book book(songs, as_is);
    EXPECT_EQ(book.by_t.value(u("blue moon")), (std::vector<int>{0, 1}));
    ASSERT_EQ(book.artist_of.size(), 5u);
    EXPECT_EQ(book.artist_of[4], u("kay lee"));

    struct Case {
        const char* artist;
        const char* title;
        std::optional<int> pos;
    };
    const Case cases[] = {
        {"Night Owls", "Blue Moon", 0},  {"sam reed", "BLUE MOON", 1},      {"Reed", "blue moon!", 1},
        {"", "Blue Moon", std::nullopt}, {"Someone Else", "Blue Moon", std::nullopt},
        {"Anybody", "Only Song", 2},     {"", "Lonely Tune", 3},            {"X", "Lonely Tune", 3},
        {"Sam Reed", "", std::nullopt},  {"e", "Blue Moon", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(book.find(u(c.artist), u(c.title)), c.pos) << c.artist << " | " << c.title;
}

// The song book indexes both the raw and the cleaned names; the lowest position keeps a pair.
TEST(PicksBook, CleanedNamesAndDuplicates) {
    const picks::SongList songs{{u("Pell, Dana"), u("Harbour Kites [Karaoke Version]")},
                                {u("Dana Pell"), u("Harbour Kites")},
                                {u("ZK1234-05"), u("")}};
    const picks::Book book(songs, picks::_clean());
    EXPECT_EQ(book.find(u("Dana Pell"), u("Harbour Kites")), 0);
    EXPECT_EQ(book.find(u("Pell, Dana"), u("Harbour Kites [Karaoke Version]")), 0);
    EXPECT_EQ(book.by_t.value(u("harbour kites")), (std::vector<int>{0, 1}));
    EXPECT_EQ(book.artist_of, (std::vector<QString>{u("dana pell"), u("dana pell"), u("zk1234 05")}));
}
// The kept book answers as a book made afresh, through lists that change between calls: songs
// renamed, added, removed and moved, and the same list again.
TEST(PicksBook, KeptBookMatchesAFreshOne) {
    const char* artists[] = {"Pell, Dana", "Dana Pell", "ZK1234-05", "The Night Owls", "", "Renée & Co"};
    const char* titles[] = {"Harbour Kites [Karaoke Version]", "Harbour Kites", "", "Blue Moon", "Moon, The",
                            "ZK1234-05 - Blue Moon", "Blue Moon (Karaoke) 123456"};
    std::mt19937 rng(11);
    picks::SongList songs;
    for (int i = 0; i < 60; ++i)
        songs.emplace_back(u(artists[rng() % std::size(artists)]), u(titles[rng() % std::size(titles)]) + QString::number(i % 7));
    auto check = [](const picks::SongList& list) {
        const std::shared_ptr<const picks::Book> kept = picks::kept_book(list);
        const picks::Book fresh(list, picks::_clean());
        EXPECT_EQ(kept->by_at, fresh.by_at);
        EXPECT_EQ(kept->by_t, fresh.by_t);
        EXPECT_EQ(kept->artist_of, fresh.artist_of);
    };
    check(songs);
    // One change at a time is made in the kept book; many at once make it again.
    for (int round = 0; round < 24; ++round) {
        const size_t at = rng() % (songs.size() - 2);
        switch (round % 4) {
        case 0: songs[at].second += QStringLiteral(" (Live)"); break;
        case 1: songs.insert(songs.begin() + qsizetype(at), {u("Dana Pell"), u(titles[round % std::size(titles)])}); break;
        case 2: songs.erase(songs.begin() + qsizetype(at)); break;
        case 3: std::swap(songs[at], songs[at + 2]); break;
        }
        check(songs);
        if (HasFailure()) return;
    }
    std::shuffle(songs.begin(), songs.end(), rng);
    check(songs);
    const auto again = picks::kept_book(songs);
    EXPECT_EQ(picks::kept_book(songs), again);  // the same list: the same book
    // A long list of new songs has its keys worked out on several threads.
    picks::SongList many;
    for (int i = 0; i < 50000; ++i)
        many.emplace_back(u(artists[size_t(i) % std::size(artists)]) + QString::number(i / 9),
                          u(titles[size_t(i) % std::size(titles)]) + QString::number(i));
    check(many);
}

// The part of the book made for some names answers them as the whole book does: names whose
// clean-up cuts words at apostrophes, drops numbers and noise, turns names round, swaps an empty
// title for the artist, or leaves text outside ASCII; names with "&", back-ticks, curly
// apostrophes, capitals and bare separators; names filed under no song (looked up by title
// alone); and, in a list longer than one block of the search, pairs whose words every song holds
// and whose only song comes late, and titles asked for by a pair found late and by one never
// found, with songs of that title before and after.
TEST(PicksBook, PartBookAnswersAsTheWholeBook) {
    const char* artists[] = {"Pell, Dana", "Dana Pell", "ZK1234-05", "The Night Owls", "", "Renée & Co",
                             "Rock'n'Roll Club", "Artist 12345", "Artist", "karaoke.com - Owls", "AC/DC & THE Band",
                             "Tom`s `Til Tuesday", "Guns N\u2019 Roses", "&", "--", "R&B Crew"};
    const char* titles[] = {"Harbour Kites [Karaoke Version]", "Harbour Kites", "", "Blue Moon", "Moon, The",
                            "ZK1234-05 - Blue Moon", "Blue Moon (Karaoke) 123456", "Don't Stop'12345", "Café Noir",
                            "Blue_Moon - ", "Title 54321", "Rock and Roll", "ROCK & Roll", "Don\u2019t Stop",
                            "'Til Tuesday (Karaoke)", "Stop!!", " - ", "Rock&Roll", "&"};
    std::mt19937 rng(5);
    picks::SongList songs;
    for (int i = 0; i < 400; ++i)
        songs.emplace_back(u(artists[rng() % std::size(artists)]), u(titles[rng() % std::size(titles)]) +
                                                                       (i % 3 ? QString::number(i % 11) : QString()));
    // The names a history might hold: the songs' own, cleaned, crossed and made up.
    auto names_for = [&](const picks::SongList& list) {
        std::vector<std::pair<QString, QString>> names;
        const picks::CleanFn clean = picks::_clean();
        for (int n = 0; n < 300; ++n) {
            const picks::Song& s = list[rng() % list.size()];
            const picks::Song& other = list[rng() % list.size()];
            names.push_back(s);
            names.push_back(clean(s.first, s.second, QString()));
            names.emplace_back(other.first, s.second);
            names.emplace_back(u("Nobody"), s.second + u(" Remix"));
        }
        for (const char* a : artists)
            for (const char* t : {"Dont Stop", "Stop", "Blue Moon", "Title", "Cafe Noir", "Moon The", "&"}) names.emplace_back(u(a), u(t));
        return names;
    };
    auto check = [](const picks::SongList& list, const std::vector<std::pair<QString, QString>>& names) {
        const picks::Book whole(list, picks::_clean());
        const picks::Book part = picks::Book::for_names(list, names);
        for (const auto& [a, t] : names) {
            EXPECT_EQ(part.find(a, t), whole.find(a, t)) << a.toStdString() << " | " << t.toStdString();
            // Each asked pair at its own lowest position, not only a find() that lands there.
            const QPair<QString, QString> key{picks::norm(a), picks::norm(t)};
            EXPECT_EQ(part.by_at.value(key, -1), whole.by_at.value(key, -1)) << a.toStdString() << " | " << t.toStdString();
            if (::testing::Test::HasFailure()) return;
        }
    };
    check(songs, names_for(songs));
    // A long list in which the common words are everywhere and the names' songs come late.
    picks::SongList many;
    for (int i = 0; i < 150000; ++i)
        many.emplace_back(QStringLiteral("Artist %1").arg(i % 40), QStringLiteral("Title %1 (Karaoke Version)").arg(i % 997));
    for (int i = 0; i < 20; ++i) many[size_t(100000 + i * 1000)] = songs[size_t(i)];
    many[140000] = {u("Artist 12345"), u("Title 99999 (Karaoke Version)")};
    many[500] = {u("Early Artist"), u("Late Title")};
    many[70000] = {u("Middle Artist"), u("Late Title [Karaoke]")};
    many[200000] = {u("Late Artist"), u("Late Title")};
    std::vector<std::pair<QString, QString>> names = names_for(songs);
    names.emplace_back(u("Artist 12345"), u("Title 99999"));
    names.emplace_back(u("Artist"), u("Title"));
    names.emplace_back(u("Artist 7"), u("Title 7"));
    for (const char* a : {"Late Artist", "Ghost", "Early", "Middle Artist", ""}) names.emplace_back(u(a), u("Late Title"));
    check(many, names);
}

}  // namespace VELMORA_UNITY_ID

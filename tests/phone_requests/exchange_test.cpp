/*
 * Checks the pure part of phone requests, with no server, thread or database: whether they are on,
 * what goes into a sync body, and how waiting times are worked out. The settings tests write
 * loosely typed JSON values into a Settings object and then call a function that takes that
 * object, so the conversion of odd values is tested along with the result. The remaining-time and
 * queue tests pass plain values instead. Bodies and queues are partly compared as dumped text,
 * which pins key order, number form and escaping together.
 */
#include "tests/support/profile.h"
#include "velmora/base/json.h"
#include "velmora/config/settings.h"
#include "velmora/phone_requests/live_requests.h"

#include <gtest/gtest.h>

#include <limits>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {

QString settings_path() { return test::make_temp_dir(QStringLiteral("live")) + QStringLiteral("/settings.json"); }

// Follows the object's own iteration order, so the comparison fails if keys are added in another
// order, not just if one is absent.
std::vector<std::string> keys_of(const Json& obj) {
    std::vector<std::string> out;
    for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
    return out;
}

}  // namespace

TEST(LiveExchange, PhoneRequestsAreOnOnlyWithTheSongbookAndAnAddress) {
    // Switches count by truthiness, so 1 and "yes" are on and 0 is off. A slug of blanks or null
    // is no address, even with both switches on.
    struct Case { Json live, book, slug; bool on; };
    const Case cases[] = {
        {true, true, "my-bar", true},
        {true, true, "  ", false},
        {true, true, nullptr, false},
        {true, false, "my-bar", false},
        {false, true, "my-bar", false},
        {1, "yes", "x", true},
        {0, true, "x", false},
    };
    for (const Case& c : cases) {
        config::Settings settings(settings_path());
        settings.set("live_requests", c.live);
        settings.set("songbook_enabled", c.book);
        settings.set("songbook_slug", c.slug);
        EXPECT_EQ(phone_requests::requests_enabled(settings), c.on) << c.live.dump() << c.book.dump() << c.slug.dump();
    }
}

TEST(LiveExchange, BodyKeysInOrderWithSettingsReadAfresh) {
    config::Settings settings(settings_path());
    settings.set("songbook_slug", "  My-Bar ");
    const QList<phone_requests::QueueEntry> queue{{QStringLiteral("Ann"), 175.6}, {QStringLiteral("Bo \U0001F3A4"), 450.0}};
    Json body = phone_requests::sync_body(settings, true, QStringLiteral("Cy"), queue, 12);
    EXPECT_EQ(keys_of(body), (std::vector<std::string>{"slug", "open", "now", "queue", "ack", "notify_at", "accepts"}));
    // The slug is trimmed and lowercased, 175.6 becomes 175, and the emoji leaves as the surrogate
    // pair d83c dfa4, keeping the text ASCII. Neither notify_at nor accepts was set above, so 2
    // and "all" are the defaults.
    EXPECT_EQ(json::dumps(body),
              "{\"slug\": \"my-bar\", \"open\": true, \"now\": \"Cy\", \"queue\": [{\"n\": \"Ann\", \"w\": 175}, "
              "{\"n\": \"Bo \\ud83c\\udfa4\", \"w\": 450}], \"ack\": 12, \"notify_at\": 2, \"accepts\": \"all\"}");

    // A change takes effect with the next body.
    settings.set("live_book_only", true);
    settings.set("live_notify_at", 4);
    body = phone_requests::sync_body(settings, true, QString(), {}, 0);
    EXPECT_EQ(body["accepts"], "book");
    EXPECT_EQ(body["notify_at"], 4);
    EXPECT_EQ(body["now"], "");
    EXPECT_EQ(body["queue"], Json::array());

    // The closing body closes the page: nobody up, nobody waiting, whatever the show holds.
    body = phone_requests::sync_body(settings, false, QStringLiteral("Cy"), queue, 12);
    EXPECT_EQ(body["open"], false);
    EXPECT_EQ(body["now"], "");
    EXPECT_EQ(body["queue"], Json::array());
    // The acknowledgement still goes out on closing; only the singer and the queue are emptied.
    EXPECT_EQ(body["ack"], 12);
    EXPECT_FALSE(body.contains("links"));
}

// The alert distance the phones are told is the setting as the Phone Requests window shows it:
// 0, blank and unreadable values are 2, a number is cut to a whole one and held to 1..6.
TEST(LiveExchange, TheAlertDistanceIsTheSettingAsTheWindowShowsIt) {
    // Zero is tested before the fraction is cut: 0 gives 2, but 0.4 is cut to 0 and then raised to
    // 1. 1e300 fits no int, so it must be limited before it is narrowed.
    struct Case { Json value; int notify_at; };
    const Case cases[] = {
        {nullptr, 2}, {0, 2}, {"", 2}, {false, 2}, {4, 4},  {"4", 4},    {3.7, 3},
        {"  5 ", 5},  {"abc", 2}, {"0", 2}, {0.4, 1}, {90, 6}, {1e300, 6}, {-2, 1},
    };
    config::Settings settings(settings_path());
    for (const Case& c : cases) {
        settings.set("live_notify_at", c.value);
        EXPECT_EQ(phone_requests::sync_body(settings, true, QString(), {}, 0)["notify_at"], c.notify_at) << c.value.dump();
    }
}

TEST(LiveExchange, RemainingTimeOfTheSongPlaying) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Duration less position, 200 - 99.4 = 100.6, with an absent position counted as 0. A NaN
    // result would fail the comparison below, so an unusable duration must give 0.
    struct Case { bool loaded, playing; std::optional<double> duration, pos; double remaining; };
    const Case cases[] = {
        {true, true, 200.0, 99.4, 100.6},
        {false, true, 200.0, 10.0, 0.0},       // nothing loaded
        {true, false, 200.0, 10.0, 0.0},       // the show has no playing item
        {true, true, std::nullopt, 10.0, 0.0}, // no duration yet: never below 0
        {true, true, 200.0, std::nullopt, 200.0},
        {true, true, 100.0, 130.0, 0.0},
        {true, true, nan, 10.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(phone_requests::remaining_of(c.loaded, c.playing, c.duration, c.pos), c.remaining, 1e-9);
}

TEST(LiveExchange, QueueWaitsDropTheFraction) {
    // Cut, not rounded: 0.99 becomes 0.
    const Json q = phone_requests::queue_json({{QStringLiteral("A"), 175.6}, {QStringLiteral("B"), 75.0}, {QStringLiteral("?"), 0.99}});
    EXPECT_EQ(json::dumps(q), "[{\"n\": \"A\", \"w\": 175}, {\"n\": \"B\", \"w\": 75}, {\"n\": \"?\", \"w\": 0}]");
    EXPECT_EQ(phone_requests::queue_json({}), Json::array());
}
}  // namespace VELMORA_UNITY_ID

/*
 * Checks how a credit count is read out of a JSON reply and how a fetch hands it over. The table
 * feeds small records straight to credits_of. The second test runs CreditsFetch against a local
 * HTTPS server that gives out its queued replies in the order they were pushed. Each start() there
 * makes one request and its answer comes later through the got signal, so the test waits between
 * steps.
 */
#include "tests/support/https_server.h"
#include "tests/support/log_line_wait.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/song_maker/credits.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::song_maker;

// The lookup's own key order decides, not the record's: with tokens 5 written before credits 2 the
// answer is 2. A null moves on to the next key, but text or an object under a known key gives no
// number.
TEST(Credits, CountIsFoundByKeyOrderThenNestedRecords) {
    const struct {
        const char* record;
        std::optional<double> want;
    } cases[] = {
        {R"({"credits": 12})", 12},
        {R"({"credits": 2.5})", 2.5},
        {R"({"tokens": 5, "credits": 2})", 2},
        {R"({"credits": null, "remaining": 3})", 3},
        {R"({"balance": "12"})", std::nullopt},
        {R"({"songs_left": 1, "user": {"credits": 4}})", 1},
        {R"({"account": {"wallet": {"balance": 7}}})", 7},
        {R"({"account": {}, "billing": {"credits": 0}})", 0},
        {R"({"credits": {"balance": 5}})", std::nullopt},
        {R"({"credits": true})", 1},
        {R"([{"credits": 1}])", std::nullopt},
        {R"("credits")", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(credits_of(json::loads(QByteArray(c.record))), c.want) << c.record;
}

TEST(Credits, FetchAnswersOnceAndNotAtAllWhenItsOwnerIsGone) {
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    server.push(test::Reply::with(200, R"({"account": {"credits": 9}})"));
    server.push(test::Reply::with(401, R"({"error": "no"})"));

    std::vector<std::optional<double>> answers;
    QObject owner;
    auto* fetch = new CreditsFetch(&owner);
    QObject::connect(fetch, &CreditsFetch::got, &owner, [&](std::optional<double> v) { answers.push_back(v); });
    fetch->start("k", server.url());
    ASSERT_TRUE(test::wait_until([&] { return answers.size() == 1; }, 20000));
    fetch->start("k", server.url());
    ASSERT_TRUE(test::wait_until([&] { return answers.size() == 2; }, 20000));
    EXPECT_EQ(answers[0], 9);
    EXPECT_EQ(answers[1], std::nullopt);

    // The owner's window closes while the request runs: the late answer lands nowhere.
    server.push(test::Reply::held_back(test::Reply::with(200, R"({"credits": 1})")));
    int late = 0;
    {
        QObject gone;
        auto* f = new CreditsFetch(&gone);
        QObject::connect(f, &CreditsFetch::got, [&late](std::optional<double>) { ++late; });
        f->start("k", server.url());
        // Two requests came before, so the third is this one; the owner must stay until it has
        // arrived.
        ASSERT_TRUE(server.wait_for_requests(3, 20000));
    }
    QPointer<QObject> probe(&owner);
    const test::LogLineWait dropped(QStringLiteral("StudioCredits: result dropped, its receiver has gone"));
    EXPECT_EQ(server.release(), 1);  // the reply comes once the owner has gone
    ASSERT_TRUE(dropped.wait_for(1));
    EXPECT_EQ(late, 0);
    EXPECT_TRUE(probe);
}
}  // namespace VELMORA_UNITY_ID

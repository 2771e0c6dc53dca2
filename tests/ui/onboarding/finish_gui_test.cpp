// The finish page: its sign-up stored before it is sent, the outcomes, closing while it is sent,
// and the page of a host who signed up before.

#include "tests/support/host_window.h"
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/net/service.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/onboarding/finish.h"
#include "velmora/ui/onboarding/optin.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::onboarding;
using json::Json;

namespace {

// Drives the finish page against a local HTTPS server whose replies are queued beforehand, with
// settings in a fresh folder for each test. A sign-up writes the address and a pending record,
// sends them, then empties the record if the service accepts and keeps it if not. The tests follow
// that path through the page's note, the settings file and the requests the server received. A
// reply must be pushed before the click that needs it, and a delayed one holds the send open long
// enough to look at the state in between. The last two tests use a whole host window instead.
const QString SIGNED_UP = QStringLiteral("✓ You're signed up. Thanks!");
const QString SAVED = QStringLiteral("✓ Saved. It'll be sent the next time this computer is online.");
const QString BAD = QStringLiteral("That doesn't look like an email address. Check it and try again.");

class Finish : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests can use `settings` and
        // `client` without checking them for null.
        if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
        // Only the folder exists at this point. The test of refused addresses relies on the file
        // being absent until something is stored.
        settings = std::make_unique<config::Settings>(test::make_temp_dir(QStringLiteral("finish")) +
                                                      QStringLiteral("/settings.json"));
        client = std::make_shared<const net::ServiceClient>(server.url(), QStringLiteral("mid-3"), QString());
    }
    std::unique_ptr<FinishDialog> page() {
        // The caller owns the page although it has a parent widget. It is destroyed in the test
        // body, before `owner`, and a deleted child leaves its parent's list, so it is not deleted
        // twice.
        auto d = std::make_unique<FinishDialog>(&owner, *settings, _theme(nullptr), client);
        d->show();
        return d;
    }
    // The settings file once the settings writer has written its queue.
    Json on_disk() const {
        settings->flush();
        QFile f(settings->path());
        // A file that is not there yet reads as an empty object, so polling callers can simply ask
        // again.
        if (!f.open(QIODevice::ReadOnly)) return Json::object();
        return json::loads(f.readAll());
    }
    // Declared first and so destroyed last, after the client and settings that the tests use with
    // it.
    test::HttpsServer server;
    QWidget owner;
    std::unique_ptr<config::Settings> settings;
    std::shared_ptr<const net::ServiceClient> client;
};

}  // namespace

TEST_F(Finish, SignUpIsStoredBeforeItIsSentThenCleared) {
    // The 600 ms delay is the time in which the locked page and the stored record can be seen
    // before the answer.
    server.push(test::Reply::with(200, R"({"ok": true})", 600));
    auto d = page();
    ASSERT_NE(d->email, nullptr);
    EXPECT_EQ(d->windowTitle(), "You're ready");
    // The blanks and the tab are there to be trimmed: the stored and the sent address are both
    // expected without them.
    d->email->setText(QStringLiteral("  host@example.com \t"));
    d->btn_sign->click();
    EXPECT_EQ(d->note->text(), "Signing you up...");
    EXPECT_FALSE(d->email->isEnabled());
    EXPECT_FALSE(d->btn_sign->isEnabled());
    // On disk before the service answers (it waits 600 ms).
    Json disk = on_disk();
    EXPECT_EQ(disk["optin_email"], "host@example.com");
    EXPECT_EQ(disk["optin_pending"], (Json{{"email", "host@example.com"}, {"kind", "tips"}}));

    ASSERT_TRUE(test::wait_until([&] { return d->note->text() == SIGNED_UP; }));
    // The record is emptied, not removed, while the address stays. A stored address is what hides
    // the sign-up panel next time.
    EXPECT_EQ(on_disk()["optin_pending"], Json::object());
    EXPECT_EQ(on_disk()["optin_email"], "host@example.com");
    EXPECT_FALSE(d->email->isEnabled());
    EXPECT_FALSE(d->btn_sign->isEnabled());
    const Json sent = json::loads(server.received().first().body);
    EXPECT_EQ(sent["email"], "host@example.com");
    EXPECT_EQ(sent["kind"], "tips");
    // The next showing has no sign-up panel.
    auto again = page();
    EXPECT_EQ(again->email, nullptr);
    EXPECT_EQ(again->btn_sign, nullptr);
    EXPECT_EQ(again->note, nullptr);
}

TEST_F(Finish, NotTakenIsKeptForLater) {
    struct Case {
        const char* name;
        test::Reply reply;
    };
    // One reply fails by its status, the other by its body, so a 200 alone does not count as
    // accepted.
    for (const Case& c : {Case{"error status", test::Reply::with(503, "")}, Case{"refused", test::Reply::with(200, R"({"ok": false})")}}) {
        SCOPED_TRACE(c.name);
        // The previous case left an address behind, and with one stored the next page would have
        // no email field to type into.
        settings->set("optin_email", "");
        settings->set("optin_pending", Json::object());
        server.push(c.reply);
        auto d = page();
        d->email->setText(QStringLiteral("host@example.com"));
        QTest::keyClick(d->email, Qt::Key_Return);
        ASSERT_TRUE(test::wait_until([&] { return d->note->text() == SAVED; }));
        EXPECT_TRUE(d->isVisible());  // Enter signs up and closes nothing
        const Json kept{{"email", "host@example.com"}, {"kind", "tips"}};
        EXPECT_TRUE(test::wait_until([&] { return on_disk()["optin_pending"] == kept; })) << on_disk().dump();
        // The address counts as given even though the service did not take it, so the host is not
        // asked twice.
        EXPECT_EQ(page()->email, nullptr);
    }
    // One request for each case: a sign-up that was not taken is not sent again while the page is
    // open.
    EXPECT_EQ(server.received().size(), 2);
}

TEST_F(Finish, AnAddressThatIsNoAddressIsRefusedAndNothingStored) {
    auto d = page();
    // Nothing at all, a domain without a dot, and a space before the @.
    for (const QString& text : {QString(), QStringLiteral("host@example"), QStringLiteral("a b@example.com")}) {
        d->email->setText(text);
        QTest::keyClick(d->email, Qt::Key_Return);
        EXPECT_EQ(d->note->text(), BAD);
        EXPECT_TRUE(d->email->isEnabled());
        // The text stays as typed, so the host can correct it instead of starting over.
        EXPECT_EQ(d->email->text(), text);
        EXPECT_TRUE(d->isVisible());
    }
    EXPECT_FALSE(QFile::exists(settings->path()));
    EXPECT_EQ((*settings)["optin_email"], "");
    // A good address after them is the first and only one the service hears of.
    server.push(test::Reply::with(200, R"({"ok": true})"));
    d->email->setText(QStringLiteral("host@example.com"));
    QTest::keyClick(d->email, Qt::Key_Return);
    ASSERT_TRUE(test::wait_until([&] { return d->note->text() == SIGNED_UP; }));
    // Also covers the three refused tries above, which must not have reached the server.
    ASSERT_EQ(server.received().size(), 1);
    EXPECT_EQ(json::loads(server.received().first().body)["email"], "host@example.com");
}

TEST_F(Finish, LetsGoDuringASendClosesAtOnceAndTheOutcomeIsStillStored) {
    server.push(test::Reply::with(200, R"({"ok": true})", 800));
    auto d = page();
    d->email->setText(QStringLiteral("host@example.com"));
    d->btn_sign->click();
    d->btn_go->click();
    EXPECT_FALSE(d->isVisible());
    // Leaving this way is an acceptance, unlike Escape, which rejects the dialog.
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->want_videos);
    ASSERT_TRUE(test::wait_until([&] { return on_disk()["optin_pending"] == Json::object(); }));
    EXPECT_EQ(d->note->text(), SIGNED_UP);  // the hidden page's note

    // A page destroyed during its send: the outcome still reaches the settings.
    settings->set("optin_email", "");
    server.push(test::Reply::with(200, R"({"ok": true})", 800));
    auto e = page();
    e->email->setText(QStringLiteral("other@example.com"));
    e->btn_sign->click();
    // Needed for the wait below to mean anything: the first half left the record empty, so only
    // seeing it filled here shows that it was emptied again later.
    EXPECT_EQ(on_disk()["optin_pending"]["email"], "other@example.com");
    // Destroys the page with the reply still some 800 ms away, so storing the outcome cannot
    // depend on the page.
    e.reset();
    ASSERT_TRUE(test::wait_until([&] { return on_disk()["optin_pending"] == Json::object(); }));
}

TEST_F(Finish, WaysOfClosing) {
    auto d = page();
    d->btn_videos->click();
    EXPECT_TRUE(d->want_videos);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    auto e = page();
    QTest::keyClick(e.get(), Qt::Key_Escape);
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(e->result(), QDialog::Rejected);
    EXPECT_FALSE(e->want_videos);
}

TEST(FinishOnTheWindow, TakesTheWindowsSettingsAndColours) {
    test::HostWindow host(R"({"optin_email": "", "theme": {"accent": "#123456"}})");
    // Given only the window, the dialog takes its settings and theme from there.
    FinishDialog d(&host.window());
    EXPECT_EQ(d.win, &host.window());
    EXPECT_EQ(d.parentWidget(), &host.window());
    ASSERT_NE(d.email, nullptr);
    const QList<QLabel*> labels = d.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first()->styleSheet(), "font-size:16pt; font-weight:bold; color:#123456;");
    host.settings().set("optin_email", "host@example.com");
    // The stored address is looked at when a page is built, so a new one is needed to see the
    // change.
    FinishDialog again(&host.window());
    EXPECT_EQ(again.email, nullptr);
}

// The host window sends a kept sign-up again some seconds after it is built, on its own thread;
// this process may reach only this computer, so the send fails and the record stays.
TEST(StartUpRetry, TheWindowSendsAKeptSignUpAgain) {
    // Comes before the window is built because the test recognises the failed send by its log
    // line.
    log::setup_logging(config::LOG_DIR());
    // The filled pending record is what gives the window something to send.
    test::HostWindow host(
        R"({"optin_email": "host@example.com", "optin_pending": {"email": "host@example.com", "kind": "tips"}})");
    QStringList tasks;
    host->hooks().on_startup_task = [&](const QString& task) { tasks << task; };
    EXPECT_TRUE(test::wait_until(
        [] { return test::read_log().contains(QStringLiteral("[optin-retry] velmora.net: service unreachable")); },
        30000));
    // The next start-up task, two seconds on, comes long after the failed send's thread ended.
    EXPECT_TRUE(test::wait_until([&] { return tasks.contains(QStringLiteral("_warm_library")); }));
    // A failed send leaves the record as it was, ready for another try.
    EXPECT_EQ(host.settings()["optin_pending"], (Json{{"email", "host@example.com"}, {"kind", "tips"}}));
    EXPECT_FALSE(test::read_log().contains(QStringLiteral("pending email sign-up")));
    log::shutdown_logging();
}
}  // namespace VELMORA_UNITY_ID

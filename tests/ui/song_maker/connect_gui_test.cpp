// The studio account link dialog against a fake studio service (a scripted HTTP server on
// 127.0.0.1): start, polls, approval, expiry, errors, disconnect and closing while waiting.

#include "tests/support/https_server.h"
#include "tests/support/log_line_wait.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/settings.h"
#include "velmora/song_maker/frame.h"
#include "velmora/ui/song_maker/connect.h"
#include "velmora/ui/song_maker/song_maker.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::song_maker;
using test::Reply;

namespace {

// The service's answer while the user has not approved yet; the dialog keeps its link and asks
// again later.
const QString NOT_YET_BODY = QStringLiteral(R"({"status": "pending"})");

// Runs `step` (a click on the dialog's button, a poll) and waits until its request has been answered.
::testing::AssertionResult answered(ConnectStudioDialog& d, const std::function<void()>& step) {
    // QSignalSpy::wait counts signals that arrive after it starts waiting, so the step must leave
    // its request in flight. A step that sends no request would sit here for 30 seconds and fail,
    // which is why such polls are called directly in the tests.
    QSignalSpy finished(&d, &ConnectStudioDialog::request_finished);
    step();
    if (finished.wait(30000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the request was never answered";
}

// Gives a test its own scripted server, a settings file in a fresh directory, a parent window and
// a clock that moves when the test changes it. Dialogs are locals of the tests and refer to these
// members, so they must be gone before the fixture is.
class LinkDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(studio.ok());
        settings = std::make_unique<config::Settings>(test::make_temp_dir(QStringLiteral("link")) +
                                                      QStringLiteral("/settings.json"));
        // The address is stored with two trailing slashes, and base_url has to drop both, or the
        // request paths would begin with extra slashes.
        settings->set("studio_cloud_url", (studio.url() + QStringLiteral("//")).toStdString());
        win.show();
    }
    // A dialog over `win` whose browser and clock are the test's.
    std::unique_ptr<ConnectStudioDialog> make(std::function<void()> then = {}) {
        // The dialog is a child of win and also owned by the unique_ptr. It is destroyed at the
        // end of the test body, before win, and a QObject leaves its parent's list when destroyed,
        // so it is not deleted twice.
        auto d = std::make_unique<ConnectStudioDialog>(&win, *settings, nullptr, std::move(then));
        // Both hooks read the fixture when called, so raising now later moves the dialog's time,
        // and pages land in opened instead of a real browser.
        d->clock = [this] { return now; };
        d->open_url = [this](const QUrl& u) { opened << u; };
        d->show();
        return d;
    }
    // The code holds angle brackets to exercise escaping in the label. The url is pasted into the
    // JSON as it is, so it must not contain double quotes or backslashes, and extra has to begin
    // with its own comma.
    QByteArray start_reply(const QString& url, const QByteArray& extra = ", \"expires_in\": 600") const {
        return "{\"code\": \"AB<12>\", \"url\": \"" + url.toUtf8() + "\", \"secret\": \"s3\"" + extra + "}";
    }
    QStringList paths() const {
        QStringList out;
        for (const auto& r : studio.received()) out << QString::fromUtf8(r.path);
        return out;
    }

    test::HttpsServer studio{false, true};
    std::unique_ptr<config::Settings> settings;
    QWidget win;
    double now = 1000.0;
    QList<QUrl> opened;
};

}  // namespace

TEST_F(LinkDialog, ConnectShowsTheCodeThenPollsUntilApprovedAndShowsTheCredits) {
    QStringList logged;
    const int sink = log::add_sink([&](const log::Record& r) {
        if (r.logger == QLatin1String("velmora.ui.song_maker")) logged << r.text;
    });
    // The ampersand and the single quotes would break the link's href, which is itself in single
    // quotes, if the dialog did not escape them.
    const QString page = studio.url() + QStringLiteral("/approve?a=1&b='x'");
    // Queued replies are used in the order of the requests: start, first poll, second poll, then
    // the account query that follows an approval.
    studio.push(Reply::with(200, start_reply(page)));
    studio.push(Reply::with(200, NOT_YET_BODY.toUtf8()));
    studio.push(Reply::with(200, R"({"status": "approved", "key": "sk-77", "email": "a<b@x.com"})"));
    studio.push(Reply::with(200, R"({"account": {"credits": 1000000}})"));
    auto d = make();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Connect to Velmora Studio"));
    EXPECT_EQ(d->base_url(), studio.url());
    EXPECT_EQ(d->btn->text(), QStringLiteral("Connect"));
    EXPECT_TRUE(d->lbl->text().contains(QStringLiteral("<a href='https://studio.velmorahost.invalid/studio'>Try Velmora Studio</a>")));

    ASSERT_TRUE(answered(*d, [&] { d->go(); }));
    ASSERT_EQ(opened, QList<QUrl>{QUrl(page)});
    EXPECT_TRUE(d->lbl->text().contains(QStringLiteral("Code: <b>AB&lt;12&gt;</b>")));
    EXPECT_TRUE(d->lbl->text().contains(QStringLiteral("<a href='") + studio.url() +
                                        QStringLiteral("/approve?a=1&amp;b=&#39;x&#39;'>Open the page again</a>")));
    // The button stays off while a code is waiting, so a second link can't be started over the
    // first.
    EXPECT_FALSE(d->btn->isEnabled());
    EXPECT_TRUE(d->timer->isActive());
    EXPECT_EQ(d->timer->interval(), 2500);

    ASSERT_TRUE(answered(*d, [&] { d->poll(); }));  // not yet: keeps waiting
    EXPECT_TRUE(d->timer->isActive());
    EXPECT_TRUE(d->link.has_value());
    // The code was issued at 1000 and lives 600 seconds, so at 1600 exactly 600 have passed, which
    // is not yet over the limit.
    now += 600;  // exactly at the end of the code's life it still asks
    ASSERT_TRUE(answered(*d, [&] { d->poll(); }));
    EXPECT_FALSE(d->timer->isActive());
    EXPECT_FALSE(d->link.has_value());
    EXPECT_TRUE(d->btn->isEnabled());
    EXPECT_EQ(d->btn->text(), QStringLiteral("Disconnect"));
    EXPECT_EQ(settings->get("studio_key"), "sk-77");
    EXPECT_EQ(settings->get("studio_email"), "a<b@x.com");
    // The key can be read back through the settings, yet it must not stand in the plain settings
    // file.
    EXPECT_FALSE(test::read_text(settings->path()).contains(QStringLiteral("sk-77")));
    EXPECT_TRUE(d->lbl->text().startsWith(QStringLiteral("✅ Connected to <b>a&lt;b@x.com</b>.")));
    EXPECT_TRUE(d->isVisible());
    // The credits come from a further request made after the approval, so the label gains this
    // line later than the poll's answer and has to be waited for.
    ASSERT_TRUE(test::wait_until([&] { return d->lbl->text().contains(QStringLiteral("1e+06 song credits left")); }, 15000));
    EXPECT_TRUE(d->lbl->text().endsWith(QStringLiteral("<a href='https://studio.velmorahost.invalid/studio#pricing'>Buy more credits</a>")));

    const QList<test::Received> got = studio.received();
    ASSERT_EQ(paths(), (QStringList{"/worker/host/link/start", "/worker/host/link/poll", "/worker/host/link/poll",
                                    "/worker/host/api/me"}));
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].headers.value("content-type"), "application/json");
    EXPECT_TRUE(got[0].headers.value("user-agent").startsWith("VelmoraHost/"));
    // No key exists before the approval, so the start request must carry no authorization; the
    // account request at the end is the one that sends the new key.
    EXPECT_FALSE(got[0].headers.contains("authorization"));
    EXPECT_TRUE(got[0].body.startsWith("{\"device\": \""));
    // A poll returns both the code and the secret from the start reply, with the code unescaped:
    // the HTML form belongs to the label alone.
    EXPECT_EQ(got[1].body, R"({"code": "AB<12>", "secret": "s3"})");
    EXPECT_EQ(got[3].headers.value("authorization"), "Bearer sk-77");
    log::remove_sink(sink);
    EXPECT_TRUE(logged.contains(QStringLiteral("connected to Velmora Studio as a<b@x.com")));
    // The log may name the account's address but must not contain the key.
    for (const QString& line : logged) EXPECT_FALSE(line.contains(QStringLiteral("sk-77")));
}

TEST_F(LinkDialog, TheCodeRunsOutLocallyAfterItsLifeWithoutAnotherRequest) {
    struct Case {
        const char* expires;
        double at;
        bool asks;
    };
    // The limit is inclusive: 600 of 600 still asks and 601 does not, while a life of 90.9 allows
    // 90 and ends before 91. Without expires_in the life is 600 seconds, so 600 asks and 600.5
    // does not.
    const Case cases[] = {{"600", 600, true}, {"600", 601, false}, {"90.9", 90, true}, {"90.9", 91, false},
                          {nullptr, 600, true}, {nullptr, 600.5, false}};
    studio.set_fallback(Reply::with(200, NOT_YET_BODY.toUtf8()));
    for (const Case& c : cases) {
        auto d = make();
        json::Json link{{"code", "c"}, {"secret", "s"}};
        // The number is parsed from text so that it gets the JSON type a real reply would give it,
        // whole for 600 and fractional for 90.9.
        if (c.expires) link["expires_in"] = json::loads(std::string(c.expires));
        // These lines put the dialog by hand into the state a start reply leaves, with a link, a
        // start time and the button off, so no start request is needed.
        d->link = link;
        d->started = 0;
        d->btn->setEnabled(false);
        now = c.at;
        // The server's record grows through all the cases, so the difference is compared and not
        // the total.
        const qsizetype before = studio.received().size();
        if (c.asks) {
            ASSERT_TRUE(answered(*d, [&] { d->poll(); })) << c.at;
        } else {
            // An expired code is settled inside poll without a request, so there is no answer to
            // wait for.
            d->poll();
        }
        EXPECT_EQ(studio.received().size() - before, c.asks ? 1 : 0) << c.at;
        // The timer was not started by hand, so finding it active shows that the pending answer
        // itself sets up the next tick.
        EXPECT_EQ(d->timer->isActive(), c.asks) << c.at;
        EXPECT_EQ(d->btn->isEnabled(), !c.asks);
        if (!c.asks) {
            EXPECT_EQ(d->lbl->text(),
                      QStringLiteral("That took too long and the code ran out. Click <b>Connect</b> to try again."));
        }
    }
}

TEST_F(LinkDialog, ErrorsOfStartAndPoll) {
    auto d = make();
    // A start the service refuses: its words in a plain-text warning, nothing else changes.
    studio.push(Reply::with(503, R"({"error": "Busy <b>now</b>"})"));
    const QString before = d->lbl->text();
    {
        // The helper must be in place before the click, because the warning box runs its own event
        // loop while the answer is being waited for and would otherwise stay open.
        test::ModalAnswer ok(QStringLiteral("OK"));
        ASSERT_TRUE(answered(*d, [&] { d->go(); }));
        ASSERT_TRUE(ok.answered());
        EXPECT_EQ(ok.seen().title, QStringLiteral("Connect to Velmora Studio"));
        EXPECT_EQ(ok.seen().text, QStringLiteral("Busy <b>now</b>"));
    }
    EXPECT_EQ(d->lbl->text(), before);
    EXPECT_TRUE(d->btn->isEnabled());
    EXPECT_FALSE(d->link.has_value());
    // A link that is not a web address is never opened.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "https:///no-host"}) {
        // The server accepts the start in all three cases, so the refusal comes from the dialog's
        // own check of the address: two wrong schemes, then a web scheme without a host. The link
        // must not be kept, or polling would begin for a page the user never saw.
        studio.push(Reply::with(200, start_reply(QString::fromLatin1(url))));
        test::ModalAnswer ok(QStringLiteral("OK"));
        ASSERT_TRUE(answered(*d, [&] { d->go(); })) << url;
        ASSERT_TRUE(ok.answered()) << url;
        EXPECT_TRUE(opened.isEmpty()) << url;
        EXPECT_FALSE(d->link.has_value());
        EXPECT_TRUE(d->btn->isEnabled());
    }
    // Status without a message names the site.
    studio.push(Reply::with(502, "oops"));
    {
        test::ModalAnswer ok(QStringLiteral("OK"));
        ASSERT_TRUE(answered(*d, [&] { d->go(); }));
        // The body is not JSON, so the status has to serve as the message. It names the public
        // site and not the configured address of the fake server.
        EXPECT_EQ(ok.seen().text, QStringLiteral("studio.velmorahost.invalid said 502"));
    }

    // While waiting: another error asks again on the next tick; "ran out" ends the wait.
    studio.push(Reply::with(200, start_reply(studio.url() + QStringLiteral("/ok"))));
    ASSERT_TRUE(answered(*d, [&] { d->go(); }));
    ASSERT_TRUE(d->link.has_value());
    // A server error may pass, so the link is kept and the button stays off.
    studio.push(Reply::with(500, R"({"error": "try later"})"));
    ASSERT_TRUE(answered(*d, [&] { d->poll(); }));
    EXPECT_TRUE(d->timer->isActive());
    EXPECT_FALSE(d->btn->isEnabled());
    studio.push(Reply::with(410, R"({"error": "That code ran out & can't be used."})"));
    ASSERT_TRUE(answered(*d, [&] { d->poll(); }));
    EXPECT_FALSE(d->timer->isActive());
    EXPECT_TRUE(d->btn->isEnabled());
    // The service's words go into a rich-text label, so the ampersand is escaped; the apostrophe
    // stays as it is here, unlike in the quoted href of the page link.
    EXPECT_EQ(d->lbl->text(), QStringLiteral("That code ran out &amp; can't be used."));
}

TEST_F(LinkDialog, AnApprovalWithThenClosesFirstAndRunsItOnceLater) {
    int runs = 0;
    bool closed_when_run = false;
    studio.push(Reply::with(200, start_reply(studio.url() + QStringLiteral("/ok"))));
    studio.push(Reply::with(200, R"({"status": "approved", "key": "sk-1"})"));
    studio.set_fallback(Reply::with(500, "{}"));  // no credits answer: no credits line
    // Declared before it is filled, because the callback captures it by reference and looks at the
    // dialog when it finally runs.
    std::unique_ptr<ConnectStudioDialog> d;
    d = make([&] {
        ++runs;
        closed_when_run = !d->isVisible();
    });
    ASSERT_TRUE(answered(*d, [&] { d->go(); }));
    bool visible_at_answer = true;
    int runs_at_answer = -1;
    // Records the state at the moment the answer is announced: the dialog must already be closed
    // while the callback has not run yet. It is connected after go, so the start request's own
    // signal does not count.
    QObject::connect(d.get(), &ConnectStudioDialog::request_finished, d.get(), [&] {
        visible_at_answer = d->isVisible();
        runs_at_answer = runs;
    });
    ASSERT_TRUE(answered(*d, [&] { d->poll(); }));
    EXPECT_FALSE(visible_at_answer);
    EXPECT_EQ(runs_at_answer, 0);  // not before the event loop runs again
    ASSERT_TRUE(test::wait_until([&] { return runs == 1; }));
    EXPECT_TRUE(closed_when_run);
    // The stored callback is emptied once used, which together with the dropped link keeps it from
    // running twice.
    EXPECT_FALSE(d->then);
    // The approval carried no email, which is stored as an empty string and gives an empty name in
    // the label instead of an error.
    EXPECT_EQ(settings->get("studio_email"), "");
    EXPECT_TRUE(d->lbl->text().startsWith(QStringLiteral("✅ Connected to <b></b>.")));
    d->poll();  // nothing waits any more
    ASSERT_TRUE(test::wait_for_zero_timers());  // where a second run would have been queued
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(d->lbl->text().contains(QStringLiteral("🎟")));
}

TEST_F(LinkDialog, DisconnectAsksAndUnlinksEvenWithoutTheService) {
    // A stored key is what makes a new dialog open as connected, with its button offering to
    // disconnect.
    settings->set("studio_key", "sk-9");
    settings->set("studio_email", "me@x.com");
    studio.set_fallback(Reply::with(500, "{}"));
    auto d = make();
    EXPECT_EQ(d->btn->text(), QStringLiteral("Disconnect"));
    {
        test::ModalAnswer no(QStringLiteral("No"));
        // The question is answered while go is still running, so the checks can follow at once.
        // "No" must leave the key alone and send nothing.
        d->go();
        EXPECT_EQ(no.seen().title, QStringLiteral("Disconnect?"));
    }
    EXPECT_EQ(settings->get("studio_key"), "sk-9");
    EXPECT_FALSE(paths().contains(QStringLiteral("/worker/host/disconnect")));

    settings->set("studio_cloud_url", "http://127.0.0.1:9");  // nobody listens
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        // The connection is refused, yet the request still counts as finished, and the key and
        // email are cleared all the same. A user can therefore unlink while the service is down.
        ASSERT_TRUE(answered(*d, [&] { d->go(); }));
    }
    EXPECT_EQ(settings->get("studio_key"), "");
    EXPECT_EQ(settings->get("studio_email"), "");
    EXPECT_EQ(d->btn->text(), QStringLiteral("Connect"));
    EXPECT_TRUE(d->btn->isEnabled());
    // With the key gone its separate file is deleted, not left behind empty.
    EXPECT_FALSE(QFileInfo::exists(settings->secret_path()));
}

TEST_F(LinkDialog, APollSlowerThanATickNeverOverlaps) {
    studio.push(Reply::with(200, start_reply(studio.url() + QStringLiteral("/ok"))));
    // The answer takes three seconds, longer than the 2.5 second tick, so a timer left running
    // would come due while the poll is still open.
    studio.push(Reply::with(200, NOT_YET_BODY.toUtf8(), 3000));
    auto d = make();
    ASSERT_TRUE(answered(*d, [&] { d->go(); }));
    bool timer_was_active = true;
    // Fires inside the wait below, one second into the three, when the poll is certainly still
    // unanswered. The timer must be stopped by then.
    QTimer::singleShot(1000, d.get(), [&] {
        timer_was_active = d->timer->isActive();
        d->poll();  // a tick due meanwhile does nothing
    });
    ASSERT_TRUE(answered(*d, [&] { d->poll(); }));
    EXPECT_FALSE(timer_was_active);
    // One request in total shows that the extra poll was ignored; had it gone out, the count would
    // be 2.
    EXPECT_EQ(paths().count(QStringLiteral("/worker/host/link/poll")), 1);
    // The timer starts again once the answer is in, so the pause lasts no longer than the request.
    EXPECT_TRUE(d->timer->isActive());
}

TEST_F(LinkDialog, ClosingWhileWaitingAbandonsTheRequest) {
    // The server receives the request but keeps its answer back until release, so the dialog can
    // be closed in between.
    studio.push(Reply::held_back(Reply::with(200, start_reply(studio.url() + QStringLiteral("/ok")))));
    // A bare pointer, because WA_DeleteOnClose makes the dialog delete itself; a unique_ptr would
    // delete it a second time.
    auto* d = new ConnectStudioDialog(&win, *settings);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open_url = [this](const QUrl& u) { opened << u; };
    d->show();
    QPointer<ConnectStudioDialog> alive(d);
    d->go();
    ASSERT_TRUE(studio.wait_for_requests(1));
    d->close();
    // Deletion on close happens through the event loop, so the dialog may outlive close() briefly.
    // The QPointer turns null once it is really gone.
    ASSERT_TRUE(test::wait_until([&] { return alive.isNull(); }));
    // The late reply comes back and changes nothing.
    const test::LogLineWait dropped(QStringLiteral("StudioLink: result dropped, its receiver has gone"));
    EXPECT_EQ(studio.release(), 1);
    ASSERT_TRUE(dropped.wait_for(1));
    EXPECT_TRUE(opened.isEmpty());
    // A fresh dialog shows that the abandoned start left nothing stored that looks like a link.
    auto again = make();
    EXPECT_EQ(again->btn->text(), QStringLiteral("Connect"));
    EXPECT_TRUE(again->btn->isEnabled());
}

TEST_F(LinkDialog, HugeRepliesEndInTheUsualErrorsUnread) {
    // 300 MiB as a success and as an error: "Can't reach" and "said 500", the rest never read.
    constexpr qint64 HUGE_BODY = 300LL * 1024 * 1024;
    const qint64 bound = test::HttpsServer::unread_filler_bound();
    // Keeps the later check meaningful: the bound must lie well under the full body, here below
    // 150 MiB, so staying within it proves that most of the reply was never taken.
    ASSERT_LT(bound, HUGE_BODY / 2);
    studio.push(Reply::huge(200, HUGE_BODY));
    studio.push(Reply::huge(500, HUGE_BODY));
    // The order matches the two queued replies: an oversized success counts as an unreachable
    // service, while an oversized error still reports its status.
    for (const char* said : {"Can't reach", "said 500"}) {
        try {
            link_post(studio.url(), QStringLiteral("/api/link/start"), json::Json::object());
            // Reached when link_post returns normally, which would mean that a huge reply had been
            // accepted.
            ADD_FAILURE() << "no error";
        } catch (const velmora::song_maker::StudioError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(said))) << e.message().toStdString();
        }
    }
    // Each reply on its own: what the kernel queued for one reply says nothing of the other.
    const QList<qint64> sent = studio.filler_per_reply();
    ASSERT_EQ(sent.size(), 2);
    for (qint64 n : sent) EXPECT_LT(n, bound);
}

TEST(CreditsLine, SingularOnlyForOne) {
    struct Case {
        double n;
        const char* shown;
    };
    // The singular is for exactly one, so zero takes the plural. Fractions are kept, and a million
    // prints in the short exponent form "1e+06", as the dialog test above also expects.
    const Case cases[] = {{1, "1 song credit left"}, {1.0, "1 song credit left"}, {0, "0 song credits left"},
                          {2.5, "2.5 song credits left"}, {1e6, "1e+06 song credits left"}};
    for (const Case& c : cases)
        EXPECT_TRUE(credits_line(c.n).contains(QStringLiteral("🎟 ") + QLatin1String(c.shown))) << c.shown;
}
}  // namespace VELMORA_UNITY_ID

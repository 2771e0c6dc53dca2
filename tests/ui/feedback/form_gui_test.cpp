// The feedback form against a loopback service: what it sends, its states, the mail fallback and
// the technical summary shown before it goes.

#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/url_recorder.h"
#include "tests/support/wait.h"
#include "velmora/config/defaults.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/net/service.h"
#include "velmora/ui/feedback/form.h"
#include "velmora/ui/feedback/tech_details.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::feedback::FeedbackDialog;
using json::Json;

namespace {

const QString LOG = QStringLiteral("velmorahost.log");

// Each test gets its own service and settings file, but the log is written to the shared LOG_DIR,
// so SetUp puts it back to its single line before each test.
class Feedback : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once and the test body does not run, so no test meets the
        // settings and client pointers while they are still null.
        if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
        settings = std::make_unique<config::Settings>(test::make_temp_dir(QStringLiteral("fb")) +
                                                      QStringLiteral("/settings.json"));
        client = std::make_shared<const net::ServiceClient>(server.url(), QStringLiteral("mid-9"),
                                                            QStringLiteral("tok-feedback"));
        // A log with one warning that names a file, so the summary has something to scrub.
        test::write_file(config::join(config::LOG_DIR(), LOG),
                         "2026-12-17 20:00:00,000 WARNING [MainThread] velmora.x: could not read /home/jane/Songs/a.mp3\n");
    }
    // The caller owns the form. It writes the address back into the fixture's settings, so it has
    // to be gone before they are.
    std::unique_ptr<FeedbackDialog> form(const QString& topic = QStringLiteral("General")) {
        auto f = std::make_unique<FeedbackDialog>(*settings, nullptr, topic, client);
        f->show();
        return f;
    }
    // Types `text` and presses Send; true once the note shows the outcome.
    bool send(FeedbackDialog& f, const QString& text) {
        f.msg->setPlainText(text);
        f.send->click();
        // A click that is accepted sets "Sending..." before it returns, so the text of an earlier
        // failure on the same form cannot end this wait early. A message that is refused keeps its
        // note, and the wait then runs out and gives false.
        return test::wait_until([&] {
            return f.note->text() != QStringLiteral("Sending...") && f.note->text() != QStringLiteral("Type a message first.");
        });
    }
    test::HttpsServer server;
    std::unique_ptr<config::Settings> settings;
    // Forms share this client. The last test reads its use count to learn when a send has ended,
    // so the fixture must hold just one reference.
    std::shared_ptr<const net::ServiceClient> client;
};

std::vector<std::string> keys_of(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

}  // namespace

TEST_F(Feedback, OpensOnTheTopicWithTheRememberedAddressAndTheSummaryShown) {
    struct Case {
        QString topic, shown;
    };
    // A topic that the list does not have falls back to "General" instead of leaving the box
    // empty.
    for (const Case& c : {Case{"Songbook", "Songbook"}, Case{"Nothing we know", "General"},
                          Case{"Background Music (beta)", "Background Music (beta)"}}) {
        auto f = form(c.topic);
        EXPECT_EQ(f->topic->currentText(), c.shown);
    }
    settings->set("feedback_email", "host@example.com");
    auto f = form();
    EXPECT_EQ(f->windowTitle(), "Send Feedback");
    EXPECT_EQ(f->kind->count(), 4);
    EXPECT_EQ(f->kind->currentData().toString(), "suggestion");
    EXPECT_EQ(f->topic->count(), 9);
    EXPECT_EQ(f->email->text(), "host@example.com");
    EXPECT_TRUE(f->tech->isChecked());
    EXPECT_TRUE(f->tech_view->isVisible());
    EXPECT_TRUE(f->tech_view->isReadOnly());
    EXPECT_EQ(f->tech_view->toPlainText(), ui::feedback::tech_details());
    // The seeded warning names /home/jane/Songs/a.mp3. Only the kind of file may be left of it,
    // and both checks are needed: the first shows that the line was taken in, the second that it
    // was scrubbed.
    EXPECT_TRUE(f->tech_view->toPlainText().contains("<file.mp3>"));
    EXPECT_FALSE(f->tech_view->toPlainText().contains("jane"));
    EXPECT_TRUE(f->send->isDefault());
    // A stored null has to read as an empty address, not as some text for null.
    settings->set("feedback_email", nullptr);
    EXPECT_EQ(form()->email->text(), "");
}

TEST_F(Feedback, SendsTheBodyInOrderAndShowsThanks) {
    server.push(test::Reply::with(200, R"({"ok": true})", 300));
    auto f = form(QStringLiteral("Songbook"));
    f->kind->setCurrentIndex(1);
    f->email->setText(QStringLiteral("  host@example.com  "));
    f->msg->setPlainText(QStringLiteral("  The songbook shows & hides \"things\" "));
    f->send->click();
    // The event loop has not run since the click, so these are the states the click itself sets:
    // Send is off against a second press, while Cancel still works.
    EXPECT_EQ(f->note->text(), "Sending...");
    EXPECT_FALSE(f->send->isEnabled());
    EXPECT_TRUE(f->cancel->isEnabled());
    EXPECT_EQ(settings->get("feedback_email"), "host@example.com");  // in memory at once
    ASSERT_TRUE(test::wait_until([&] { return f->note->text().contains("Thanks"); }));
    EXPECT_EQ(f->note->text(), "<b>Thanks! Your message was sent.</b>");
    EXPECT_EQ(f->send->text(), "Sent ✓");
    EXPECT_FALSE(f->send->isEnabled());
    EXPECT_EQ(f->cancel->text(), "Close");
    EXPECT_TRUE(f->msg->isReadOnly());

    ASSERT_EQ(server.received().size(), 1);
    const test::Received got = server.received().first();
    EXPECT_EQ(got.path, "/v1/feedback");
    const Json body = json::loads(got.body);
    // The first six keys are those of feedback_body, in its order; the other four follow them on
    // the way to the service. The token is the one SetUp gave to the client.
    EXPECT_EQ(keys_of(body), (std::vector<std::string>{"kind", "topic", "message", "email", "os", "tech", "token", "mid",
                                                        "machine_name", "ver"}));
    EXPECT_EQ(body["kind"], "problem");
    EXPECT_EQ(body["topic"], "Songbook");
    EXPECT_EQ(body["message"], "The songbook shows & hides \"things\"");
    EXPECT_EQ(body["email"], "host@example.com");
    EXPECT_EQ(body["os"], ui::feedback::os_field().toStdString());
    EXPECT_EQ(json::to_qstring(body["tech"]), f->tech_view->toPlainText());  // exactly what was shown
    EXPECT_EQ(body["token"], "tok-feedback");

    f->cancel->click();
    // The button now reads "Close" but still rejects the dialog, also after a message that was
    // sent.
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(Feedback, TooShortMessagesStayAndLongOnesAreCut) {
    settings->set("feedback_email", "kept@example.com");
    auto f = form();
    f->email->setText(QStringLiteral("changed@example.com"));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // A message needs three characters after trimming, counted as code points. Two emoji are four
    // UTF-16 units but only two characters, so they are refused; three of them pass further down.
    for (const QString& text : {QString(), QStringLiteral("ab"), QStringLiteral(" \n\t \n "), emoji + emoji}) {
        f->msg->setPlainText(text);
        f->send->click();
        EXPECT_EQ(f->note->text(), "Type a message first.") << text.toStdString();
        EXPECT_TRUE(f->send->isEnabled());
    }
    // A refused message must not store the changed address either.
    EXPECT_EQ(settings->get("feedback_email"), "kept@example.com");

    // The first message long enough is the first the service hears of.
    server.set_fallback(test::Reply::with(200, R"({"ok": true})"));
    ASSERT_TRUE(send(*f, emoji + emoji + emoji));
    // A count of one also shows that the four refused clicks sent nothing.
    EXPECT_EQ(server.received().size(), 1);
    EXPECT_EQ(json::loads(server.received().last().body)["message"], (emoji + emoji + emoji).toStdString());
    // A new form is needed here, because a successful send leaves the first one read-only with
    // Send switched off.
    auto g = form();
    // The message is cut to 4000 code points: 3999 letters and the emoji, which is 4001 UTF-16
    // units. A cut by units would split the emoji.
    ASSERT_TRUE(send(*g, QString(3999, QLatin1Char('x')) + emoji + QString(1000, QLatin1Char('y'))));
    EXPECT_EQ(json::to_qstring(json::loads(server.received().last().body)["message"]),
              QString(3999, QLatin1Char('x')) + emoji);
}

TEST_F(Feedback, FailuresShowWhyAsTextAndOfferOneMailPerClick) {
    test::UrlRecorder urls({QStringLiteral("mailto")});
    server.push(test::Reply::with(503, R"({"message": "<b>Down</b> & <a href='x'>out</a>"})"));
    // A 200 alone is not success. Without "ok": true in the answer the form reports a failure, and
    // with no message to quote it names the status code.
    server.push(test::Reply::with(200, "{}"));
    auto f = form(QStringLiteral("Songbook"));
    ASSERT_TRUE(send(*f, QStringLiteral("Tags & #hash 100% wrong\nsecond line")));
    EXPECT_EQ(f->note->text(), ui::feedback::failure_note("<b>Down</b> & <a href='x'>out</a>"));
    EXPECT_TRUE(f->send->isEnabled());
    EXPECT_EQ(f->cancel->text(), "Cancel");
    EXPECT_FALSE(f->msg->isReadOnly());
    // With these flags the label's link answers to mouse and keyboard.
    EXPECT_EQ(f->note->textInteractionFlags(), Qt::TextBrowserInteraction);
    ASSERT_TRUE(send(*f, f->msg->toPlainText()));
    EXPECT_TRUE(f->note->text().startsWith("It didn't go through (error 200)."));
    // The link's handler is connected once and remembered here. Two failures have gone by at this
    // point, and a handler for each would open two mails on one click.
    EXPECT_TRUE(f->_mail_hooked);

    Q_EMIT f->note->linkActivated(QStringLiteral("mail"));
    ASSERT_EQ(urls.opened().size(), 1);
    const QUrl link = urls.opened().first();
    EXPECT_EQ(link.scheme(), "mailto");
    EXPECT_EQ(link.path(), ui::feedback::SUPPORT);
    // The message's own &, # and % have to be encoded, or they would end the body or start another
    // field of the link.
    EXPECT_TRUE(link.toEncoded().contains("?subject=Host%20feedback%20%28Songbook%29&body=Tags%20%26%20%23hash%20100%25"));
    const QUrlQuery q(link);
    EXPECT_EQ(q.queryItems().size(), 2);
    EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded),
              "Tags & #hash 100% wrong\nsecond line\n\n---\n" + f->tech_view->toPlainText());
}

TEST_F(Feedback, UntickedSendsNoSummaryAndTickingAgainTakesAFreshOne) {
    // An answer with "ok": false makes the send fail, and that is what puts the mail link on offer
    // below.
    server.set_fallback(test::Reply::with(200, R"({"ok": false})"));
    test::UrlRecorder urls({QStringLiteral("mailto")});
    auto f = form();
    const QString first = f->tech_view->toPlainText();
    f->tech->setChecked(false);
    EXPECT_FALSE(f->tech_view->isVisible());
    EXPECT_EQ(f->shown_tech(), "");
    ASSERT_TRUE(send(*f, QStringLiteral("No details please")));
    EXPECT_EQ(json::loads(server.received().last().body)["tech"], "");
    // The target of the link does not matter: an empty one opens the mail too.
    Q_EMIT f->note->linkActivated(QString());
    ASSERT_EQ(urls.opened().size(), 1);
    // With the box unticked the mail ends with the message, without the dashed line that would
    // introduce a summary.
    EXPECT_EQ(QUrlQuery(urls.opened().first()).queryItemValue("body", QUrl::FullyDecoded), "No details please");

    QFile log(config::join(config::LOG_DIR(), LOG));
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write("2026-12-17 20:01:00,000 ERROR [MainThread] velmora.x: a newer problem\n");
    // The line has to be on disk before the box is ticked, because ticking reads the log again.
    // Lines run oldest first, so the new one ends the summary.
    log.close();
    f->tech->setChecked(true);
    EXPECT_TRUE(f->tech_view->isVisible());
    EXPECT_NE(f->tech_view->toPlainText(), first);
    EXPECT_TRUE(f->tech_view->toPlainText().endsWith("a newer problem"));
}

TEST_F(Feedback, FitsTheScreenAtTheLargestTextSizeWithTheIntroWhole) {
    // At 18 points the form was taller than a laptop screen: its top, the intro's first line,
    // stood above the screen. Now it is wider with the text and what cannot fit scrolls.
    qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), 18));
    {
        auto f = form();
        ASSERT_TRUE(test::wait_for_zero_timers());
        const QSize room = f->screen()->availableGeometry().size();
        EXPECT_LE(f->height(), room.height());
        EXPECT_LE(f->width(), room.width());
        EXPECT_GE(f->width(), 520);
        // A wrapped label lower than the height its text needs at this width would lose lines. The
        // same holds for the scrolled content below: it has to scroll, not shrink under its
        // minimum.
        EXPECT_GE(f->intro->height(), f->intro->heightForWidth(f->intro->width()));
        EXPECT_GE(f->scroll->widget()->height(), f->scroll->widget()->minimumSizeHint().height());
        EXPECT_TRUE(f->rect().contains(f->send->geometry()));
    }
    // The style belongs to the whole application and would carry over into later tests.
    qApp->setStyleSheet(QString());
}

TEST_F(Feedback, ClosingDuringASendLeavesNothingBehind) {
    server.push(test::Reply::with(200, R"({"ok": true})", 800));
    auto f = form();
    // A QPointer turns null when its label is deleted, which shows that the form took its children
    // with it while the send was still under way.
    QPointer<QLabel> note = f->note;
    f->email->setText(QStringLiteral("late@example.com"));
    f->msg->setPlainText(QStringLiteral("Closing before the answer"));
    f->send->click();
    f->reject();
    f.reset();
    EXPECT_TRUE(note.isNull());
    ASSERT_TRUE(server.wait_for_requests(1));
    // The send's thread holds the service client until the answer came and it ended; what it
    // sent back is delivered after that, with nobody listening.
    ASSERT_TRUE(test::wait_until([&] { return client.use_count() == 1; }));
    // Results queued for the main thread are handed out here, after the form is gone; a callback
    // that still reached for it would fail at this point.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The address is stored when Send is pressed, so closing the form before the answer does not
    // lose it.
    EXPECT_EQ(settings->get("feedback_email"), "late@example.com");
}
}  // namespace VELMORA_UNITY_ID

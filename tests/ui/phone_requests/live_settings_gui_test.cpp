// The Phone Requests dialog, answered through the modal helper.
#include "tests/phone_requests/live_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/url_recorder.h"
#include "tests/support/wait.h"
#include "velmora/songbook/hosts.h"
#include "velmora/ui/application.h"
#include "velmora/ui/phone_requests/live_settings.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {

// Keeps each status line in order, so a test can check what was announced and also that nothing
// was.
struct Lines : ui::StatusTarget {
    void status(const QString& text) override { shown << text; }
    QStringList shown;
};

class LiveDialog : public test::LiveTest {
protected:
    // Opens the dialog; `answer` sees it and closes it.
    void open(const std::function<void(QDialog*)>& answer) {
        // The answer is armed first because opening the dialog blocks in its own event loop; code
        // placed after the call would run only once the dialog had closed.
        test::answer_modal<QDialog>([answer](QDialog* d) { answer(d); });
        // Returns only when the dialog has closed, so callers may capture their locals by
        // reference and read the results on the next line.
        ui::phone_requests::open_settings(nullptr, win->settings, lr.get(), lines);
    }
    static QPushButton* button(QDialog* d, QDialogButtonBox::StandardButton which) {
        // Looks the button up by its standard role, so the tests do not depend on its label. The
        // dialog must contain a button box.
        return d->findChild<QDialogButtonBox*>()->button(which);
    }
    Lines lines;
};

}  // namespace

TEST_F(LiveDialog, RefusesWithoutASongbookAddress) {
    struct Case { Json enabled, slug; };
    // An address of blanks counts as none even with the songbook on, and both false and null count
    // as off even though an address is set.
    for (const Case& c : {Case{true, "   "}, Case{false, "my-bar"}, Case{nullptr, "my-bar"}}) {
        win->settings.set("songbook_enabled", c.enabled);
        win->settings.set("songbook_slug", c.slug);
        test::ModalAnswer answer(QStringLiteral("OK"));
        ui::phone_requests::open_settings(nullptr, win->settings, lr.get(), lines);
        EXPECT_EQ(answer.seen().kind, QStringLiteral("QMessageBox"));
        EXPECT_EQ(answer.seen().title, QStringLiteral("Phone Requests"));
        EXPECT_EQ(answer.seen().text, QStringLiteral("Phone requests happen on your Online Songbook page, so turn that on "
                                                     "first:\n\nLibrary > Online Songbook (for singers' phones)..."));
    }
    // The refusal is told in the message box alone, so no case may leave a status line.
    EXPECT_TRUE(lines.shown.isEmpty());
}

TEST_F(LiveDialog, ShowsTheSettingsAndTheLastSync) {
    struct Case { Json notify_at; int shown; };
    // The discarded value stands for a missing key, because null would be a stored value. A
    // missing key and 0 both show 2, 9 is brought down to 6, and the text "4" is read as the
    // number 4.
    for (const Case& c : {Case{Json(Json::value_t::discarded), 2}, Case{0, 2}, Case{9, 6}, Case{"4", 4}}) {
        if (c.notify_at.is_discarded())
            win->settings.edit([](Json& d) { d.erase("live_notify_at"); });
        else
            win->settings.set("live_notify_at", c.notify_at);
        int value = 0;
        open([&](QDialog* d) {
            value = d->findChild<QSpinBox*>()->value();
            d->reject();
        });
        EXPECT_EQ(value, c.shown) << c.notify_at.dump();
    }

    // A good sync time and an error are set together to show that the error wins. Its markup must
    // come out escaped, or the label would render it as bold text.
    lr->state.last_ok = 1.0;
    lr->state.push = true;
    lr->state.error = QStringLiteral("<b>bad</b> & worse");
    QString explain, conn, title;
    open([&](QDialog* d) {
        title = d->windowTitle();
        for (QLabel* l : d->findChildren<QLabel*>()) {
            // The explanation is recognised by its opening words, the connection line by its
            // object name.
            if (l->text().startsWith(QStringLiteral("Singers open"))) explain = l->text();
            if (l->objectName() == QStringLiteral("connection")) conn = l->text();
        }
        d->reject();
    });
    EXPECT_EQ(title, QStringLiteral("Phone Requests (beta)"));
    EXPECT_TRUE(explain.contains(QStringLiteral("<b>") + QString(songbook::PAGE_BASE).remove(QStringLiteral("https://")) +
                                 QStringLiteral("my-bar</b>")));
    EXPECT_EQ(conn, QStringLiteral("<span style='color:#e08a3c'>\u26A0 &lt;b&gt;bad&lt;/b&gt; &amp; worse</span>"));

    EXPECT_EQ(ui::phone_requests::connection_html(QString(), 5.0, false), QStringLiteral("\u2714 Connected"));
    EXPECT_EQ(ui::phone_requests::connection_html(QString(), 5.0, true), QStringLiteral("\u2714 Connected \u00B7 phone alerts available"));
    // A last sync time of 0 means there has been none, so the line stays empty even with phone
    // alerts available.
    EXPECT_EQ(ui::phone_requests::connection_html(QString(), 0.0, true), QString());
    EXPECT_TRUE(ui::phone_requests::explanation_html(QStringLiteral("https://h/songs/a<b")).contains(QStringLiteral("<b>h/songs/a&lt;b</b>")));
}

TEST_F(LiveDialog, OkSavesAndAppliesCancelChangesNothing) {
    test::HttpsServer server;
    if (!serve(server)) GTEST_SKIP() << "no test certificates";
    server.set_fallback(test::Reply::with(200, R"({"ok": true})"));
    switch_on(false);
    // Flips each box instead of setting it, so every choice differs from the stored one whatever
    // it was. The 5 lies within the spin box's range and differs from the 2 shown before.
    const auto change_everything = [](QDialog* d) {
        for (QCheckBox* b : d->findChildren<QCheckBox*>()) b->setChecked(!b->isChecked());
        d->findChild<QSpinBox*>()->setValue(5);
    };

    open([&](QDialog* d) {
        change_everything(d);
        button(d, QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(win->settings.get("live_requests"), false);
    EXPECT_TRUE(lines.shown.isEmpty());
    EXPECT_FALSE(lr->timer()->isActive());

    // OK with nothing changed still saves and applies: one more closing sync.
    open([&](QDialog* d) { button(d, QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(lines.shown, QStringList{QString::fromUtf8("\U0001F4F1 Phone requests are off")});
    // The server counts requests over the whole test: this one is the first, and the later wait
    // asks for 2 and reads entry 1.
    ASSERT_TRUE(server.wait_for_requests(1, 10000));
    EXPECT_EQ(json::loads(server.received().first().body)["open"], false);
    // Flushing puts pending changes on disk before the file is read as text. The 2 must be there
    // although nobody touched the spin box.
    win->settings.flush();
    EXPECT_TRUE(test::read_text(win->settings.path()).contains(QStringLiteral("\"live_notify_at\": 2")));
    // Waits for the first sync to end, so the next OK does not meet one still in progress.
    ASSERT_TRUE(test::wait_until([&] { return !lr->busy(); }));

    open([&](QDialog* d) {
        change_everything(d);
        button(d, QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(win->settings.get("live_requests"), true);
    EXPECT_EQ(win->settings.get("live_book_only"), true);
    EXPECT_EQ(win->settings.get("live_notify_at"), 5);
    EXPECT_EQ(lines.shown.last(),
              QString::fromUtf8("\U0001F4F1 Phone requests are ON - singers can request from your songbook page"));
    EXPECT_TRUE(lr->timer()->isActive());
    ASSERT_TRUE(server.wait_for_requests(2, 10000));
    const Json body = json::loads(server.received()[1].body);
    EXPECT_EQ(body["open"], true);
    EXPECT_EQ(body["notify_at"], 5);
    // The book-only choice travels to the server as the word "book", not as a flag.
    EXPECT_EQ(body["accepts"], "book");
    ASSERT_TRUE(test::wait_until([&] { return !lr->busy(); }));
    // The server is a local of this test, so the timer must not start another sync after it is
    // gone.
    lr->timer()->stop();
}

TEST_F(LiveDialog, TheSongbookPageOpensAndTheDialogStays) {
    test::UrlRecorder urls;
    // Starts false, so the test also fails if the answer never runs. Visibility is read after the
    // click but before the reject that closes the dialog.
    bool still_open = false;
    open([&](QDialog* d) {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Open my songbook page")) b->click();
        still_open = d->isVisible();
        d->reject();
    });
    EXPECT_TRUE(still_open);
    EXPECT_EQ(urls.opened(), QList<QUrl>{QUrl(songbook::PAGE_BASE + QStringLiteral("my-bar"))});
}
}  // namespace VELMORA_UNITY_ID

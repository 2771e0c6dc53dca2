// The Settings dialog's Songbook page offscreen: loading and the address following the name,
// the address check, publishing and take-down against a loopback service, the form fix against a
// form page served there, and Save's songbook checks.

#include "tests/support/https_server.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/url_recorder.h"
#include "tests/support/wait.h"
#include "tests/ui/settings/settings_fixture.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/picks/picks.h"
#include "velmora/songbook/songbook.h"
#include "velmora/ui/settings/settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using ui::dialogs::SettingsDialog;

namespace {

// One loopback server stands in for both the maker's service and the forms service: the
// program reads both addresses once, so they are named before any test runs.
test::HttpsServer* service = nullptr;

// Test environment that owns the shared loopback server. When the certificates cannot be made,
// SetUp returns early and `service` stays null, which is the sign the fixture below uses to skip
// its tests.
class LoopbackService : public ::testing::Environment {
public:
    void SetUp() override {
        if (!test::test_pki().ok) return;
        service = new test::HttpsServer;
        // These two variables must be set before any code asks for the addresses, since a later
        // change would not be seen.
        qputenv("VELMORA_SERVICE_URL", service->url().toUtf8());
        qputenv("VELMORA_FORMS_HOST", service->url().mid(8).toUtf8());
        // The check test expects this same text as the "token" of the request body, so the two
        // must change together.
        test::write_file(config::DATA_DIR() + QStringLiteral("/service-token"), "tok-songbook-page");
    }
    void TearDown() override {
        delete service;
        // Cleared along with the delete, so that nothing reads a dangling pointer through the `if
        // (!service)` test.
        service = nullptr;
    }
};
// The constant exists only for its initializer: registration happens while statics are set up,
// before the tests run. GoogleTest takes ownership of the environment and deletes it, so nothing
// here may.
const auto* const service_env = ::testing::AddGlobalTestEnvironment(new LoopbackService);

// Only the beginning of the tip. The publish test looks for it with contains(), once expecting it
// and once expecting it to be gone.
const QString NOT_FILLED_IN_TIP = QStringLiteral("Tip: your form link doesn't have SONG pre-filled");

// Finds a button by its exact caption, searching all descendants of `root`, and gives null when
// none matches. The tests click the result directly, so a reworded caption in the dialog has to be
// reworded here too.
QPushButton* button_with(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Types `text` into `edit` as key presses, so the box reports the host's own edits.
void type(QLineEdit* edit, const QString& text) {
    // QLineEdit emits textEdited for key input but not for setText(), and the dialog tells the two
    // apart. Each character goes in at the cursor and replaces a selection, and sendEvent delivers
    // it before returning, so the text can be checked straight after.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// Builds a link on the host that the program itself takes for the forms service. `rest` has to
// begin with a slash.
QString form_link(const QString& rest) { return QStringLiteral("https://") + songbook::FORM_HOST() + rest; }

// The stored settings file, read back once the settings writer has written its queue.
Json on_disk(config::Settings& s) {
    s.flush();
    return Json::parse(test::read_text(s.path()).toStdString());
}

// A form page with the given questions (entry id, title), as the forms service serves it.
QByteArray form_page(std::initializer_list<std::pair<int, const char*>> questions) {
    // Builds the question list as text. Titles go in unescaped, so they must not contain quotes or
    // backslashes.
    QByteArray items = "[";
    for (const auto& [id, title] : questions) {
        // The opening bracket already counts as one character, so a size above 1 means that a
        // question came before and a comma is due.
        if (items.size() > 1) items += ",";
        // For (11, "Your name") this gives [911,"Your name",null,0,[[11,null,0]]]. The question's
        // own number, 911, differs on purpose from the entry number 11, so a reader that picks the
        // wrong one makes a link that the fix test rejects.
        items += "[9" + QByteArray::number(id) + ",\"" + title + "\",null,0,[[" + QByteArray::number(id) + ",null,0]]]";
    }
    items += "]";
    return "<html><head><script>var FB_PUBLIC_LOAD_DATA_ = [null,[\"Sign up\"," + items +
           ",null,null,null,[0]],\"/forms\",\"Tonight\"]\n;</script></head><body>form</body></html>";
}

// Fixture for the page tests. The server and its list of requests live on from test to test, so
// each test remembers where its own requests begin and keeps its settings alive until background
// work has ended.
class SongbookPage : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here keeps the test body from running, so the bodies can use `service` without a
        // null check. TearDown still runs after it.
        if (!service) GTEST_SKIP() << "openssl could not make the test certificates";
        // The server's list keeps growing over the whole run. With 7 requests already received,
        // requests() returns those from index 7 on.
        start = service->received().size();
    }
    void TearDown() override {
        // Picks sent after a publish write the settings: let them end first.
        EXPECT_TRUE(test::wait_until([] { return picks::background_runs() == 0; }));
    }
    // Requests that arrived during this test.
    QList<test::Received> requests() const { return service->received().mid(start); }
    // Live settings kept until the picks that a publish starts have ended (after TearDown).
    config::Settings& settings_with(const Json& stored) {
        // The vector holds pointers, so a second call may move the pointers but not the settings,
        // and references handed out earlier stay valid.
        kept.push_back(test::settings_file(stored, QStringLiteral("songbook")));
        return *kept.back();
    }
    // A library of two songs in the show database.
    static void two_songs() {
        // Starting from no file keeps songs of an earlier test out of the count, and brings back
        // the table that the failure test drops.
        QFile::remove(config::DB_PATH());
        db::init_db(config::DB_PATH());
        auto con = db::connect(config::DB_PATH());
        // The publish test computes its expected fingerprint from these two artists and titles,
        // and several tests expect a count of 2.
        con->exec("INSERT INTO songs (path, root, artist, title) VALUES ('/a.mp3', '/', 'Ana', 'One'), "
                  "('/b.mp3', '/', 'Ben', 'Two')");
    }
    qsizetype start = 0;
    std::vector<std::unique_ptr<config::Settings>> kept;
};

}  // namespace

TEST_F(SongbookPage, LoadsTheStoredFieldsCutToTheirLimits) {
    // Each value needs some repair on loading: a name of 70 characters is cut to 60, an address of
    // 45 to 40, and " Neon " must be trimmed and matched without regard to case to select its
    // look.
    config::Settings& s = settings_with({{"songbook_enabled", true},
                            {"songbook_title", std::string(70, 'n')},
                            {"songbook_slug", std::string(45, 'a')},
                            {"songbook_theme", " Neon "},
                            {"songbook_form_url", "x"},
                            {"songbook_hash", "h1"},
                            {"songbook_published_at", 1700000000.5},
                            {"songbook_count", 1234567}});
    SettingsDialog d(s, nullptr);
    // Builds the pages up front, so the songbook widgets used below exist without anyone opening
    // their page.
    d.ensure_all_pages();
    EXPECT_TRUE(d.sb_enabled->isChecked());
    EXPECT_EQ(d.sb_title->text(), QString(60, QLatin1Char('n')));
    EXPECT_EQ(d.sb_slug->text(), QString(40, QLatin1Char('a')));
    EXPECT_EQ(d.sb_theme->currentText(), "Neon Night");
    EXPECT_EQ(d.sb_theme->count(), 8);
    // Only the two ends of the line are compared, because the date between them depends on the
    // machine's time zone and format.
    EXPECT_TRUE(d.sb_status->text().startsWith("Last updated "));
    EXPECT_TRUE(d.sb_status->text().endsWith(" (1,234,567 songs)."));
    // The stored link is judged at once.
    EXPECT_TRUE(d.sb_form_msg->text().startsWith(QStringLiteral("\u2716 ")));
    // The stored "x" is no usable form link, so there is nothing the test button could open.
    EXPECT_FALSE(d.sb_form_test->isEnabled());

    // The box shows display names while the settings store short keys. Index 4 is stored as
    // "crimson"; further down, index 2 shows up as "ocean" and the first entry as "velmora".
    d.sb_theme->setCurrentIndex(4);
    // A link pasted with blanks and quotes around it, and of the editing kind. Collecting strips
    // both and turns /edit into /viewform, the page that singers can fill in.
    d.sb_form->setText(QStringLiteral("  \"") + form_link("/forms/d/AbC/edit") + QStringLiteral("\"  "));
    d.sb_collect();
    EXPECT_EQ(d.data["songbook_title"], std::string(60, 'n'));
    EXPECT_EQ(d.data["songbook_slug"], std::string(40, 'a'));
    EXPECT_EQ(d.data["songbook_theme"], "crimson");
    EXPECT_EQ(d.data["songbook_form_url"], form_link("/forms/d/AbC/viewform").toStdString());
    // The hash, time and count have no box of their own, so collecting must carry them over
    // unchanged, fraction of a second included.
    EXPECT_EQ(d.data["songbook_hash"], "h1");
    EXPECT_EQ(d.data["songbook_published_at"], 1700000000.5);
    EXPECT_EQ(d.data["songbook_count"], 1234567);

    // Never published, an unknown look: an empty status line and the first look.
    config::Settings& fresh = settings_with({{"songbook_theme", "plaid"}});
    SettingsDialog d2(fresh, nullptr);
    d2.ensure_all_pages();
    EXPECT_EQ(d2.sb_status->text(), "");
    EXPECT_EQ(d2.sb_theme->currentText(), "Velmora Gold");
    // With an empty link box there is no form to read, so the fix button is off but keeps its
    // first caption.
    EXPECT_FALSE(d2.sb_form_fix->isEnabled());
    EXPECT_EQ(d2.sb_form_fix->text(), "Fix it for me");
    d2.sb_collect();
    EXPECT_EQ(d2.data["songbook_theme"], "velmora");
}

TEST_F(SongbookPage, TheAddressFollowsTheNameUntilItIsEditedOrSaved) {
    config::Settings& s = settings_with(Json::object());
    SettingsDialog d(s, nullptr);
    d.ensure_all_pages();
    d.show();
    const struct {
        const char* name;
        const char* slug;
    } follows[] = {{"Joe's Bar & Grill", "joes-bar-grill"}, {"Caf\u00e9 Ol\u00e9", "cafe-ole"}};
    for (const auto& c : follows) {
        // clear() does not count as an edit by the host, so the address goes on following the name
        // for the second round.
        d.sb_title->clear();
        type(d.sb_title, QString::fromUtf8(c.name));
        // In the first case the apostrophe vanishes without a gap while " & " shrinks to a single
        // dash; in the second the accented letters become plain ones.
        EXPECT_EQ(d.sb_slug->text(), c.slug);
        EXPECT_EQ(d.sb_slug_msg->text(), "");  // the fill is not judged
    }
    // The host's own edits are judged as typed, and from then on the name leaves the address alone.
    const struct {
        const char* typed;
        QString line;
    } edits[] = {
        {"my show", QStringLiteral("Use 3-40 lowercase letters, numbers or dashes (no spaces), starting and ending with a "
                                   "letter or number.")},
        {"ab", QStringLiteral("Use 3-40 lowercase letters, numbers or dashes (no spaces), starting and ending with a "
                              "letter or number.")},
        {"help", QStringLiteral("That name is reserved. Try something like your show or KJ name.")},
        {"", QStringLiteral("Pick a web address for your songbook.")},
        {"  MyShow ", QString()},
    };
    // The order matters: all cases work on the same box, and the last one leaves "  MyShow " there
    // for the checks after the loop. It gets no complaint because the text is trimmed and lowered
    // before it is judged.
    for (const auto& e : edits) {
        d.sb_slug->selectAll();
        // An empty case has no characters to type, so the selected text is removed with Backspace,
        // which the box also reports as an edit.
        if (*e.typed)
            type(d.sb_slug, QString::fromUtf8(e.typed));
        else
            QTest::keyClick(d.sb_slug, Qt::Key_Backspace);
        EXPECT_EQ(d.sb_slug_msg->text(), e.line) << e.typed;
    }
    type(d.sb_title, QStringLiteral(" Again"));
    // The box keeps the blanks and capitals exactly as typed. Only the values made from it are
    // cleaned.
    EXPECT_EQ(d.sb_slug->text(), "  MyShow ");

    // The page address is built from the box, trimmed and lowered.
    test::UrlRecorder opened;
    button_with(&d, "Open My Songbook")->click();
    // Changed after the first click, so that the plain address and the one with a look can be told
    // apart: Preview adds "?theme=ocean", Open My Songbook adds nothing.
    d.sb_theme->setCurrentIndex(2);
    button_with(&d, "Preview")->click();
    ASSERT_EQ(opened.opened().size(), 2);
    EXPECT_EQ(opened.opened()[0].toString(), songbook::PAGE_BASE + "myshow");
    EXPECT_EQ(opened.opened()[1].toString(), songbook::PAGE_BASE + "myshow?theme=ocean");
    button_with(&d, "Copy Link")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), songbook::PAGE_BASE + "myshow");
    EXPECT_EQ(d.sb_status->text(), "Link copied: " + songbook::PAGE_BASE + "myshow");

    // With an address saved the name never drives it.
    config::Settings& saved = settings_with({{"songbook_slug", "fri"}});
    SettingsDialog d2(saved, nullptr);
    d2.ensure_all_pages();
    d2.show();
    // A real key edit of the name, the same kind that filled the address in the first dialog. Here
    // the stored "fri" must survive it.
    type(d2.sb_title, QStringLiteral("Joe's"));
    EXPECT_EQ(d2.sb_slug->text(), "fri");

    // Two clicks on the help toggle leave it hidden; "Use my songbook" takes the box as typed.
    QPushButton* help = button_with(&d2, "How do I connect my sign-up form? (form link + songbook link)");
    help->click();
    help->click();
    for (auto* l : d2.findChildren<QLabel*>())
        if (l->text().startsWith("<b>You can skip this.</b>")) {
            // isHidden() reports the label's own state. isVisible() would also be false when
            // merely the page around it is not showing, and would prove nothing about the toggle.
            EXPECT_TRUE(l->isHidden());
        }
    d2.sb_slug->setText(QStringLiteral(" Sat-Night "));
    d2.qr_use_songbook();
    EXPECT_EQ(d2.qr_url->text(), songbook::PAGE_BASE + "sat-night");
}

TEST_F(SongbookPage, CheckAsksTheServiceWhileTheWindowKeepsRunning) {
    config::Settings& s = settings_with(Json::object());
    SettingsDialog d(s, nullptr);
    d.ensure_all_pages();

    // Nothing usable to ask about: no request.
    d.sb_check->click();
    // The empty address is judged locally first, so the click ends with this sentence and never
    // reaches the service.
    EXPECT_EQ(d.sb_slug_msg->text(), "Pick a web address for your songbook.");
    EXPECT_TRUE(requests().isEmpty());

    d.sb_slug->setText(QStringLiteral(" Fri-Night "));
    const struct {
        test::Reply reply;
        QString line;
    } cases[] = {
        {test::Reply::with(200, R"({"ok": true, "mine": true})", 300), QStringLiteral("\u2714 That's your songbook's address.")},
        {test::Reply::with(200, R"({"ok": true, "available": true})"), QStringLiteral("\u2714 Available!")},
        {test::Reply::with(200, R"({"ok": true, "available": false})"), QStringLiteral("\u2716 Someone else is using that address.")},
        {test::Reply::with(500, R"({"ok": false, "message": "Busy <b>now</b>"})"), QStringLiteral("Busy <b>now</b>")},
        {test::Reply::with(403, R"({"ok": false})"), QStringLiteral("Couldn't check right now.")},
    };
    for (const auto& c : cases) {
        // The reply has to be queued before the click, so that it is waiting when the request
        // arrives.
        service->push(c.reply);
        // Declared before the timer and so destroyed after it, which keeps the reference captured
        // by the timer's function valid.
        int ticks = 0;
        QTimer tick;
        // The timer fires only while the event loop runs, so a counted tick proves that the window
        // was not blocked. Each tick also checks that the button is off while the question is
        // open.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            EXPECT_FALSE(d.sb_check->isEnabled());
        });
        tick.start(20);
        QSignalSpy answered(&d, &SettingsDialog::songbook_answered);
        // The button comes back on with the answer, and a tick after that would fail the check
        // inside the timer's function.
        QObject::connect(&d, &SettingsDialog::songbook_answered, &tick, &QTimer::stop);  // the wait is over
        d.sb_check->click();
        ASSERT_TRUE(answered.wait(30000));
        // This line shows the service's message just as it was sent, tags included, whereas the
        // status line in the take-down and publish tests escapes it. A refusal without a message,
        // as with the 403, gets the general sentence.
        EXPECT_EQ(d.sb_slug_msg->text(), c.line);
        EXPECT_TRUE(d.sb_check->isEnabled());
        // Only the first reply is held back, by 300 ms against a tick of 20 ms. The others may
        // arrive before a single tick, so nothing is asked of them.
        if (c.reply.delay_ms) {
            EXPECT_GT(ticks, 0) << "the window stood still while the service was asked";
        }
    }
    // One request for each of the five cases. The click with the empty address added none.
    ASSERT_EQ(requests().size(), 5);
    EXPECT_EQ(requests()[0].path, "/v1/songbook/check");
    const Json body = Json::parse(requests()[0].body.toStdString());
    // The box still reads " Fri-Night "; the request carries the trimmed and lowered form.
    EXPECT_EQ(body["slug"], "fri-night");
    EXPECT_EQ(body["token"], "tok-songbook-page");

    // A connection that breaks: the client's own sentence, without a mark.
    service->push(test::Reply::cut("{\"ok\": true}", 0));
    QSignalSpy answered(&d, &SettingsDialog::songbook_answered);
    d.sb_check->click();
    ASSERT_TRUE(answered.wait(30000));
    // The wording belongs to the client and is not fixed here. What counts is that some text
    // appears and that it does not look like a verdict on the address.
    EXPECT_FALSE(d.sb_slug_msg->text().isEmpty());
    EXPECT_FALSE(d.sb_slug_msg->text().startsWith(QStringLiteral("\u2714")));
    EXPECT_FALSE(d.sb_slug_msg->text().startsWith(QStringLiteral("\u2716")));
}

TEST_F(SongbookPage, TakeDownAsksThenTurnsSharingOffOnlyWhenTheServiceAgrees) {
    config::Settings& s = settings_with({{"songbook_enabled", true},
                            {"songbook_slug", "fri"},
                            {"songbook_hash", "h1"},
                            {"songbook_published_at", 1700000000},
                            {"songbook_count", 12}});
    SettingsDialog d(s, nullptr);
    d.ensure_all_pages();
    {
        // The answer has to be set up before the click, because the click does not return until
        // the question box is closed.
        test::ModalAnswer no(QStringLiteral("No"));
        d.sb_down->click();
        ASSERT_TRUE(no.answered());
        EXPECT_EQ(no.seen().title, "Online Songbook");
        EXPECT_EQ(no.seen().text, "Take your online songbook down?\n\nThe link will stop working until you publish again.");
    }
    // A No must end the matter before anything is sent.
    EXPECT_TRUE(requests().isEmpty());

    // One spy serves both rounds, as every wait() call waits for a new signal rather than counting
    // earlier ones.
    QSignalSpy answered(&d, &SettingsDialog::songbook_answered);
    // Status 200 alone is not agreement: with "ok" false the dialog must treat the reply as a
    // refusal and keep sharing on.
    service->push(test::Reply::with(200, R"({"ok": false, "message": "Not <yours>"})"));
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        d.sb_down->click();
        ASSERT_TRUE(answered.wait(30000));
    }
    // The status line can hold a link and so is read as rich text. The service's message is
    // therefore escaped, and "<yours>" shows as words instead of vanishing as a tag.
    EXPECT_EQ(d.sb_status->text(), QStringLiteral("\u26a0 Not &lt;yours&gt;"));
    EXPECT_TRUE(d.sb_enabled->isChecked());
    EXPECT_EQ(on_disk(s)["songbook_hash"], "h1");

    service->push(test::Reply::with(200, R"({"ok": true})"));
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        d.sb_down->click();
        ASSERT_TRUE(answered.wait(30000));
    }
    EXPECT_EQ(d.sb_status->text(), QStringLiteral("\u2714 Your online songbook was taken down."));
    EXPECT_FALSE(d.sb_enabled->isChecked());
    EXPECT_TRUE(d.sb_down->isEnabled());
    // The dialog's working copy and the stored file must agree. If only the file changed, a later
    // Save from this window could write the old values back.
    for (const Json& where : {d.data, on_disk(s)}) {
        EXPECT_EQ(where["songbook_enabled"], false);
        // Only the hash is emptied, so the next publish cannot be mistaken for an unchanged one.
        // The time and count of the last publish stay.
        EXPECT_EQ(where["songbook_hash"], "");
        EXPECT_EQ(where["songbook_published_at"], 1700000000);
        EXPECT_EQ(where["songbook_count"], 12);
    }
    ASSERT_EQ(requests().size(), 2);
    EXPECT_EQ(requests()[1].path, "/v1/songbook/delete");
}

TEST_F(SongbookPage, PublishStoresTheResultAndShowsTheLinkAsTheBoxNowReads) {
    two_songs();
    config::Settings& s = settings_with(Json::object());
    SettingsDialog d(s, nullptr);
    d.ensure_all_pages();
    d.sb_title->setText(QStringLiteral("  Fri Night "));
    d.sb_slug->setText(QStringLiteral("Fri-Night"));
    d.sb_form->setText(form_link("/forms/d/e/F1/viewform"));  // usable, no SONG in it
    service->set_fallback(test::Reply::with(200, R"({"ok": true})"));
    // The upload takes this queued reply, held for 400 ms so that the checks below run while it is
    // still under way. The picks that follow get the fallback.
    service->push(test::Reply::with(200, R"({"ok": true, "count": 2})", 400));

    d.sb_pub->click();
    // Off from the moment of the click, so a second upload cannot be started; its return is what
    // the tests wait for as the end of a publish.
    EXPECT_FALSE(d.sb_pub->isEnabled());
    EXPECT_EQ(d.sb_status->text(), "Publishing... (a big library can take a moment; the show keeps running)");
    // The songbook keys reach the live settings before the upload; sharing stays as ticked (off).
    EXPECT_EQ(on_disk(s)["songbook_slug"], "fri-night");
    EXPECT_EQ(on_disk(s)["songbook_title"], "Fri Night");
    EXPECT_EQ(on_disk(s)["songbook_enabled"], false);
    // From here the box and the running upload differ: the link in the status line follows the
    // box, while the stored hash must still describe "fri-night".
    d.sb_slug->setText(QStringLiteral("sat-night"));  // edited while the upload runs

    ASSERT_TRUE(test::wait_until([&] { return d.sb_pub->isEnabled(); }));
    const QString page = songbook::PAGE_BASE + "sat-night";
    EXPECT_TRUE(d.sb_status->text().startsWith(QStringLiteral("\u2714 Songbook updated: 2 songs. Your link: <a href='") +
                                               page + "'>" + page + "</a>"));
    EXPECT_TRUE(d.sb_status->text().contains(NOT_FILLED_IN_TIP));
    const songbook::SongList songs{{QStringLiteral("Ana"), QStringLiteral("One")}, {QStringLiteral("Ben"), QStringLiteral("Two")}};
    // Built from the cleaned values as they were at the click: "  Fri Night " trimmed, "Fri-Night"
    // lowered, and not the later "sat-night".
    const QString hash = songbook::fingerprint(QStringLiteral("Fri Night"), QStringLiteral("fri-night"),
                                               form_link("/forms/d/e/F1/viewform"), songs);
    for (const Json& where : {d.data, on_disk(s)}) {
        EXPECT_EQ(where["songbook_hash"], hash.toStdString());
        EXPECT_EQ(where["songbook_count"], 2);
        // The time comes from the real clock, so only a lower bound can be checked.
        EXPECT_GT(where["songbook_published_at"].get<double>(), 1.7e9);
    }

    // A second publish in the same window: one more upload, handled once.
    d.sb_form->setText(form_link("/forms/d/e/F1/viewform?usp=pp_url&entry.1=SONG"));
    // Marks where the second publish begins, so the first upload is not counted again.
    const qsizetype uploads = requests().size();
    d.sb_pub->click();
    ASSERT_TRUE(test::wait_until([&] { return d.sb_pub->isEnabled(); }));
    EXPECT_FALSE(d.sb_status->text().contains(NOT_FILLED_IN_TIP));
    // The fallback reply carries no count, so the 2 shown here comes from the songs that were read
    // from the library.
    EXPECT_TRUE(d.sb_status->text().contains(QStringLiteral("Songbook updated: 2 songs.")));
    qsizetype upload_count = 0;
    // Picks go to a longer path, /v1/songbook/picks, and may arrive at any moment, so only exact
    // matches of the upload path are counted.
    for (const auto& r : requests().mid(uploads))
        if (r.path == "/v1/songbook") ++upload_count;
    EXPECT_EQ(upload_count, 1);
    // The server is shared, so the fallback is put back for the tests that follow.
    service->set_fallback(test::Reply::with(200, "{}"));
}

TEST_F(SongbookPage, PublishFailuresSayWhyAndStoreNoResult) {
    two_songs();
    config::Settings& s = settings_with({{"songbook_hash", "h0"}, {"songbook_count", 5}});
    SettingsDialog d(s, nullptr);
    d.ensure_all_pages();

    // The address problem comes first, with nothing stored or sent.
    d.sb_form->setText(form_link("/spreadsheets/d/abc/edit"));
    // Address, name and form link are all wrong at this point, and the address is the one
    // reported.
    d.sb_pub->click();
    EXPECT_EQ(d.sb_status->text(), QStringLiteral("\u26a0 Pick a web address for your songbook."));
    d.sb_slug->setText(QStringLiteral("fri-night"));
    d.sb_form->clear();
    d.sb_pub->click();
    EXPECT_EQ(d.sb_status->text(), QStringLiteral("\u26a0 Give your songbook a name first."));
    // The key may be absent from the file, so value() supplies a null to compare with. A publish
    // stopped by these checks must not have copied the address to the settings.
    EXPECT_NE(on_disk(s).value("songbook_slug", Json()), "fri-night");
    EXPECT_TRUE(requests().isEmpty());

    d.sb_title->setText(QStringLiteral("Fri"));
    const struct {
        test::Reply reply;
        QString line;
    } cases[] = {
        {test::Reply::with(200, R"({"ok": false, "message": "Over <quota>"})"), QStringLiteral("\u26a0 Over &lt;quota&gt;")},
        {test::Reply::with(502, "{}"), QStringLiteral("\u26a0 Couldn't update the songbook (error 502).")},
    };
    // The first reply brings its own reason, shown escaped. The second has none, so the line falls
    // back on the status number, 502.
    for (const auto& c : cases) {
        service->push(c.reply);
        d.sb_pub->click();
        ASSERT_TRUE(test::wait_until([&] { return d.sb_pub->isEnabled(); }));
        EXPECT_TRUE(d.sb_status->text().startsWith(c.line)) << d.sb_status->text().toStdString();
        // A failed upload leaves the old hash and count, so the settings go on describing the last
        // publish that worked.
        EXPECT_EQ(on_disk(s)["songbook_hash"], "h0");
        EXPECT_EQ(d.data["songbook_count"], 5);
    }
    EXPECT_EQ(on_disk(s)["songbook_slug"], "fri-night");  // the keys copied before the upload stay

    // A library that cannot be read: the error's message in the line, and the button back.
    db::connect(config::DB_PATH())->exec("DROP TABLE songs");
    d.sb_pub->click();
    ASSERT_TRUE(test::wait_until([&] { return d.sb_pub->isEnabled(); }));
    const QString line = d.sb_status->text();
    // The database words the middle of the line, so only the fixed start and end are compared,
    // plus the name of the missing table.
    EXPECT_TRUE(line.startsWith(QStringLiteral("\u26a0 Couldn't update the songbook ("))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("songs"))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(")."))) << line.toStdString();
    EXPECT_EQ(on_disk(s)["songbook_hash"], "h0");
}

TEST_F(SongbookPage, AResultArrivingAfterTheWindowIsGoneIsStillSaved) {
    two_songs();
    config::Settings& s = settings_with(Json::object());
    service->set_fallback(test::Reply::with(200, R"({"ok": true})"));
    // Held for 500 ms so that the dialog is destroyed before the answer comes.
    service->push(test::Reply::with(200, R"({"ok": true})", 500));
    // Opened straight on the Songbook page, so its boxes exist without building every page first.
    auto d = std::make_unique<SettingsDialog>(s, nullptr, nullptr, QStringLiteral("Songbook"));
    d->sb_title->setText(QStringLiteral("Fri"));
    d->sb_slug->setText(QStringLiteral("fri-night"));
    d->sb_pub->click();
    // Destroys the dialog while the upload is under way. The settings live in `kept`, so the
    // result still has somewhere to go.
    d.reset();
    // Until the result is stored the key is missing and reads as null, which is not equal to 2.
    // The reply names no count, so the 2 again comes from the library.
    ASSERT_TRUE(test::wait_until([&] { return on_disk(s).value("songbook_count", Json()) == 2; }));
    const Json stored = on_disk(s);
    EXPECT_EQ(stored["songbook_count"], 2);
    EXPECT_EQ(stored["songbook_hash"].get<std::string>().size(), 64u);
    EXPECT_GT(stored["songbook_published_at"].get<double>(), 1.7e9);
    // The picks still follow the upload.
    ASSERT_TRUE(test::wait_until([&] {
        // The picks start only after the upload, so the whole list is searched again on each try
        // instead of expecting them at a fixed place.
        for (const auto& r : requests())
            if (r.path == "/v1/songbook/picks") return true;
        return false;
    }));
    service->set_fallback(test::Reply::with(200, "{}"));
}

TEST_F(SongbookPage, FixMakesTheLinkFromTheServedFormAndTestOpensItWithASong) {
    config::Settings& s = settings_with({{"songbook_slug", "fri-night"}});
    SettingsDialog d(s, nullptr);
    d.ensure_all_pages();
    const QString typed = form_link("/forms/d/e/F9/viewform");
    d.sb_form->setText(typed);
    EXPECT_EQ(d.sb_form_fix->text(), "Fix it for me");

    service->push(test::Reply::with(200, form_page({{11, "Your name"}, {12, "Song"}})));
    QSignalSpy answered(&d, &SettingsDialog::songbook_answered);
    // Set up before the click, since the message box opens by itself once the form has been read.
    test::ModalAnswer ok(QStringLiteral("OK"));
    d.sb_form_fix->click();
    ASSERT_TRUE(answered.wait(30000));
    ASSERT_TRUE(ok.answered());
    // The questions are matched by their titles, not their order: "Song" is second on the form,
    // yet its entry 12 gets SONG and entry 11 gets NAME.
    const QString made = form_link("/forms/d/e/F9/viewform?usp=pp_url&entry.12=SONG&entry.11=NAME");
    EXPECT_EQ(d.sb_form->text(), made);
    EXPECT_EQ(ok.seen().title, "Online Songbook");
    const QStringList paragraphs = ok.seen().text.split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 3) << ok.seen().text.toStdString();
    EXPECT_EQ(paragraphs[0], "Done! Host made your sign-up link, so tapping a song fills it into your form. Host used "
                             "\"Song\" and \"Your name\".");
    EXPECT_TRUE(paragraphs[1].startsWith("One more step: your form doesn't link to your songbook yet."));
    EXPECT_EQ(paragraphs[2], "Click Save & Publish Now to use the new link.");
    EXPECT_EQ(d.sb_form_msg->text(), QStringLiteral("\u2714 Looks good. Tapping a song fills it into your form."));
    EXPECT_TRUE(d.sb_form_fix->isEnabled());
    // The caption follows the link. Once it fills in the song there is nothing left to fix, and
    // the same button offers a check.
    EXPECT_EQ(d.sb_form_fix->text(), "Check my form");

    // A form without a song question: the box keeps its link and the sentence stands alone.
    service->push(test::Reply::with(200, form_page({{21, "Email"}, {22, "Phone"}})));
    test::ModalAnswer warned(QStringLiteral("OK"));
    d.sb_form_fix->click();
    ASSERT_TRUE(answered.wait(30000));
    ASSERT_TRUE(warned.answered());
    // A failed reading must not cost the host the working link made before.
    EXPECT_EQ(d.sb_form->text(), made);
    EXPECT_TRUE(warned.seen().text.startsWith("Host couldn't tell which question is for the song."));
    // No new link was made, so the advice to publish must not appear.
    EXPECT_FALSE(warned.seen().text.contains("Save & Publish"));

    test::UrlRecorder opened;
    // SONG stands inside a longer answer here, to show that only the word itself is replaced.
    d.sb_form->setText(form_link("/forms/d/e/F9/viewform?usp=pp_url&entry.1=SONG%20-%20Name%3A%20"));
    d.sb_form_test->click();
    ASSERT_EQ(opened.opened().size(), 1);
    // Compared fully encoded, because the default form of toString() would decode %20 and hide a
    // difference. The sample song goes in with "+" for blanks and %27 for apostrophes, while the
    // rest of the answer keeps its own %20.
    EXPECT_EQ(opened.opened()[0].toString(QUrl::FullyEncoded),
              form_link("/forms/d/e/F9/viewform?usp=pp_url&entry.1=Journey+-+Don%27t+Stop+Believin%27%20-%20Name%3A%20"));
}

TEST_F(SongbookPage, SaveChecksTheSongbookOnlyWhileItIsOn) {
    const QString blank_form = form_link("/forms/d/e/F1/viewform");
    config::Settings& s = settings_with({{"songbook_form_url", blank_form.toStdString()}});

    // Off: nothing is checked, the fields are stored all the same.
    {
        // Every block opens a new dialog on the same settings. The later ones count on those still
        // holding `blank_form`, and what a dialog collected is read from its own `data`.
        SettingsDialog d(s, nullptr);
        d.ensure_all_pages();
        d.sb_form->setText(form_link("/spreadsheets/d/abc/edit"));
        d.save_settings();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.data["songbook_form_url"], form_link("/spreadsheets/d/abc/edit").toStdString());
    }
    // On: only the first problem is shown and the window stays open.
    {
        SettingsDialog d(s, nullptr);
        d.ensure_all_pages();
        d.sb_enabled->setChecked(true);
        d.sb_form->setText(form_link("/spreadsheets/d/abc/edit"));
        test::ModalAnswer ok(QStringLiteral("OK"));
        d.save_settings();
        ASSERT_TRUE(ok.answered());
        EXPECT_EQ(ok.seen().title, "Online Songbook");
        // The name is empty and the form link wrong as well, but the checks stop at the address.
        EXPECT_EQ(ok.seen().text, "Pick a web address for your songbook.");
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
    // The saved link, not filled in, asks nothing.
    {
        SettingsDialog d(s, nullptr);
        d.ensure_all_pages();
        d.sb_enabled->setChecked(true);
        d.sb_title->setText(QStringLiteral("Fri"));
        d.sb_slug->setText(QStringLiteral("fri-night"));
        // The link box still holds the stored link, and a link that has not changed is not
        // questioned again even though it lacks SONG.
        d.save_settings();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // A new link that does not fill in the song: the question; Escape keeps the window open.
    const QString other = form_link("/forms/d/e/F2/viewform");
    {
        SettingsDialog d(s, nullptr);
        d.ensure_all_pages();
        d.sb_enabled->setChecked(true);
        d.sb_title->setText(QStringLiteral("Fri"));
        d.sb_slug->setText(QStringLiteral("fri-night"));
        d.sb_form->setText(other);
        QString default_caption;
        // The function runs while save_settings() waits inside the box, so the caption is noted
        // there and compared after the call returns.
        test::answer_modal<QMessageBox>([&](QMessageBox* box) {
            // A box without a default button would leave the caption empty and fail the comparison
            // below instead of crashing here.
            if (box->defaultButton()) default_caption = box->defaultButton()->text();
            EXPECT_EQ(box->text(), "Your sign-up form link doesn't fill in the song.");
            EXPECT_TRUE(box->informativeText().startsWith("Singers who tap a song in your songbook will get a blank form"));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        d.save_settings();
        EXPECT_EQ(default_caption, "Fix the link");
        EXPECT_NE(d.result(), QDialog::Accepted);

        // The same dialog is saved again after Escape: the question comes back, and this answer
        // lets the unfinished link through unchanged.
        test::ModalAnswer anyway(QStringLiteral("Save anyway"));
        d.save_settings();
        ASSERT_TRUE(anyway.answered());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.data["songbook_form_url"], other.toStdString());
    }
}
}  // namespace VELMORA_UNITY_ID

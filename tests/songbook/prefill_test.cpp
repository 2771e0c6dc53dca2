/*
 * Checks the way from a form's page to a link with the answers filled in: reading the questions
 * out of the page, choosing which one gets which word, explaining badly named questions, and the
 * whole run over HTTPS. The first three are called directly with made-up questions or pages. The
 * whole run talks to one local server that is started before the first test and shared by the
 * fixture's tests. Each test queues its replies before the call that uses them, and counts
 * requests from a mark because the server keeps those of earlier tests.
 */
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/songbook/songbook.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using songbook::Question;

namespace {

// Form pages are served by one loopback server standing in for the forms service's host, named
// before anything of this program reads that host.
test::HttpsServer* forms = nullptr;

// GoogleTest calls SetUp of a global environment before the first test, so the variable is in
// place when a test first asks for the form host.
class FormsHost : public ::testing::Environment {
public:
    void SetUp() override {
        // Without certificates the pointer stays null. The fixture then skips its tests, while
        // those that need no server still run.
        if (!test::test_pki().ok) return;
        forms = new test::HttpsServer;
        qputenv("VELMORA_FORMS_HOST", forms->url().mid(8).toUtf8());
    }
    void TearDown() override {
        // The pointer is still null when SetUp gave up early, and deleting null does nothing.
        delete forms;
        forms = nullptr;
    }
};
// GoogleTest takes ownership of the environment, so nothing here may delete it. Setting this
// variable is what registers it, before main starts.
const auto* const forms_env = ::testing::AddGlobalTestEnvironment(new FormsHost);

QList<Question> questions(std::initializer_list<const char*> titles) {
    QList<Question> out;
    qint64 id = 100;
    // The first question gets id 101, the second 102. Ids therefore differ from list positions,
    // and mixing up the two would show.
    for (const char* t : titles) out.push_back({++id, QString::fromUtf8(t), 0});
    return out;
}

// A form page carrying `items` (JSON text of the item list) and a description.
QByteArray page(const QByteArray& items, const QByteArray& description = "Sign up here") {
    // The item list is the second entry of the second element, right after the description. The
    // line break before ";</script>" makes the reader cope with white space between the data and
    // its end.
    return "<html><head><script>var FB_PUBLIC_LOAD_DATA_ = [null,[\"" + description + "\"," + items +
           ",null,null,null,[0]],\"/forms\",\"Tonight\"]\n;</script></head><body>form</body></html>";
}
QByteArray item(qint64 entry, const char* title, int type = 0) {
    // The item's own id is a 9 followed by the entry id, so item(11, "Name") is
    // [911,"Name",null,0,[[11,null,0]]]. Taking the wrong one of the two numbers would give 911
    // instead of 11.
    return "[9" + QByteArray::number(entry) + ",\"" + title + "\",null," + QByteArray::number(type) + ",[[" +
           QByteArray::number(entry) + ",null,0]]]";
}

}  // namespace

TEST(SongbookPrefill, PickPrefillPlacesTheWords) {
    struct Case {
        QList<Question> qs;
        // The order matters: SONG comes first, the other words follow in the order of the form's
        // questions.
        std::vector<std::pair<int, const char*>> words;  // question index, word
        const char* sentence;
    };
    // A single usable question takes song and name together as "SONG - Name: ", and link-like
    // titles such as "TAP HERE to find your song" do not count as usable. For each word the first
    // fitting question wins, so "Band" beats the later "Artist". "Singer name" means the artist
    // when "Your name" is there as well. A song question that also mentions the artist leaves no
    // separate ARTIST. With several questions and no recognisable song question, the map stays
    // empty and the sentence says why.
    const Case cases[] = {
        {questions({"Name", "Song", "Artist"}), {{1, "SONG"}, {0, "NAME"}, {2, "ARTIST"}},
         "Host used \"Song\" and \"Name\" and \"Artist\"."},
        {questions({"Your Name - Song - Artist"}), {{0, "SONG - Name: "}}, "Host used \"Your Name - Song - Artist\"."},
        {questions({"Song and artist", "Your name"}), {{0, "SONG"}, {1, "NAME"}}, "Host used \"Song and artist\" and \"Your name\"."},
        {questions({"Song", "Singer name", "Your name"}), {{0, "SONG"}, {1, "ARTIST"}, {2, "NAME"}},
         "Host used \"Song\" and \"Singer name\" and \"Your name\"."},
        {questions({"What will you sing?", "Your name (singer)"}), {{0, "SONG"}, {1, "NAME"}},
         "Host used \"What will you sing?\" and \"Your name (singer)\"."},
        {questions({"Song", "Songs you want", "Band", "Artist", "First name", "Last name"}),
         {{0, "SONG"}, {2, "ARTIST"}, {4, "NAME"}}, "Host used \"Song\" and \"Band\" and \"First name\"."},
        {questions({"Song / Artist", "Sung by", "Name"}), {{0, "SONG"}, {2, "NAME"}}, "Host used \"Song / Artist\" and \"Name\"."},
        {questions({"TAP HERE to find your song", "Your name"}), {{1, "SONG - Name: "}}, "Host used \"Your name\"."},
        {questions({"SONG", "Name"}), {{0, "SONG"}, {1, "NAME"}}, "Host used \"SONG\" and \"Name\"."},
        {questions({""}), {{0, "SONG - Name: "}}, "Host used \"your only question\"."},
        {questions({"Songbook link", "Song"}), {{1, "SONG - Name: "}}, "Host used \"Song\"."},
        {questions({"Your SONG title", "Name"}), {{0, "SONG"}, {1, "NAME"}}, "Host used \"Your SONG title\" and \"Name\"."},
        {questions({"Canci\u00f3n", "Lied"}), {},
         "Host couldn't tell which question is for the song. Name your song question with the word \"Song\" (like \"Your "
         "Name - Song - Artist\"), or make the link by hand."},
        {questions({"Email", "Phone"}), {},
         "Host couldn't tell which question is for the song. Name your song question with the word \"Song\" (like \"Your "
         "Name - Song - Artist\"), or make the link by hand."},
    };
    for (const Case& c : cases) {
        const auto [map, sentence] = songbook::pick_prefill(c.qs);
        songbook::PrefillMap want;
        // Turns positions into entry ids: position 1 becomes 102.
        for (const auto& [i, word] : c.words) want.append({c.qs.at(i).entry_id, QString::fromUtf8(word)});
        EXPECT_EQ(map, want) << c.sentence;
        EXPECT_EQ(sentence, QString::fromUtf8(c.sentence));
    }
}

TEST(SongbookPrefill, FormMistakesExplainBadlyNamedQuestions) {
    const QString box = QStringLiteral(
        " is a question box, so singers see an empty box instead of a link. Delete that question, and put the words in the "
        "form's description with the link button instead.");
    const QString caps = QStringLiteral(
        ". SONG only goes in the pre-fill page, not in the question itself - rename it back to something singers "
        "understand, like \"Your Name - Song - Artist\".");
    const QString page_host = QUrl(songbook::PAGE_BASE).host();
    // Two kinds of mistake are told apart: a title that was meant as a link for singers, and a
    // question named exactly SONG. The messages are joined by a blank line, and "Your name" adds
    // nothing.
    EXPECT_EQ(songbook::form_mistakes(questions({"TAP HERE to find your song", "Your name", "SONG"})),
              QStringLiteral("\"TAP HERE to find your song\"") + box + QStringLiteral("\n\nYour question is named \"SONG\"") + caps);
    EXPECT_EQ(songbook::form_mistakes(questions({"Songbooks", "Click here", "find your song!"})),
              QStringLiteral("\"Songbooks\"") + box + QStringLiteral("\n\n\"Click here\"") + box +
                  QStringLiteral("\n\n\"find your song!\"") + box);
    // The page address is recognised whatever its case, and the title is quoted back as it was
    // written.
    EXPECT_EQ(songbook::form_mistakes({{1, QStringLiteral("See ") + page_host.toUpper() + QStringLiteral("/songs/x"), 0}}),
              QStringLiteral("\"See ") + page_host.toUpper() + QStringLiteral("/songs/x\"") + box);
    // the dots of the page host are dots, not any character
    QString near = page_host;
    near.replace(QLatin1Char('.'), QLatin1Char('x'));
    EXPECT_EQ(songbook::form_mistakes({{1, near, 0}}), QString());
    // The capitals message needs the whole title to be SONG, so "Song", "SONGS" and "MY_SONG"
    // pass.
    EXPECT_EQ(songbook::form_mistakes(questions({"Song", "SONGS", "Name", "MY_SONG"})), QString());
}

TEST(SongbookPrefill, FormQuestionsReadTheEmbeddedData) {
    log::setup_logging(config::LOG_DIR());
    // data says whether the embedded text was found, logged whether reading it left a line in the
    // log. The two vary independently, so both are checked.
    struct Case { QByteArray html; std::vector<std::pair<qint64, const char*>> got; bool data; bool logged; };
    // Text that is found but is not valid JSON, like [1,,], still comes back as data, with no
    // questions and no log line. Valid JSON of the wrong shape is logged. Without ";</script>"
    // after the start there is no data at all, and an end mark that stands before the start does
    // not count. A null title reads as empty, and an entry id written as 22.0 is taken as 22.
    const Case cases[] = {
        {page("[" + item(11, "Name") + "," + item(12, "Song", 1) + "]"), {{11, "Name"}, {12, "Song"}}, true, false},
        // another type, 4 elements, an empty answer list, not a list: skipped without a word
        {page("[" + item(11, "Pick one", 2) + ",[1,\"Four\",null,0],[2,\"Empty\",null,0,[]],\"text\"," + item(13, "Song") + "]"),
         {{13, "Song"}}, true, false},
        {page("[[1,null,null,0,[[21]]],[2,\"\",null,1,[[22.0]]]]"), {{21, ""}, {22, ""}}, true, false},
        {page("null"), {}, true, false},
        // an answer field without an entry id stops the reading; what came before stays
        {page("[" + item(11, "Name") + ",[2,\"Song\",null,0,[[]]]," + item(13, "Artist") + "]"), {{11, "Name"}}, true, true},
        {page("[" + item(11, "Name") + ",[2,\"Song\",null,0,[[\"x\"]]]]"), {{11, "Name"}}, true, true},
        {"<script>var FB_PUBLIC_LOAD_DATA_ = [{\"a\": 1}];</script>", {}, true, true},
        {"<html>no data</html>", {}, false, false},
        {"FB_PUBLIC_LOAD_DATA_ = [1,2", {}, false, false},
        {"x;</script> FB_PUBLIC_LOAD_DATA_ = [[1, ", {}, false, false},
        {"FB_PUBLIC_LOAD_DATA_ = [1,,];</script>", {}, true, false},
    };
    for (const Case& c : cases) {
        // The log grows from case to case, so its length now marks where this case's lines begin.
        const QString before = test::read_log();
        const auto [qs, data] = songbook::_form_questions(QString::fromUtf8(c.html));
        QList<Question> want;
        for (const auto& [id, title] : c.got) want.push_back({id, QString::fromUtf8(title), 0});
        // Types are copied from the result, which leaves them out of the comparison: the second
        // question of the first case has type 1, but want starts with 0. The loop stops at the
        // shorter list, and a difference in length is left to the comparison below.
        for (qsizetype i = 0; i < qs.size() && i < want.size(); ++i) want[i].type = qs[i].type;
        EXPECT_EQ(qs, want) << c.html.toStdString();
        EXPECT_EQ(!data.isEmpty(), c.data) << c.html.toStdString();
        if (c.data) {
            EXPECT_TRUE(data.startsWith(QLatin1Char('[')));
        }
        const QString added = test::read_log().mid(before.size());
        EXPECT_EQ(added.contains(QStringLiteral("read form questions")), c.logged) << c.html.toStdString();
    }
    // The checks above are EXPECTs, which do not leave the function, so the log is closed after a
    // failed case too.
    log::shutdown_logging();
}

class SongbookAutoPrefill : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here keeps the test body from running, but TearDown is still called and closes
        // a log that was not opened by this test.
        if (!forms) GTEST_SKIP() << "openssl could not make the test certificates";
        log::setup_logging(config::LOG_DIR());
        host = songbook::FORM_HOST();
        // Stops the test before it fetches a page if the form host is not the local server, since
        // requests would then go elsewhere.
        ASSERT_EQ(QStringLiteral("https://") + host, forms->url());
        start = forms->received().size();
    }
    void TearDown() override { log::shutdown_logging(); }
    QString host;
    qsizetype start = 0;
};

TEST_F(SongbookAutoPrefill, FollowsRedirectsAndBuildsTheLinkOnTheFormHost) {
    const QByteArray three = page("[" + item(1, "Name") + "," + item(2, "Song") + "," + item(3, "Artist") + "]",
                                  "Find songs at " + songbook::PAGE_BASE.mid(8).toUpper().toUtf8() + "MY-SHOW today");
    // The redirect ends on an address with an account part and formResponse. The link wanted below
    // has neither, so it cannot be just the final address with a query added.
    forms->push(test::Reply::redirect(forms->url() + QStringLiteral("/forms/u/0/d/e/FORM1/formResponse")));
    forms->push(test::Reply::with(200, three));
    const songbook::PrefillResult r =
        songbook::auto_prefill(host + QStringLiteral("/forms/d/e/FORM1/viewform?usp=sf_link&entry.9=old#top"), QStringLiteral("my-show"));
    // The query is built anew: entry.9=old and the fragment of the given link are gone. Question 2
    // comes first because it is the song.
    EXPECT_EQ(r.link, QStringLiteral("https://") + host +
                          QStringLiteral("/forms/d/e/FORM1/viewform?usp=pp_url&entry.2=SONG&entry.1=NAME&entry.3=ARTIST"));
    EXPECT_EQ(r.sentence, QStringLiteral("Host used \"Song\" and \"Name\" and \"Artist\"."));
    EXPECT_EQ(r.linked, std::optional<bool>(true));
    const QList<test::Received> got = forms->received().mid(start);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].path, "/forms/d/e/FORM1/viewform");  // the old answers are not sent
    EXPECT_TRUE(got[0].headers.value("user-agent").startsWith("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
    EXPECT_TRUE(songbook::form_prefills_song(r.link));

    // The linked flag: absent without an address, false for another address, true for a longer one.
    for (const auto& [slug, linked] : std::vector<std::pair<QString, std::optional<bool>>>{
             {QString(), std::nullopt}, {QStringLiteral("other"), false}, {QStringLiteral("my-sh"), true}}) {
        // Each call fetches the page once, so each round queues one reply.
        forms->push(test::Reply::with(200, three));
        EXPECT_EQ(songbook::auto_prefill(forms->url() + QStringLiteral("/forms/d/e/FORM1/viewform"), slug).linked, linked)
            << slug.toStdString();
    }
}

TEST_F(SongbookAutoPrefill, OneQuestionTakesSongAndNameAndMistakesAreAdded) {
    forms->push(test::Reply::with(200, page("[" + item(123, "Your Name - Song - Artist") + "]")));
    songbook::PrefillResult r = songbook::auto_prefill(forms->url() + QStringLiteral("/forms/d/e/F2/viewform"));
    // The words are percent-encoded, including the space at the end: "SONG - Name: " becomes
    // SONG%20-%20Name%3A%20.
    EXPECT_EQ(r.link, forms->url() + QStringLiteral("/forms/d/e/F2/viewform?usp=pp_url&entry.123=SONG%20-%20Name%3A%20"));
    // No songbook address was passed, so there is nothing to look for and the flag has no value.
    EXPECT_FALSE(r.linked.has_value());

    // The first question is passed over as a would-be link, which leaves one usable question.
    // Entry 6 therefore gets song and name together.
    forms->push(test::Reply::with(200, page("[" + item(5, "TAP HERE to find your song") + "," + item(6, "Your name") + "]")));
    r = songbook::auto_prefill(forms->url() + QStringLiteral("/forms/d/e/F3/prefill"), QStringLiteral("abc"));
    EXPECT_EQ(r.link, forms->url() + QStringLiteral("/forms/d/e/F3/viewform?usp=pp_url&entry.6=SONG%20-%20Name%3A%20"));
    // The complaint about the other question follows after a blank line. A mistake in the form
    // does not cost the link.
    EXPECT_TRUE(r.sentence.startsWith(QStringLiteral("Host used \"Your name\".\n\n\"TAP HERE to find your song\" is a question box")));
    // An address was given this time, but the page's description does not mention it, so the flag
    // is false and not absent.
    EXPECT_EQ(r.linked, std::optional<bool>(false));
}

TEST_F(SongbookAutoPrefill, EveryFailureGivesNoLinkAndASentence) {
    const QString cannot_open = QStringLiteral("Host couldn't open your form. Check the internet connection and that the link is right.");
    const QString sign_in = QStringLiteral(
        "Your form asks people to sign in to Google, so singers can't use it either. In Google Forms open Settings > "
        "Responses and turn off \"Limit to 1 response\" and \"Collect email addresses: Verified\", then try again.");
    const QString closed = QStringLiteral(
        "Your form is set to not accept responses. In Google Forms, open Responses and turn \"Accepting responses\" on, "
        "then try again.");
    const QString unreadable = QStringLiteral(
        "Host couldn't read the questions in that form. Make sure it's your sign-up form's link (the one singers use), "
        "then try again.");
    const QString no_song = songbook::pick_prefill(questions({"Email", "Phone"})).second;
    // The filler alone is 8 MiB and a readable form with a song question follows it. Without the
    // size limit this case would yield a link.
    QByteArray huge = "<html>" + QByteArray(8 * 1024 * 1024, 'x') + page("[" + item(1, "Song") + "]");
    struct Case { const char* name; QList<test::Reply> replies; QString sentence; };
    // The sign-in and closed-address cases queue the redirect but no page for its target, so the
    // verdict has to come from the address. The words for a closed form are matched regardless of
    // case.
    const QList<Case> cases = {
        {"sign-in", {test::Reply::redirect(forms->url() + QStringLiteral("/ServiceLogin?continue=x"))}, sign_in},
        {"closed by address", {test::Reply::redirect(forms->url() + QStringLiteral("/forms/d/e/F/closedform"))}, closed},
        {"closed by words", {test::Reply::with(200, "<p>This form is No Longer Accepting responses</p>")}, closed},
        {"no questions", {test::Reply::with(200, "<html>hello</html>")}, unreadable},
        {"no song question", {test::Reply::with(200, page("[" + item(1, "Email") + "," + item(2, "Phone") + "]"))}, no_song},
        {"not found", {test::Reply::with(404, "<html>gone</html>")}, cannot_open},
        {"past 8 MiB", {test::Reply::with(200, huge)}, cannot_open},
    };
    for (const Case& c : cases) {
        for (const test::Reply& reply : c.replies) forms->push(reply);
        const songbook::PrefillResult r =
            songbook::auto_prefill(forms->url() + QStringLiteral("/forms/d/e/F/viewform"), QStringLiteral("abc"));
        EXPECT_EQ(r.link, QString()) << c.name;
        EXPECT_EQ(r.sentence, c.sentence) << c.name;
        // The flag stays absent although an address was given, which sets a failure apart from a
        // form that lacks the address.
        EXPECT_FALSE(r.linked.has_value()) << c.name;
    }
    // TearDown closes the log once more, so a second call has to be harmless.
    log::shutdown_logging();
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("auto prefill: couldn't open the form: ")));

    // Links that are refused before anything is fetched.
    const qsizetype before = forms->received().size();
    // The text tidies down to nothing. The fault check has no complaint about an empty link, so
    // this sentence has to come from auto_prefill.
    EXPECT_EQ(songbook::auto_prefill(QStringLiteral(" <> ")).sentence, QStringLiteral("Paste your form's link first."));
    EXPECT_EQ(songbook::auto_prefill(QStringLiteral("https://example.com/forms/x")).sentence,
              songbook::form_problem(QStringLiteral("https://example.com/forms/x")));
    EXPECT_EQ(forms->received().size(), before);
}
}  // namespace VELMORA_UNITY_ID

// The Songbook page's verdict on a pasted sign-up form link.

#include "velmora/songbook/songbook.h"
#include "velmora/ui/settings/songbook_form.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::dialogs::form_verdict;

namespace {

// Builds each sign-up link on FORM_HOST(), so the tests keep working if that constant changes;
// `rest` must bring its own leading slash.
QString form(const QString& rest) { return QStringLiteral("https://") + songbook::FORM_HOST() + rest; }

const QString WARN = QStringLiteral(
    "\u26a0 This link doesn't fill in the song, so singers who tap a song get a blank form. Click Fix it for me and "
    "Host makes the right link. (By hand: in Google Forms click \u22ee (top right) > Pre-fill form, type SONG in "
    "your song question, click Get link > Copy link, and paste that here.)");
const QString GOOD = QStringLiteral("\u2714 Looks good. Tapping a song fills it into your form.");
const QString EDIT = QStringLiteral("\u2714 That was your form's edit link - fixed it so singers can open it.");
const QString FIX = QStringLiteral("Fix it for me");
const QString CHECK = QStringLiteral("Check my form");

}  // namespace

TEST(SongbookFormVerdict, EachKindOfLinkGetsItsLineAndButtons) {
    const QString sheet = songbook::form_problem(form(QStringLiteral("/spreadsheets/d/abc/edit")));
    const QString not_form = songbook::form_problem(QStringLiteral("https://example.com/x"));
    // The padding is worked out from the prefix, so the whole link is 2001 characters however long
    // the host name is. With a prefix of 40 characters, 1961 letters are added.
    const QString long_base = form(QStringLiteral("/forms/d/e/"));
    const QString too_long = long_base + QString(2001 - long_base.size(), QLatin1Char('a'));
    // The rows below build their expected lines from these texts. If one came back empty, its row
    // would expect a bare cross mark and could pass while telling the host nothing.
    ASSERT_FALSE(sheet.isEmpty());
    ASSERT_FALSE(not_form.isEmpty());
    ASSERT_FALSE(songbook::form_problem(too_long).isEmpty());

    struct Case {
        const char* what;
        QString raw;
        QString line;
        // `warn` decides both style strings, and `test_on` stands for both buttons, since the
        // table expects them to be enabled together.
        bool warn, test_on;
        QString fix_text;
    };
    // A link made of nothing but spaces, quotes and brackets must get the same verdict as an empty
    // one: no line and both buttons off. A refused link gets a cross and form_problem's own
    // sentence. A usable link turns the buttons on, and the word SONG must match exactly, capitals
    // and length included, before the warning goes away. Spaces around a good link do no harm, as
    // the last row shows.
    const Case cases[] = {
        {"empty", QString(), QString(), false, false, FIX},
        {"only quotes and brackets", QStringLiteral(" \"'<> "), QString(), false, false, FIX},
        {"responses spreadsheet", form(QStringLiteral("/spreadsheets/d/abc/edit")), QStringLiteral("\u2716 ") + sheet,
         false, false, CHECK},
        {"not a form", QStringLiteral("https://example.com/x"), QStringLiteral("\u2716 ") + not_form, false, false, CHECK},
        {"too long", too_long, QStringLiteral("\u2716 ") + songbook::form_problem(too_long), false, false, CHECK},
        {"usable without SONG", form(QStringLiteral("/forms/d/e/1FAIp/viewform")), WARN, true, true, FIX},
        {"Song is not SONG", form(QStringLiteral("/forms/d/e/1FAIp/viewform?usp=pp_url&entry.1=Song")), WARN, true, true,
         FIX},
        {"SONGS is not SONG", form(QStringLiteral("/forms/d/e/1FAIp/viewform?usp=pp_url&entry.1=SONGS")), WARN, true,
         true, FIX},
        {"an edit link tidied", form(QStringLiteral("/forms/u/1/d/AbC/prefill?entry.5=SONG&usp=pp_url#/edit")), EDIT, false,
         true, CHECK},
        {"pre-filled", QStringLiteral("  ") + form(QStringLiteral("/forms/d/e/1FAIp/viewform?usp=pp_url&entry.5=SONG")),
         GOOD, false, true, CHECK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto v = form_verdict(c.raw);
        EXPECT_EQ(v.line, c.line);
        EXPECT_EQ(v.warn, c.warn);
        // An empty style is expected whenever there is no warning, so the orange of an earlier
        // verdict can't stay on the page.
        EXPECT_EQ(v.line_style, c.warn ? QStringLiteral("color:#e08a3c; font-weight:bold;") : QString());
        EXPECT_EQ(v.fix_style, c.warn ? QStringLiteral("QPushButton { background:#e07b00; color:white; font-weight:bold; }")
                                      : QString());
        EXPECT_EQ(v.test_enabled, c.test_on);
        EXPECT_EQ(v.fix_enabled, c.test_on);
        EXPECT_EQ(v.fix_text, c.fix_text);
    }
}

// The save check looks at the address, then the link, then the name, and reports the first fault
// it meets. Whether to ask about an unfilled link is a separate answer, and it depends on the link
// that is already saved.
TEST(SongbookSaveCheck, FirstProblemWinsAndOnlyANewUnfilledLinkIsAskedAbout) {
    using ui::dialogs::songbook_save_check;
    const QString sheet_link = form(QStringLiteral("/spreadsheets/d/abc/edit"));
    const QString blank_form = form(QStringLiteral("/forms/d/e/1FAIp/viewform"));
    const QString prefilled = form(QStringLiteral("/forms/d/e/1FAIp/viewform?usp=pp_url&entry.5=SONG"));
    // The expected address fault is taken from slug_problem for an empty address, the same input
    // the second row gives.
    const QString slug_fault = songbook::slug_problem(QString());
    const QString sheet = songbook::form_problem(sheet_link);
    const QString name = QStringLiteral("Give your songbook a name.");
    ASSERT_FALSE(slug_fault.isEmpty());

    struct Case {
        const char* what;
        bool on;
        // `saved` is the link stored before this save; it matters for `ask` and not for `problem`.
        QString title, slug, link, saved;
        QString problem;
        bool ask;
    };
    // The second row has three faults at once, with no title, no address and a spreadsheet link,
    // and must report the address alone. The next two rows cure one fault each, which uncovers the
    // link and then the name. The last two rows differ only in `saved`: a blank form link is asked
    // about when it replaces the pre-filled one, and not when it was stored already.
    const Case cases[] = {
        {"off: nothing checked", false, QString(), QString(), sheet_link, QString(), QString(), false},
        {"only the address problem is shown", true, QString(), QString(), sheet_link, QString(), slug_fault, false},
        {"the link next", true, QString(), QStringLiteral("fri-night"), sheet_link, QString(), sheet, false},
        {"then the name", true, QString(), QStringLiteral("fri-night"), prefilled, QString(), name, false},
        {"all usable, no link", true, QStringLiteral("Fri"), QStringLiteral("fri-night"), QString(), QString(), QString(),
         false},
        {"pre-filled link", true, QStringLiteral("Fri"), QStringLiteral("fri-night"), prefilled, QString(), QString(),
         false},
        {"new link without SONG", true, QStringLiteral("Fri"), QStringLiteral("fri-night"), blank_form, prefilled,
         QString(), true},
        {"that link already saved", true, QStringLiteral("Fri"), QStringLiteral("fri-night"), blank_form, blank_form,
         QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = songbook_save_check(c.on, c.title, c.slug, c.link, c.saved);
        EXPECT_EQ(r.problem, c.problem);
        EXPECT_EQ(r.ask_form, c.ask);
    }
}
}  // namespace VELMORA_UNITY_ID

#include "velmora/songbook/songbook.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {
QString host() { return songbook::FORM_HOST(); }
QString form(const QString& rest) { return QStringLiteral("https://") + host() + rest; }
}  // namespace

TEST(SongbookFormLink, CleanFormUrlTidiesPastedLinks) {
    const QString H = host();
    struct Case { QString in, out; };
    // The first case runs through several rules at once: the quotes and brackets go, "ed\nit"
    // closes up to "edit", /u/1 is dropped, the edit page becomes viewform, and query and fragment
    // vanish. A prefill page keeps its query, because that holds the answers. The last path part
    // has to match whole, so /edit/ changes and /editor does not.
    const Case cases[] = {
        // wrapped onto two lines, in brackets and quotes, an account part, an edit page
        {QStringLiteral("\"<https://") + H + QStringLiteral("/forms/u/1/d/AbC_12-x/ed\nit?usp=sharing#frag>'"),
         form(QStringLiteral("/forms/d/AbC_12-x/viewform"))},
        {form(QStringLiteral("/forms/u/1/d/AbC/prefill?entry.5=SONG&usp=pp_url#x")),
         form(QStringLiteral("/forms/d/AbC/viewform?entry.5=SONG&usp=pp_url"))},
        {form(QStringLiteral("/forms/d/AbC/edit/")), form(QStringLiteral("/forms/d/AbC/viewform"))},
        {form(QStringLiteral("/forms/d/AbC/editor")), form(QStringLiteral("/forms/d/AbC/editor"))},
        {H + QStringLiteral("/forms/d/AbC/edit"), form(QStringLiteral("/forms/d/AbC/viewform"))},
        {QStringLiteral("http://") + H + QStringLiteral("/forms/d/AbC/edit#responses"), form(QStringLiteral("/forms/d/AbC/viewform"))},
        {QStringLiteral("forms.gle/Xy12"), QStringLiteral("https://forms.gle/Xy12")},
        {QStringLiteral("http://example.com/a b"), QStringLiteral("https://example.com/ab")},
        {QStringLiteral("HTTP://example.com/x"), QStringLiteral("HTTP://example.com/x")},
        {QStringLiteral("example.com/forms/d/AbC/edit"), QStringLiteral("example.com/forms/d/AbC/edit")},
        // the published address never matches
        {QStringLiteral(" ") + form(QStringLiteral("/forms/d/e/1FAIp/viewform?x=1")) + QStringLiteral("\u00a0"),
         form(QStringLiteral("/forms/d/e/1FAIp/viewform?x=1"))},
        {form(QStringLiteral("/forms/d/e/1FAIp/edit")), form(QStringLiteral("/forms/d/e/1FAIp/edit"))},
        // another network location is never rewritten
        {QStringLiteral("https://Docs.google.com/forms/d/AbC/edit"), QStringLiteral("https://Docs.google.com/forms/d/AbC/edit")},
        {QStringLiteral("https://x.") + H + QStringLiteral("/forms/d/AbC/edit"), QStringLiteral("https://x.") + H + QStringLiteral("/forms/d/AbC/edit")},
        {QStringLiteral("https://") + H + QStringLiteral(":444/forms/d/AbC/edit"), QStringLiteral("https://") + H + QStringLiteral(":444/forms/d/AbC/edit")},
        {QStringLiteral(" \"'<>  \n"), QString()},
        {QString(), QString()},
        // a link the address syntax cannot split comes back tidied
        {QStringLiteral("http://[abc/forms/d/x/edit"), QStringLiteral("https://[abc/forms/d/x/edit")},
    };
    for (const Case& c : cases) EXPECT_EQ(songbook::clean_form_url(c.in), c.out) << c.in.toStdString();
}

TEST(SongbookFormLink, FormProblemNamesTheFault) {
    const QString H = host();
    const QString sheet = QStringLiteral(
        "That's the responses spreadsheet. Paste the FORM link instead: open the form in Google Forms, click Send, then "
        "the link icon, and copy that link. Or leave the box empty.");
    const QString base = form(QStringLiteral("/forms/d/e/"));
    EXPECT_EQ(songbook::form_problem(QString()), QString());
    EXPECT_EQ(songbook::form_problem(form(QStringLiteral("/spreadsheets/d/abc/edit"))), sheet);
    // The spreadsheet address is found in the middle of other text, and without a scheme.
    EXPECT_EQ(songbook::form_problem(QStringLiteral("see ") + H + QStringLiteral("/spreadsheets/x")), sheet);
    const QString not_form = songbook::form_problem(QStringLiteral("http://") + H + QStringLiteral("/forms/d/e/x/viewform"));
    EXPECT_TRUE(not_form.startsWith(QStringLiteral("That doesn't look like a Google Forms link.")));
    EXPECT_TRUE(not_form.contains(H + QStringLiteral("/forms/")));
    EXPECT_TRUE(not_form.contains(QStringLiteral("forms.gle/")));
    EXPECT_EQ(songbook::form_problem(QStringLiteral("https://example.com/forms/x")), not_form);
    EXPECT_EQ(songbook::form_problem(QStringLiteral("https://forms.gle/abc")), QString());
    // The padding makes the link exactly 2000 characters long, the longest accepted. The next case
    // ends in an emoji that takes two UTF-16 units, so its QString size is 2001 though it still
    // counts as 2000.
    EXPECT_EQ(songbook::form_problem(base + QString(2000 - base.size(), QLatin1Char('a'))), QString());
    // characters, not bytes or UTF-16 units, are counted
    EXPECT_EQ(songbook::form_problem(base + QString(1999 - base.size(), QLatin1Char('a')) + QString::fromUtf8("\xf0\x9f\x8e\xa4")),
              QString());
    EXPECT_TRUE(songbook::form_problem(base + QString(2001 - base.size(), QLatin1Char('a')))
                    .startsWith(QStringLiteral("That sign-up link is too long.")));
    EXPECT_EQ(songbook::form_problem(songbook::clean_form_url(form(QStringLiteral("/forms/d/AbC/edit")))), QString());
}

TEST(SongbookFormLink, FormPrefillsSongLooksForTheWordInValues) {
    struct Case { const char* query; bool yes; };
    // SONG has to stand as a whole word in upper case, after percent-decoding: %53 is S, so %53ONG
    // matches. An underscore or a further letter joins the word, hence MY_SONG and SONGS fail. A
    // byte that is not valid UTF-8, such as %ff, does not hide the word after it.
    const Case cases[] = {
        {"?entry.1=SONG", true},
        {"?usp=pp_url&entry.1=SONG+-+Name", true},
        {"?entry.1=%53ONG", true},
        {"?entry.1=x&entry.1=SONG%20please", true},
        {"?entry.1=Song", false},
        {"?entry.1=SONGS", false},
        {"?entry.1=MY_SONG", false},
        {"?entry.1=\xc3\xa9SONG", false},  // a letter of any alphabet is part of the word
        {"?SONG=anything", false},
        {"?SONG", false},
        {"?entry.1=", false},
        {"?a=1;b=SONG", true},  // a semicolon separates nothing: "1;b=SONG" holds the word
        {"", false},
        {"#entry.1=SONG", false},
        {"?entry.1=%ff%53ONG", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(songbook::form_prefills_song(form(QStringLiteral("/forms/d/e/x/viewform")) + QString::fromUtf8(c.query)), c.yes)
            << c.query;
    // An address that cannot be split gives false, even with the word in plain sight.
    EXPECT_FALSE(songbook::form_prefills_song(QStringLiteral("https://[x/?entry.1=SONG")));
    EXPECT_FALSE(songbook::form_prefills_song(QString()));
}
}  // namespace VELMORA_UNITY_ID

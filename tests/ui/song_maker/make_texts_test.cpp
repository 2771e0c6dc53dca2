// The make-a-song dialog's window-free choices and texts: which download the watch takes, the
// owned-music line, the draft rules and the resume banner.

#include "velmora/ui/song_maker/make_dialog_texts.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::song_maker;
using velmora::song_maker::NewAudio;

namespace {

// Runs the watch's choice over a series of listings (one per tick) and gives what each tick took.
QStringList takes_over(const std::vector<std::vector<NewAudio>>& ticks, const QString& artist, const QString& title,
                       QString current = QString()) {
    // Kept over the whole series, since a file counts as finished when its size equals the one
    // noted on the tick before. It starts empty, so the first tick takes nothing.
    QHash<QString, qint64> sizes;
    QStringList out;
    for (const auto& found : ticks) {
        const QString took = watch_choice(found, sizes, artist, title, current);
        out << took;
        // The taken file becomes the one in the form, as in the dialog. In the first case below
        // that is why the fourth tick gives nothing although the size is still 500000.
        if (!took.isEmpty()) current = took;
    }
    return out;
}

}  // namespace

TEST(MakeDialogWatch, TakesOnlyFilesThatStoppedGrowingAndPrefersTheBestName) {
    const QString dl = QStringLiteral("/home/h/Downloads/");
    const QString named = dl + QStringLiteral("Tom Waits - Hold On.mp3");
    const QString other = dl + QStringLiteral("podcast episode 12.mp3");
    const QString other2 = dl + QStringLiteral("interview.mp3");
    // Has the artist and title the other way round and lies in a subfolder, yet scores as well as
    // the plain name. The time then decides, 120 against 100.
    const QString older_named = dl + QStringLiteral("old/Hold On (Tom Waits).mp3");
    // Shares its name and time with the m4a below, so just the kind of file is left to choose by.
    // It is listed first and is larger, and neither helps it.
    const QString video = dl + QStringLiteral("Tom Waits - Hold On.mp4");
    const QString audio = dl + QStringLiteral("Tom Waits - Hold On.m4a");
    const QString artist = QStringLiteral("Tom Waits"), title = QStringLiteral("Hold On");
    struct Case {
        const char* what;
        // One inner list per tick, each file given as path, time and size. Sizes of 300000, 500000
        // and 500000 mean the file is steady on the third tick, not on the second.
        std::vector<std::vector<NewAudio>> ticks;
        // One entry per tick, empty where nothing is taken. In the last case the steady file is
        // not alone in the listing, as the other one is still growing from 300000 to 350000, and
        // its name is too weak to win without that.
        QStringList want;
    } cases[] = {
        {"a growing file is taken on the tick after its size repeats",
         {{{named, 100, 300000}}, {{named, 101, 500000}}, {{named, 101, 500000}}, {{named, 101, 500000}}},
         {"", "", named, ""}},
        {"of two finished files the named one wins",
         {{{other, 110, 400000}, {named, 100, 400000}}, {{other, 110, 400000}, {named, 100, 400000}}},
         {"", named}},
        {"two unrelated finished files: neither reaches 0.4",
         {{{other, 110, 400000}, {other2, 100, 400000}}, {{other, 110, 400000}, {other2, 100, 400000}}},
         {"", ""}},
        {"equally good names: the newer wins",
         {{{named, 120, 400000}, {older_named, 100, 400000}}, {{named, 120, 400000}, {older_named, 100, 400000}}},
         {"", named}},
        {"the same name and time: audio over video",
         {{{video, 100, 900000}, {audio, 100, 400000}}, {{video, 100, 900000}, {audio, 100, 400000}}},
         {"", audio}},
        {"a lone unrelated file is taken once it stops growing",
         {{{other, 100, 400000}}, {{other, 100, 400000}}},
         {"", other}},
        {"a lone file that keeps growing never is",
         {{{other, 100, 300000}}, {{other, 100, 400000}}, {{other, 100, 500000}}},
         {"", "", ""}},
        {"a growing second file keeps a weak steady one from counting as alone",
         {{{other, 110, 300000}, {other2, 100, 400000}}, {{other, 110, 350000}, {other2, 100, 400000}}},
         {"", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(takes_over(c.ticks, artist, title), c.want) << c.what;

    // With no song in the form nothing but a lone file can be taken.
    EXPECT_EQ(takes_over({{{named, 110, 400000}, {other, 100, 400000}}, {{named, 110, 400000}, {other, 100, 400000}}},
                         QString(), QString()),
              (QStringList{"", ""}));
    // A file already in the form is not taken again.
    EXPECT_EQ(takes_over({{{named, 100, 400000}}, {{named, 100, 400000}}}, artist, title, named), (QStringList{"", ""}));
}

TEST(MakeDialogOwnedTexts, LinesForEveryState) {
    // A folder is shown by its last name. A path that ends in a slash has none, so "/mnt/dj/" and
    // "/" are shown whole.
    EXPECT_EQ(owned_folder_names({"/home/h/Music", "/mnt/dj/", "/"}), QStringLiteral("Music, /mnt/dj/, /"));
    // 0 means the folders were counted and nothing is indexed yet; this is the one number that
    // gives the first-time text.
    EXPECT_EQ(owned_searching_text(QStringLiteral("Music"), 0),
              QStringLiteral("<span style='color:#9aa3b2'>🔎 Indexing your music for the first time (Music, every "
                             "subfolder). A big DJ folder can take a few minutes; after that it's instant.</span>"));
    // -1 stands for "not counted yet" and gets the ordinary text, as a filled index does. The
    // names arrive already escaped, so "&amp;" must not be escaped a second time.
    for (int n : {-1, 1, 1234})
        EXPECT_EQ(owned_searching_text(QStringLiteral("A &amp; B"), n),
                  QStringLiteral("<span style='color:#9aa3b2'>🔎 Checking your music (A &amp; B)...</span>"))
            << n;
    // Covers both endings of a search without a match: `busy` picks the wording, and the number is
    // grouped by thousands, with -1 shown as 0.
    struct Case {
        int n;
        bool busy;
        const char* want;
    } cases[] = {
        {1234, false, "<span style='color:#9aa3b2'>Not in your music folders (1,234 songs checked, names and tags).</span>"},
        {-1, false, "<span style='color:#9aa3b2'>Not in your music folders (0 songs checked, names and tags).</span>"},
        {1234567, true,
         "<span style='color:#9aa3b2'>Not found in the 1,234,567 songs indexed so far (still indexing your music in the "
         "background).</span>"},
    };
    for (const Case& c : cases) EXPECT_EQ(owned_none_text(c.n, c.busy), QString::fromUtf8(c.want)) << c.n;

    // File name and folder are both put into rich text, so both have to be escaped.
    EXPECT_EQ(owned_found_text({{0.9, "/m/R&B <live>/A > B.mp3"}}),
              QStringLiteral("🎶 <b>You already have it:</b> A &gt; B.mp3<br><span style='color:#9aa3b2'>/m/R&amp;B "
                             "&lt;live&gt;</span>"));
    // The first match is named and the rest are counted: three matches give "+2 more".
    EXPECT_EQ(owned_found_text({{0.9, "/m/a.mp3"}, {0.8, "/m/b.mp3"}, {0.5, "/m/c.mp3"}}),
              QStringLiteral("🎶 <b>You already have it:</b> a.mp3 <span style='color:#9aa3b2'>(+2 more)</span><br>"
                             "<span style='color:#9aa3b2'>/m</span>"));
    EXPECT_EQ(owned_menu_text(QStringLiteral("/m/x/a.mp3")), QStringLiteral("a.mp3   —   /m/x"));
    // Qt reads a single '&' in a menu text as the mark of a shortcut letter, so it is doubled here
    // to show up as one. HTML escaping would be wrong in a menu.
    EXPECT_EQ(owned_menu_text(QStringLiteral("/m/R&B/Simon & Garfunkel.mp3")),
              QStringLiteral("Simon && Garfunkel.mp3   —   /m/R&&B"));
}

TEST(MakeDialogDraftRules, WhatCountsAsContentAndAsATime) {
    using json::Json;
    // `blank_open` decides whether a title by itself is content. The first two records differ in
    // little else: lyrics of nothing but white space do not count, so the title makes the second
    // one true. The third has an artist but no title and stays false.
    struct Case {
        const char* record;
        bool blank_open;
        bool want;
    } cases[] = {
        {R"({"artist": "A", "title": "T", "singer": "S", "lyrics": " \n\t", "ear": false, "file": ""})", false, false},
        {R"({"artist": "A", "title": "T", "lyrics": " \n\t", "ear": false, "file": ""})", true, true},
        {R"({"artist": "A", "title": "", "lyrics": "", "ear": false, "file": ""})", true, false},
        {R"({"title": "T", "lyrics": "la la", "ear": false, "file": ""})", false, true},
        {R"({"title": "T", "lyrics": "", "ear": true, "file": ""})", false, true},
        {R"({"title": "T", "lyrics": "", "ear": false, "file": "/x.mp3"})", false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(draft_has_content(json::loads(std::string(c.record)), c.blank_open), c.want) << c.record;

    EXPECT_EQ(number_of(Json(12.5)), 12.5);
    // Text that holds a number is read like the number, with the fraction kept and, as in the next
    // check, blanks around it ignored.
    EXPECT_EQ(number_of(Json("1700000000.5")), 1700000000.5);
    EXPECT_EQ(number_of(Json(" 42 ")), 42.0);
    // These must give no value instead of a number: true is not read as 1, and empty text or null
    // is not read as 0.
    for (const Json& bad : {Json("soon"), Json(""), Json(true), Json(nullptr), Json::array()})
        EXPECT_FALSE(number_of(bad).has_value()) << bad.dump();
}

TEST(MakeDialogResumeBanner, TimeTodayOrWithTheDateAndTheLinks) {
    // Builds the moment from local date and time, so the expected clock texts do not depend on the
    // time zone the test runs in.
    const auto at = [](int y, int mo, int d, int h, int mi) {
        return double(QDateTime(QDate(y, mo, d), QTime(h, mi)).toSecsSinceEpoch());
    };
    const double evening = at(2026, 3, 5, 21, 5);
    EXPECT_EQ(resume_time_text(evening, at(2026, 3, 5, 23, 59)), QStringLiteral("9:05 PM"));
    // What counts is the calendar day, not the hours passed: from 21:05 to 0:01 is under three
    // hours, but the day has changed, so the date is added.
    EXPECT_EQ(resume_time_text(evening, at(2026, 3, 6, 0, 1)), QStringLiteral("Mar 5, 9:05 PM"));
    // Five past midnight is written as 12:05 AM, not 0:05.
    EXPECT_EQ(resume_time_text(at(2026, 3, 15, 0, 5), at(2026, 4, 1, 9, 0)), QStringLiteral("Mar 15, 12:05 AM"));
    EXPECT_EQ(resume_time_text(at(2026, 3, 5, 10, 30), at(2026, 3, 5, 11, 0)), QStringLiteral("10:30 AM"));

    // With `true` the banner also offers to make a different song; the next check passes false and
    // that link is gone.
    EXPECT_EQ(resume_banner_text(QStringLiteral("9:05 PM"), true, {}),
              QStringLiteral("↩ <b>Picked up where you left off</b> (9:05 PM). <a href='new' style='color:#8ab4f8'>Make a "
                             "different song</a> · <a href='over' style='color:#8ab4f8'>Start over</a>"));
    // The number given to other_draft_link comes back in the link as "draft:0" or "draft:1", which
    // tells a click which draft was meant. The titles are escaped, as the banner is rich text.
    EXPECT_EQ(resume_banner_text(QStringLiteral("Mar 5, 9:05 PM"), false,
                                 {other_draft_link(0, QStringLiteral("<Tom> & Jerry")), other_draft_link(1, QStringLiteral("B"))}),
              QStringLiteral("↩ <b>Picked up where you left off</b> (Mar 5, 9:05 PM). <a href='over' "
                             "style='color:#8ab4f8'>Start over</a><br><span style='color:#9aa3b2'>Also unfinished:</span> "
                             "<a href='draft:0' style='color:#8ab4f8'>&lt;Tom&gt; &amp; Jerry</a>, <a href='draft:1' "
                             "style='color:#8ab4f8'>B</a>"));
}

TEST(MakeDialogMusicFolders, NormalFormResolvesDotsAndDoubledSeparators) {
    // Step by step: the doubled slash becomes one, "./" drops out, "Sets/../" cancels itself and
    // the ending slash goes, which leaves /home/h/DJ/Music.
    EXPECT_EQ(music_folder_form(QStringLiteral("/home/h//DJ/./Sets/../Music/")), QStringLiteral("/home/h/DJ/Music"));
    // The root keeps its slash, since removing it like other ending slashes would leave an empty
    // path.
    EXPECT_EQ(music_folder_form(QStringLiteral("/")), QStringLiteral("/"));
}
}  // namespace VELMORA_UNITY_ID

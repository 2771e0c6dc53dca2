/*
 * Checks the functions that turn request data into the words the inbox shows, calling them
 * directly with no window or database. Expected texts are compared character by character, so a
 * changed word, space or dash fails here. Two kinds of output are kept apart: rich text, where
 * names and error messages must come out escaped, and plain text such as table cells, captions and
 * song entries, where markup characters stay as typed. Dates are checked against a given year,
 * apart from one check made on today's date.
 */
#include "velmora/ui/requests_inbox/inbox_texts.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::requests_inbox;

namespace {

// Leaving sung out means no count is known, which is a different input from a count of 0; later
// tests check that neither earns a star. The disc id stays empty, so entries made from this carry
// no bracket.
requests::Match match(const QString& artist, const QString& title, std::optional<int> sung = std::nullopt) {
    requests::Match m;
    m.score = 1.0;
    m.song.artist = artist;
    m.song.title = title;
    m.sung_before = sung;
    return m;
}

}  // namespace

// Each special character is replaced exactly once, quotes of both kinds included, because the
// results also end up next to quoted attributes. The null and the empty input both expect an empty
// result; QString's comparison treats the two as equal.
TEST(InboxTexts, EscapeForRichText) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral(""), QString()},
        {QStringLiteral("Sam"), QStringLiteral("Sam")},
        {QStringLiteral("Sam & \"Su\" 'Z'"), QStringLiteral("Sam &amp; &quot;Su&quot; &#x27;Z&#x27;")},
        {QStringLiteral("<b>x</b>"), QStringLiteral("&lt;b&gt;x&lt;/b&gt;")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},  // a reference is escaped again
        {QStringLiteral("Zoë 🎤"), QStringLiteral("Zoë 🎤")},
    };
    // The input is printed on failure because every case reports the same source line.
    for (const auto& c : cases) EXPECT_EQ(_esc(c.in), c.out) << c.in.toStdString();
}

// The year appears only when it differs from the one passed in: against 2025, 2025-03-05 gives
// "Mar 5" while 2024-01-09 gives "Jan 9, 2024". Text that is not a real year-month-day date gives
// an empty string, and callers leave the date out.
TEST(InboxTexts, ShortDate) {
    const struct {
        QString ts;
        QString out;
    } cases[] = {
        {QStringLiteral("2025-03-05 20:15:00"), QStringLiteral("Mar 5")},
        {QStringLiteral("2025-12-25"), QStringLiteral("Dec 25")},
        {QStringLiteral("2025-10-01T08:00"), QStringLiteral("Oct 1")},
        {QStringLiteral("2024-01-09 10:00:00"), QStringLiteral("Jan 9, 2024")},
        {QStringLiteral("1999-11-30"), QStringLiteral("Nov 30, 1999")},
        {QString(), QString()},
        {QStringLiteral("yesterday"), QString()},
        {QStringLiteral("2025-02-30 10:00"), QString()},  // no such day
        {QStringLiteral("03/05/2025 20:15"), QString()},
        {QStringLiteral("2025-03-0"), QString()},
        {QStringLiteral("2025-03-05x"), QStringLiteral("Mar 5")},  // only ten characters count
    };
    for (const auto& c : cases) EXPECT_EQ(_short_date(c.ts, 2025), c.out) << c.ts.toStdString();
    // Without a year given, this year's dates carry none.
    const QDate today = QDate::currentDate();
    // The comma stands in for the year here, since "Jan 9, 2024" has one and "Mar 5" has none.
    EXPECT_FALSE(_short_date(today.toString(Qt::ISODate)).contains(QLatin1Char(',')));
    // On 29 February addYears(-1) gives 28 February, so the test still has a valid date on a leap
    // day.
    EXPECT_TRUE(_short_date(today.addYears(-1).toString(Qt::ISODate)).contains(QLatin1Char(',')));
}

TEST(InboxTexts, Cells) {
    // A null colour means the cell keeps the ordinary text colour.
    const QString none = QString();
    // Time: the sheet's and the phone's stamps as a 12-hour time; an unreadable stamp as stored.
    EXPECT_EQ(time_cell(QStringLiteral("3/14/2025 21:05:09")), (Cell{QStringLiteral("9:05 PM"), none}));
    // Hour 0 is shown as 12 in the morning, so 00:30 becomes 12:30 AM and not 0:30 AM.
    EXPECT_EQ(time_cell(QStringLiteral("2025-03-14 00:30:00")), (Cell{QStringLiteral("12:30 AM"), none}));
    // There is no month 14, so this stamp has to be read day first; the spaces around it must not
    // get in the way, and noon counts as PM.
    EXPECT_EQ(time_cell(QStringLiteral("  14/03/2025 12:00:00 ")), (Cell{QStringLiteral("12:00 PM"), none}));
    // Seconds may be missing from the stamp.
    EXPECT_EQ(time_cell(QStringLiteral("3/14/2025 10:07")), (Cell{QStringLiteral("10:07 AM"), none}));
    EXPECT_EQ(time_cell(QStringLiteral("soon-ish")), (Cell{QStringLiteral("soon-ish"), none}));
    // The second argument asks for seconds, which the cells leave out; the hour has no leading
    // zero but minutes and seconds do.
    EXPECT_EQ(clock_text(QTime(9, 4, 7), true), QStringLiteral("9:04:07 AM"));
    EXPECT_EQ(clock_text(QTime(23, 59, 0), true), QStringLiteral("11:59:00 PM"));

    // Singer: a duet's partners in brackets; "?" for nobody.
    const DuetAnswer duet{QStringLiteral("Susan"), {QStringLiteral("Sam"), QStringLiteral("Al")},
                          QStringLiteral("x"), {}};
    // Partners follow in the order the duet lists them, after the singer whose turn it is.
    EXPECT_EQ(singer_cell(QStringLiteral("Susan"), duet).text, QStringLiteral("Susan (+ Sam, Al)"));
    EXPECT_EQ(singer_cell(QStringLiteral("Jerry S"), std::nullopt).text, QStringLiteral("Jerry S"));
    EXPECT_EQ(singer_cell(QString(), std::nullopt).text, QStringLiteral("?"));
    // A table cell shows plain text, so escaping here would put the escape codes on screen.
    EXPECT_EQ(singer_cell(QStringLiteral("<i>Al</i>"), std::nullopt).text, QStringLiteral("<i>Al</i>"));

    // Best match: searching, not found, found, and the singer's own version.
    EXPECT_EQ(match_cell(std::nullopt), (Cell{QStringLiteral("searching your library..."), "#9aa0a6"}));
    // An empty list is an answer that found nothing, while no value means the answer is still to
    // come. Mixing them up would leave the host waiting for a search that is over.
    EXPECT_EQ(match_cell(QList<requests::Match>{}), (Cell{QStringLiteral("— not found —"), "#e08a3c"}));
    const QList<requests::Match> found{match(QStringLiteral("Band"), QStringLiteral("Song")),
                                       match(QStringLiteral("Other"), QStringLiteral("Two"), 4)};
    // The cell speaks for the first match alone: the count of 4 on the second one must not put a
    // star here.
    EXPECT_EQ(match_cell(found), (Cell{QStringLiteral("Band - Song"), none}));
    // The star needs a count of at least one: 3 earns it, and the 0 below does not.
    EXPECT_EQ(match_cell(QList{match(QStringLiteral("Band"), QStringLiteral("Song"), 3)}).text,
              QStringLiteral("★ Band - Song"));
    EXPECT_EQ(match_cell(QList{match(QStringLiteral("Band"), QStringLiteral("Song"), 0)}).text,
              QStringLiteral("Band - Song"));

    // Note: yellow when there is one.
    EXPECT_EQ(note_cell(QStringLiteral("down 1 key")), (Cell{QStringLiteral("down 1 key"), "#ffd54f"}));
    // Without a note the cell drops the colour as well as the text.
    EXPECT_EQ(note_cell(QString()), (Cell{QString(), none}));
}

// The line is built left to right: the waiting count, the state of the sheet, the state of phone
// requests, then a change that failed. A case that swaps two parts fails even when every part is
// right.
TEST(InboxTexts, StatusLine) {
    const QString sheet = QStringLiteral("https://sheets.example/x");
    const QString form = QStringLiteral("https://forms.example/f");
    // Expected when a form link is set but there is no sheet link to read the answers from.
    const QString waiting_warn = QStringLiteral(
        "  <span style='color:#e08a3c'>⚠ Your Google Form isn't connected: sign-ups typed into it won't show up. "
        "Click <b>Form link...</b>.</span>");
    const QString phone_on = QStringLiteral(" · 📱 phone requests on");
    // Written as it must come out: the cases pass the raw message with its angle brackets. It
    // takes the place of the "on" text, so the two do not appear together.
    const QString phone_err =
        QStringLiteral("  <span style='color:#e08a3c'>⚠ phone requests: HTTP 502 &lt;html&gt;</span>");
    // Built and shown in local time, so the seconds since the epoch lead back to 9:04:05 PM
    // whatever time zone the machine is in.
    const QDateTime at(QDate(2025, 3, 14), QTime(21, 4, 5));
    const double last_ok = double(at.toSecsSinceEpoch());
    // The 30 seconds here match the 30 passed in each case; a last-check time of 0 reads "not yet"
    // instead of a clock time.
    const QString checks = QStringLiteral(" · checks your Google Form every 30 seconds · last check: ");

    // The inputs are filled by position: sheet link, form link, last good check, sheet error,
    // phone requests on, phone error, waiting count, seconds between checks and, where given, the
    // failed change. With neither link and phones off, the line asks the host to connect and drops
    // the rest, so the 99 and "ignored" in one case must not show.
    const struct {
        StatusInputs in;
        QString out;
    } cases[] = {
        {{QString(), form, 0, {}, false, {}, 3, 30}, QStringLiteral("<b>3</b> waiting") + waiting_warn},
        {{QString(), form, 0, {}, true, {}, 3, 30}, QStringLiteral("<b>3</b> waiting") + waiting_warn + phone_on},
        {{QString(), QString(), 0, {}, true, {}, 0, 30}, QStringLiteral("<b>0</b> waiting") + phone_on},
        {{QString(), QString(), 0, {}, true, QStringLiteral("HTTP 502 <html>"), 12, 30},
         QStringLiteral("<b>12</b> waiting") + phone_err},
        {{QString(), QString(), 99, QStringLiteral("ignored"), false, {}, 5, 30},
         QStringLiteral("Not connected yet - click <b>Form link...</b> to connect your Google Form.")},
        {{sheet, form, 0, {}, false, {}, 0, 30}, QStringLiteral("<b>0</b> waiting") + checks + "not yet"},
        {{sheet, QString(), last_ok, {}, true, {}, 1234, 30},
         QStringLiteral("<b>1234</b> waiting") + checks + "9:04:05 PM" + phone_on},
        {{sheet, QString(), 0, QStringLiteral("Couldn't reach <b>the sheet</b> & co"), true,
          QStringLiteral("HTTP 502 <html>"), 2, 30},
         QStringLiteral("<b>2</b> waiting") + checks + "not yet" +
             "  <span style='color:#e08a3c'>⚠ Couldn&#x27;t reach &lt;b&gt;the sheet&lt;/b&gt; &amp; co</span>" +
             phone_err},
        // A failed change comes last, escaped, whatever the rest says.
        {{QString(), QString(), 0, {}, false, {}, 0, 30, QStringLiteral("Couldn't finish: no <i>room</i>")},
         QStringLiteral("Not connected yet - click <b>Form link...</b> to connect your Google Form.") +
             "  <span style='color:#e08a3c'>⚠ Couldn&#x27;t finish: no &lt;i&gt;room&lt;/i&gt;</span>"},
        {{sheet, QString(), 0, {}, true, {}, 2, 30, QStringLiteral("Couldn't finish: x")},
         QStringLiteral("<b>2</b> waiting") + checks + "not yet" + phone_on +
             "  <span style='color:#e08a3c'>⚠ Couldn&#x27;t finish: x</span>"},
    };
    for (const auto& c : cases) EXPECT_EQ(status_label(c.in), c.out);
}

// The verb follows the number of names, and three names are joined by "and" throughout, without
// commas. The names go in unescaped because duet_line escapes the whole reason when it puts it
// into rich text.
TEST(InboxTexts, DuetReasons) {
    EXPECT_EQ(in_rotation_reason({QStringLiteral("Sam")}), QStringLiteral("Sam is already in the rotation"));
    EXPECT_EQ(in_rotation_reason({QStringLiteral("Sam"), QStringLiteral("Al")}),
              QStringLiteral("Sam and Al are already in the rotation"));
    EXPECT_EQ(in_rotation_reason({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
              QStringLiteral("A and B and C are already in the rotation"));
}

TEST(InboxTexts, SongEntries) {
    requests::Match m = match(QStringLiteral("Band"), QStringLiteral("Song"), 3);
    // The disc id tells apart versions with the same artist and title; it goes in brackets at the
    // end, and an empty one leaves no brackets behind.
    m.song.discid = QStringLiteral("KX100-07");
    EXPECT_EQ(song_entry(m), QStringLiteral("★ Their version (sung 3x)  Band - Song   [KX100-07]"));
    EXPECT_EQ(song_entry(match(QStringLiteral("Band"), QStringLiteral("Song"))), QStringLiteral("Band - Song"));
    // A count of 0 reads the same as no count at all.
    EXPECT_EQ(song_entry(match(QStringLiteral("Band"), QStringLiteral("Song"), 0)), QStringLiteral("Band - Song"));
    m.sung_before = 12;
    m.song.artist = QStringLiteral("<b>A&B</b>");  // a combo box entry is plain text: kept as it is
    EXPECT_EQ(song_entry(m), QStringLiteral("★ Their version (sung 12x)  <b>A&B</b> - Song   [KX100-07]"));

    EXPECT_EQ(phone_text(true, true), QStringLiteral("📱 known phone"));
    // The first argument wins: a request tied to a known singer says "known phone" even when it
    // carries no phone id. With neither, the text is empty.
    EXPECT_EQ(phone_text(true, false), QStringLiteral("📱 known phone"));
    EXPECT_EQ(phone_text(false, true), QStringLiteral("📱 new phone"));
    EXPECT_EQ(phone_text(false, false), QString());
    // Only the end of the tip is pinned here, the part that names the tick box.
    EXPECT_TRUE(phone_tip().endsWith(QStringLiteral("until you tick \"Send their songs to this phone\".")));
}

// The links carry positions in the list of names, not the names, so a quote in a name cannot cut
// the link short.
TEST(InboxTexts, DuetLineEscapesEveryNameAndLinksByIndex) {
    // In order: the singer whose turn it is, the partners, the reason, and the names offered as
    // links. Kim is in that last list too, so the host can go back after choosing someone else.
    const DuetAnswer d{QStringLiteral("Kim <3"),
                       {QStringLiteral("Al & \"Bo\""), QStringLiteral("O'Neil")},
                       QStringLiteral("Al & \"Bo\" and O'Neil are already in the rotation"),
                       {QStringLiteral("Al & \"Bo\""), QStringLiteral("Kim <3"), QStringLiteral("O'Neil")}};
    // The reason arrives as plain text and is escaped here with the names. Links 0, 1 and 2 follow
    // the order of the offered names, and the link handler relies on that order.
    EXPECT_EQ(duet_line(d),
              QStringLiteral("🎤 <b>Duet</b>: goes on <b>Kim &lt;3</b>'s turn (Al &amp; &quot;Bo&quot; and "
                             "O&#x27;Neil are already in the rotation), singing with Al &amp; &quot;Bo&quot;, "
                             "O&#x27;Neil. Put it on someone else's turn: "
                             "<a href='0' style='color:#8ab4f8'>Al &amp; &quot;Bo&quot;</a> · "
                             "<a href='1' style='color:#8ab4f8'>Kim &lt;3</a> · "
                             "<a href='2' style='color:#8ab4f8'>O&#x27;Neil</a>"));
}

TEST(InboxTexts, SameSingerQuestion) {
    // The id is fixed at 1 because no expected line shows it.
    const auto cand = [](QString name, qint64 sung, QString last, bool tonight) {
        return db::SimilarSinger{1, name, sung, last, tonight};
    };
    const struct {
        db::SimilarSinger c;
        QString line;
    } lines[] = {
        {cand("Jerry S", 3, "2025-03-05 20:15:00", true),
         "• <b>Jerry S</b> — in the rotation now · 3 songs sung, last on Mar 5"},
        {cand("Jerry S", 1, "2023-11-30 20:15:00", false), "• <b>Jerry S</b> — 1 song sung, last on Nov 30, 2023"},
        {cand("Jerry S", 2, "sometime", false), "• <b>Jerry S</b> — 2 songs sung"},
        {cand("Jerry S", 0, "", true), "• <b>Jerry S</b> — in the rotation now · no songs sung yet"},
        {cand("A&B <i>", 0, "", false), "• <b>A&amp;B &lt;i&gt;</b> — no songs sung yet"},
    };
    // With 2025 passed in, a date in 2025 shows no year and one in 2023 does. A last date that
    // cannot be read drops the "last on" part and keeps the count, and 1 reads "song", not
    // "songs".
    for (const auto& l : lines) EXPECT_EQ(candidate_line(l.c, 2025), l.line) << l.line.toStdString();

    // The name is escaped here, but the lines are put in as they are because candidate_line has
    // already escaped them; doing it twice would show the codes.
    EXPECT_EQ(same_singer_text(QStringLiteral("Jo & <Al>"), {QStringLiteral("L1")}),
              QStringLiteral("Is <b>Jo &amp; &lt;Al&gt;</b> the same person as this singer?<br><br>L1"));
    // More than one line switches the question to "one of these singers".
    EXPECT_EQ(same_singer_text(QStringLiteral("Jo"), {QStringLiteral("L1"), QStringLiteral("L2")}),
              QStringLiteral("Is <b>Jo</b> the same person as one of these singers?<br><br>L1<br>L2"));
    // Captions are plain text; "&" doubled so that it shows and marks no shortcut.
    EXPECT_EQ(yes_caption(QStringLiteral("Jo & <Al>")), QStringLiteral("Yes, it's Jo && <Al>"));
    // "R&B" becomes "R&&B", which Qt draws as a single "&".
    EXPECT_EQ(no_caption(QStringLiteral("R&B")), QStringLiteral("No, new singer “R&&B”"));
    EXPECT_EQ(remember_caption(QStringLiteral("Jo")), QStringLiteral("Remember it: when “Jo” signs up, it's that singer"));
}

TEST(InboxTexts, ClosingMessages) {
    EXPECT_EQ(searched_status(QStringLiteral("Nora")),
              QStringLiteral("Pick the song for Nora in the library, then add it as usual."));
    // Without a name the sentence falls back to "them", so it leaves no gap.
    EXPECT_EQ(searched_status(QString()), QStringLiteral("Pick the song for them in the library, then add it as usual."));
    EXPECT_EQ(wanted_status(QStringLiteral("Nora - Kites"), 2), QStringLiteral("Added 'Nora - Kites' to Songs We Didn't Have"));
    // The 0 selects this message: nothing was logged, so the host must not be told that the song
    // was added.
    EXPECT_EQ(wanted_status(QStringLiteral("!!"), 0), QStringLiteral("Nothing logged - the request has no song text"));
    // The wording stays plural even for one request.
    EXPECT_EQ(dismiss_all_text(1), QStringLiteral("Clear all 1 waiting requests from the inbox?"));
    // The name goes in twice and holds "%1" itself, so filling the text in one placeholder at a
    // time could replace part of the name. It also stays unescaped, since this question is plain
    // text.
    EXPECT_EQ(unmatch_text(QStringLiteral("Al %1 & <b>")),
              QStringLiteral("Unmatch this phone from Al %1 & <b>?\n\nAl %1 & <b>'s songs will disappear from that "
                             "phone, and its next request comes in as a new phone."));
}
}  // namespace VELMORA_UNITY_ID

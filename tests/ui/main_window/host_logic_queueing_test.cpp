// The texts and decisions of the singer and queue actions: the doubles question, queueing
// notes and status, the remove question, key and tempo steps, songs named from file names and
// the song book's lines.

#include "velmora/ui/main_window/show/host_logic_queueing.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
namespace hl = velmora::ui::host_logic;

namespace {

// The parameters are in a different order from the fields: DoubleFacts takes the path second,
// while here it comes last because most cases need none.
hl::DoubleFacts dbl(const QString& title, const QStringList& others, bool own = false, const QString& path = {}) {
    return hl::DoubleFacts{title, path, others, own};
}

// Takes the button texts in their order, which is also what default_button and only_new_button
// index.
QStringList captions(const hl::DoublesQuestion& q) {
    QStringList out;
    for (const hl::AnswerButton& b : q.buttons) out << b.text;
    return out;
}

}  // namespace

// The first argument is the number of songs being added, the list holds those already queued, and
// the name is the singer they are meant for.
TEST(DoublesQuestion, OneSongInTheSingersOwnQueue) {
    const hl::DoublesQuestion q = hl::doubles_question(1, {dbl("Halo", {}, true)}, "Ann");
    EXPECT_EQ(q.title, "Already in a queue");
    EXPECT_EQ(q.text, "This song is already queued up.");
    EXPECT_EQ(q.informative, "• “Halo” is already in Ann's own queue.");
    EXPECT_EQ(captions(q), (QStringList{"Add anyway", "Don't add"}));
    EXPECT_EQ(q.buttons[0].role, hl::AnswerRole::Accept);
    EXPECT_EQ(q.buttons[1].role, hl::AnswerRole::Reject);
    // The default is the button that adds nothing, so pressing Enter by habit creates no double.
    EXPECT_EQ(q.default_button, 1);
    // -1 means there is no button for adding only the new songs; check for it before using the
    // value as an index.
    EXPECT_EQ(q.only_new_button, -1);
}

// Of 3 songs 1 is a double, so the middle button offers 3 - 1 = 2 new ones and becomes the
// default. It has the Action role because it neither accepts nor rejects the question as a whole.
TEST(DoublesQuestion, SeveralSongsOffersTheNewOnesAsDefault) {
    const hl::DoublesQuestion three = hl::doubles_question(3, {dbl("Halo", {"Bob", "Cy"})}, "Ann");
    EXPECT_EQ(three.text, "1 of these songs is already queued up.");
    EXPECT_EQ(three.informative, "• Bob and Cy already have “Halo” queued.");
    EXPECT_EQ(captions(three), (QStringList{"Add anyway", "Add only the 2 new ones", "Cancel"}));
    EXPECT_EQ(three.buttons[1].role, hl::AnswerRole::Action);
    EXPECT_EQ(three.default_button, 1);
    EXPECT_EQ(three.only_new_button, 1);

    const hl::DoublesQuestion two = hl::doubles_question(2, {dbl("Halo", {"Bob"}, true)}, "");
    EXPECT_EQ(captions(two), (QStringList{"Add anyway", "Add only the 1 new one", "Cancel"}));
    // Own line first, then the others; a nameless singer is "This singer".
    EXPECT_EQ(two.informative,
              "• “Halo” is already in This singer's own queue.\n• Bob already has “Halo” queued.");

    // All of them doubles: nothing new to offer, "Cancel" is the default.
    const hl::DoublesQuestion all = hl::doubles_question(2, {dbl("A", {"Bob"}), dbl("B", {"Bob"})}, "Ann");
    EXPECT_EQ(all.text, "2 of these songs are already queued up.");
    EXPECT_EQ(captions(all), (QStringList{"Add anyway", "Cancel"}));
    // Index 1 is now Cancel, since the middle button is left out: 2 - 2 leaves no new songs.
    EXPECT_EQ(all.default_button, 1);
}

// Eight doubles get a line each and a ninth line counts the remaining 10 - 8 = 2. The main text
// still names all ten.
TEST(DoublesQuestion, TenDoublesDescribeEightAndCountTheRest) {
    QList<hl::DoubleFacts> ten;
    for (int i = 1; i <= 10; ++i) ten << dbl(QStringLiteral("Song %1").arg(i), {"Bob"});
    const hl::DoublesQuestion q = hl::doubles_question(10, ten, "Ann");
    const QStringList lines = q.informative.split('\n');
    // ASSERT stops the test here if lines are missing, because the checks below index up to 8.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[7], "• Bob already has “Song 8” queued.");
    EXPECT_EQ(lines[8], "• …and 2 more.");
    EXPECT_EQ(q.text, "10 of these songs are already queued up.");
}

TEST(DoublesQuestion, NamesAndSongNames) {
    struct Case {
        QStringList names;
        QString who;
    };
    // Up to three names are written out; with five, three are named and the other 2 counted.
    const Case cases[] = {
        {{"A"}, "A"},
        {{"A", "B"}, "A and B"},
        {{"A", "B", "C"}, "A, B and C"},
        {{"A", "B", "C", "D", "E"}, "A, B, C and 2 more"},
    };
    for (const Case& c : cases) EXPECT_EQ(hl::doubles_who(c.names), c.who) << c.names.join(',').toStdString();
    // Five names: three named, counted rest, "have".
    EXPECT_EQ(hl::doubles_question(1, {dbl("X", {"A", "B", "C", "D", "E"})}, "Ann").informative,
              "• A, B, C and 2 more already have “X” queued.");

    // The title wins, then the file name with its extension, then "This song" if the path ends in
    // a slash or is empty. Backslashes separate folders as well, whatever platform the test runs
    // on.
    EXPECT_EQ(hl::doubles_song_name("Halo", "/m/x.cdg"), "Halo");
    EXPECT_EQ(hl::doubles_song_name("", "/m/Beyonce - Halo.cdg"), "Beyonce - Halo.cdg");
    EXPECT_EQ(hl::doubles_song_name("", "C:\\k\\Song.mp3"), "Song.mp3");
    EXPECT_EQ(hl::doubles_song_name("", "/m/"), "This song");
    EXPECT_EQ(hl::doubles_song_name("", ""), "This song");
}

TEST(QueueingTexts, NotesAndStatusLine) {
    EXPECT_EQ(hl::already_queued_note("Halo", {"Bob", "Ann"}), "'Halo' is already queued for Bob, Ann");
    // An empty title leaves empty quotes here; this note does not fall back to the file name as
    // doubles_song_name does.
    EXPECT_EQ(hl::sung_tonight_note("", {"Cy"}), "'' was already sung tonight by Cy");
    EXPECT_EQ(hl::queued_status(2, "Ann", false, {}), "Added 2 song(s) to Ann's queue");
    EXPECT_EQ(hl::queued_status(1, "Ann", true, {}), "Added 1 song(s) to Ann's queue (their saved key/tempo was applied)");
    // Notes are joined with semicolons and go before the count, so the warning is read first.
    EXPECT_EQ(hl::queued_status(1, "Ann", false, {"n1", "n2"}), "⚠ n1; n2  —  Added 1 song(s) to Ann's queue");
    EXPECT_EQ(hl::nothing_added_status(), "Nothing added - that song is already queued.");
    EXPECT_EQ(hl::remove_question("Ann", 3),
              "Remove Ann from tonight's rotation?\nTheir 3 queued song(s) stay saved if you add them back tonight.");
}

// step_item moves key and tempo together and returns both, even if only one has a step.
TEST(QueueItemSteps, KeyLimitAndTempoRange) {
    struct Case {
        std::optional<qint64> key, tempo;
        int dk, dt, limit;
        hl::KeyTempoStep want;
    };
    // The step is added first and the sum then limited: 3 - 1 is 2 and 3 + 1 is 4, and with limit
    // 2 both give 2. An unset key counts as 0 and an unset tempo as 100, so one step down gives
    // 99. A stored 0 is treated like an unset tempo and not raised to the lower end, 50.
    const Case cases[] = {
        {4, 100, 1, 0, 4, {4, 100}},     // at the limit, stays
        {3, 100, -1, 0, 2, {2, 100}},    // stored beyond a lowered limit: pulled in either way
        {3, 100, 1, 0, 2, {2, 100}},
        {-4, 100, -1, 0, 4, {-4, 100}},
        {std::nullopt, 150, 0, 1, 4, {0, 150}},
        {0, 50, 0, -1, 4, {0, 50}},
        {0, 0, 0, -1, 4, {0, 99}},  // a stored tempo of 0 counts as 100
        {0, std::nullopt, 0, -1, 4, {0, 99}},
        {1, 95, 1, 1, 4, {2, 96}},
    };
    // The -99 only stands for an unset value in the failure message and is not passed to
    // step_item.
    for (const Case& c : cases)
        EXPECT_EQ(hl::step_item(c.key, c.tempo, c.dk, c.dt, c.limit), c.want)
            << c.key.value_or(-99) << " " << c.tempo.value_or(-99) << " " << c.dk << " " << c.dt;
}

// Three parts divided by " - " are read as disc id, artist and title. The hyphen inside SC1234-05
// has no spaces around it and does not divide.
TEST(DroppedFileNames, NamesFromTheFileName) {
    const hl::FileSong s = hl::song_from_file_name("/k/SC1234-05 - Beyonce - Halo.mp3");
    EXPECT_EQ(s.path, "/k/SC1234-05 - Beyonce - Halo.mp3");
    EXPECT_EQ(s.artist, "Beyonce");
    EXPECT_EQ(s.title, "Halo");
    EXPECT_EQ(s.discid, "SC1234-05");
    // A name the parser cannot split: the whole name is the title.
    const hl::FileSong plain = hl::song_from_file_name("/k/justaname.cdg");
    // The comparison covers all four fields, so artist and disc id must stay empty and the title
    // loses its extension while the path keeps it.
    EXPECT_EQ(plain, (hl::FileSong{"/k/justaname.cdg", "", "justaname", ""}));
}

// Rows follow the CSV rules: a field with a comma, quote or line break is put in quotes, inner
// quotes are doubled, and each row ends with CR LF.
TEST(SongbookLines, QuotingLengthsAndFormulaGuard) {
    EXPECT_EQ(hl::songbook_header(), QByteArray("Artist,Title,DiscID,Category,Length\r\n"));
    struct Case {
        QString artist, title;
        std::optional<double> duration;
        QByteArray line;
    };
    // Seconds are rounded before they are split into minutes, so 59.5 becomes 60 and prints 1:00,
    // not 0:60. Minutes are not turned into hours: 3725 is 62 * 60 + 5 and prints 62:05. Unset,
    // zero and negative lengths stay blank, but 0.4 is a real length and prints 0:00. A field
    // starting with = or - gets an apostrophe in front, since spreadsheets would take it for a
    // formula.
    const Case cases[] = {
        {"ABBA", "SOS", 65.4, "ABBA,SOS,,,1:05\r\n"},
        {"A", "B", std::nullopt, "A,B,,,\r\n"},
        {"A", "B", 0.0, "A,B,,,\r\n"},
        {"A", "B", -3.0, "A,B,,,\r\n"},
        {"A", "B", 0.4, "A,B,,,0:00\r\n"},
        {"A", "B", 59.4, "A,B,,,0:59\r\n"},
        {"A", "B", 59.5, "A,B,,,1:00\r\n"},
        {"A", "B", 60.5, "A,B,,,1:00\r\n"},  // halves go to the even second
        {"A", "B", 3725.0, "A,B,,,62:05\r\n"},
        {"Earth, Wind", "Say \"Hi\"", 1.0, "\"Earth, Wind\",\"Say \"\"Hi\"\"\",,,0:01\r\n"},
        {"A", "line\nbreak", 1.0, "A,\"line\nbreak\",,,0:01\r\n"},
        {"=SUM(A1)", "-x", 1.0, "'=SUM(A1),'-x,,,0:01\r\n"},
        {"Beyoncé", "Ça", 1.0, "Beyoncé,Ça,,,0:01\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hl::songbook_row(c.artist, c.title, "", "", c.duration), c.line) << c.line.toStdString();
    // The table leaves disc id and category empty; this row fills them to fix their columns in the
    // order the header gives.
    EXPECT_EQ(hl::songbook_row("A", "B", "SC-1", "Pop", 10.0), QByteArray("A,B,SC-1,Pop,0:10\r\n"));
}
}  // namespace VELMORA_UNITY_ID

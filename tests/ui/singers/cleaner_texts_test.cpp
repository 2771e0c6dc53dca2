/*
 * Checks the singer cleaner's wording by passing plain values to its text functions and comparing
 * whole strings, with no window or database. The tests share no state and can run in any order.
 * Besides sentences they cover how stored values are read: timestamps are cut to their date, and
 * the stored number of months is brought into its range. Number grouping differs from text to
 * text, so the expected strings use counts above 999 to pin down which ones get commas.
 */
#include "velmora/ui/singers/cleaner_texts.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::singers;
using singer_clean::SingerRow;

// The saved count is grouped with commas and the busy count is not: 5000 and 1234 give "5,000" and
// "1234". With nobody busy the second sentence is left out.
TEST(CleanerTexts, StatusLine) {
    struct Case {
        qint64 saved, busy;
        const char* want;
    } cases[] = {
        {0, 0, "0 saved singers."},
        {1, 0, "1 saved singers."},
        {1234, 0, "1,234 saved singers."},
        {1204, 1, "1,204 saved singers. 1 in tonight's rotation are left alone."},
        {12, 7, "12 saved singers. 7 in tonight's rotation are left alone."},
        {5000, 1234, "5,000 saved singers. 1234 in tonight's rotation are left alone."},
    };
    for (const Case& c : cases) EXPECT_EQ(status_text(c.saved, c.busy), c.want) << c.saved << "/" << c.busy;
}

TEST(CleanerTexts, TabsEntriesAndCells) {
    // A tab's count is shown even when it is 0, and 1234 stays without a comma.
    EXPECT_EQ(tab_text(TAB_LABELS()[1], 12), "Never sang (12)");
    EXPECT_EQ(tab_text(TAB_LABELS()[2], 0), "Fix capitals (0)");
    EXPECT_EQ(tab_text(TAB_LABELS()[3], 1234), "Haven't sung in a while (1234)");
    EXPECT_EQ(keep_entry("Dana R.", 1), "Dana R.  (1 songs)");
    EXPECT_EQ(keep_entry("Dana R.", 12), "Dana R.  (12 songs)");
    EXPECT_EQ(why_text(true), "Same name, written differently");
    EXPECT_EQ(why_text(false), "Possible typo - check it's the same person");

    // The third name holds an accent and markup, and both must come through unchanged: this text
    // is not escaped here.
    const QList<SingerRow> members{{1, "Dana R.", {}, "", 12, {}}, {2, "dana r", {}, "", 1, {}},
                                   {3, "<b>Dána-R</b>", {}, "", 0, {}}};
    EXPECT_EQ(others_text(members, 1), "dana r (1), <b>Dána-R</b> (0)");
    EXPECT_EQ(others_text(members, 2), "Dana R. (12), <b>Dána-R</b> (0)");
    // No member has id 99, so nobody is left out and all three are listed in their given order.
    EXPECT_EQ(others_text(members, 99), "Dana R. (12), dana r (1), <b>Dána-R</b> (0)");
}

TEST(CleanerTexts, DatesAndLast) {
    SingerRow s;
    // A singer without a date and one with an empty date both read "never", while date_part gives
    // an empty text for the same two cases.
    EXPECT_EQ(_last(s), "never");
    s.last_sung = QString();
    EXPECT_EQ(_last(s), "never");
    s.last_sung = QStringLiteral("2024-03-09 21:15:00");
    EXPECT_EQ(_last(s), "2024-03-09");
    EXPECT_EQ(date_part(std::nullopt), "");
    EXPECT_EQ(date_part(QStringLiteral("")), "");
    EXPECT_EQ(date_part(QStringLiteral("2023-12-31 08:00:00")), "2023-12-31");
}

TEST(CleanerTexts, MonthsStartValue) {
    // A whole number is held between 1 and 60, so 0 and -4 become 1 and 75 becomes 60. Anything
    // that isn't a whole number, such as an empty text, "x" or "2.5", falls back to 10 as if
    // nothing were stored.
    struct Case {
        std::optional<QString> stored;
        int want;
    } cases[] = {
        {std::nullopt, 10}, {"3", 3}, {"0", 1}, {"75", 60}, {"", 10}, {"x", 10}, {"-4", 1}, {"2.5", 10}, {"60", 60},
    };
    for (const Case& c : cases) EXPECT_EQ(months_start(c.stored), c.want) << c.stored.value_or("<absent>").toStdString();
}

TEST(CleanerTexts, QuestionsAndResults) {
    EXPECT_EQ(merge_question(2),
              "Merge 2 group(s) of names? Each group becomes the name you chose to keep, with all their history and "
              "saved keys.");
    // For singers who never sang the third argument has no effect, and the question mentions no
    // history, as they have none.
    EXPECT_EQ(remove_question(1234, true, "ignored"), "Remove 1234 singer(s) who never sang?");
    EXPECT_EQ(remove_question(3, false, "you haven't seen in a while"),
              "Remove 3 singer(s) you haven't seen in a while, with their song history and saved keys?");
    // A reason that tells of a full disk is replaced by advice that names the folder, and the raw
    // reason isn't shown. The other reason, passed without a folder, is quoted as it is.
    EXPECT_EQ(backup_failed_question("Couldn't write x.zip.part: No space left on device", "/media/stick/Backups"),
              "The disk is full, so the backup couldn't be saved. Your show itself is safe: nothing of it was lost.\n\n"
              "Free some space on the disk that holds:\n/media/stick/Backups\n\nor choose another backup folder "
              "(Show > Backups > Choose Backup Folder), then back up again.\n\nMake the changes anyway?");
    EXPECT_EQ(backup_failed_question("Access denied"), "A backup couldn't be made first:\nAccess denied\n\nMake the changes anyway?");
    // The groups stay ungrouped and the songs get a comma, so the same 1234 appears in both forms.
    EXPECT_EQ(merged_message(1234, 1234), "Merged 1234 group(s); 1,234 songs of history moved.");
    EXPECT_EQ(merged_message(1, 0), "Merged 1 group(s); 0 songs of history moved.");
    EXPECT_EQ(removed_message(1500), "Removed 1500 singer(s).");
    EXPECT_EQ(fixed_message(2), "Fixed capitals on 2 name(s).");
    // The backup note is added after two spaces, and only when a backup was really made.
    EXPECT_EQ(done_text("Removed 2 singer(s).", true), "Removed 2 singer(s).  A backup was saved first.");
    EXPECT_EQ(done_text("Removed 2 singer(s).", false), "Removed 2 singer(s).");
}
}  // namespace VELMORA_UNITY_ID

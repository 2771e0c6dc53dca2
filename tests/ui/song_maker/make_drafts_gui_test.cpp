// The make-a-song dialog's drafts: what is saved and when, what comes back at opening, the
// resume banner and its links, with a real drafts file in the test's profile.

#include "tests/ui/song_maker/make_fixture.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
namespace sm = velmora::song_maker;

namespace {

// Runs the dialog against a real drafts file: a test puts drafts in, opens the dialog through the
// base fixture, then compares its widgets, its key and pending-save state, and what the file holds
// afterwards. The base fixture removes the drafts file before and after a test, so the drafts
// present are those the test itself made. open() destroys the previous dialog before building the
// next, so a reference from an earlier open() must not be used after a later one. Drafts get their
// age from the files clock, which the tests move, because newest-first order and the banner's time
// depend on it.
class MakeDialogDrafts : public test::MakeDialogTest {
protected:
    // Stores a draft as an earlier dialog would have, saved `ago` seconds before now.
    QString store(const QString& artist, const QString& title, Json extra = Json::object(), double ago = 60.0) {
        // With the default `ago` of 60, the draft is saved 60 s ago and its form was opened 90 s
        // ago.
        Json d = {{"artist", artist.toStdString()}, {"title", title.toStdString()}, {"singer", ""}, {"lyrics", ""},
                  {"ear", false}, {"file", ""}, {"picked", false}, {"opened", sm::_files_now() - ago - 30.0}};
        // Overrides the defaults key by key, so a test names just the fields that matter to it.
        for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
        // Read before the clock is replaced and captured by value, so the clock stands still at
        // `now - ago` during the save.
        const double now = sm::_files_now();
        sm::set_files_clock([now, ago] { return now - ago; });
        const QString key = sm::save_draft(d);
        // Drops the fixed clock again. If it stayed, what the dialog saves next would be stamped
        // in the past. It also drops a clock the test had set before calling store().
        sm::set_files_clock({});
        return key;
    }
    static QStringList keys() {
        QStringList out;
        const Json all = sm::load_drafts();
        for (auto it = all.begin(); it != all.end(); ++it) out << QString::fromStdString(it.key());
        return out;
    }
    // An unknown key gives a null value, which compares unequal to the expected text.
    static Json stored(const QString& key) { return sm::load_drafts().value(key.toStdString(), Json()); }
};

}  // namespace

TEST_F(MakeDialogDrafts, ABlankOpeningResumesTheNewestDraftWholly) {
    // The file has to exist on disk: a draft whose file is gone comes back without it.
    const QString song = write_song(downloads + QStringLiteral("/take.mp3"), 1000);
    store(QStringLiteral("Old"), QStringLiteral("Song"), Json::object(), 500.0);
    // Saved 60 s ago against 500 s for the other, so this is the newest. The explicit `opened`
    // replaces the computed one, and its fraction shows that the value is not cut to whole
    // seconds.
    const QString key = store(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"),
                              {{"singer", "Ann"}, {"lyrics", "la la"}, {"ear", true}, {"file", song.toStdString()},
                               {"picked", true}, {"opened", 1000.5}});
    auto& d = open();
    EXPECT_EQ(d._draft_key, key);
    EXPECT_EQ(d.ed_artist->text(), QStringLiteral("Tom Waits"));
    EXPECT_EQ(d.ed_title->text(), QStringLiteral("Hold On"));
    EXPECT_EQ(d.ed_singer->text(), QStringLiteral("Ann"));
    EXPECT_EQ(d.ed_lyrics->toPlainText(), QStringLiteral("la la"));
    EXPECT_TRUE(d.cb_ear->isChecked());
    EXPECT_EQ(d.file, song);
    EXPECT_TRUE(d._picked_by_hand);
    EXPECT_DOUBLE_EQ(d.opened, 1000.5);
    EXPECT_FALSE(d.lbl_resume->isHidden());
    const QString banner = d.lbl_resume->text();
    EXPECT_LT(banner.indexOf(QStringLiteral("Make a different song")), banner.indexOf(QStringLiteral("Start over")));
    EXPECT_TRUE(banner.contains(QStringLiteral("Also unfinished:</span> <a href='draft:0' style='color:#8ab4f8'>Song</a>")));
}

TEST_F(MakeDialogDrafts, OpeningForASongKeepsItsNameAndTakesTheRestFromTheDraft) {
    const QString song = write_song(downloads + QStringLiteral("/take.mp3"), 1000);
    // An hour back, so the restored start cannot be confused with the moment this dialog opens.
    const double then = sm::_files_now() - 3600.0;
    // The only draft with this song name belongs to another artist.
    const QString old_key = store(QStringLiteral("Someone"), QStringLiteral("Hold On"),
                                  {{"singer", "Ann"}, {"lyrics", "la la"}, {"file", song.toStdString()}, {"picked", false},
                                   {"opened", then}});
    // Lower case and a doubled space still match the stored "Hold On", while the title field keeps
    // the text as it was passed.
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("hold  on"), QStringLiteral("Bob"));
    EXPECT_EQ(d.ed_artist->text(), QStringLiteral("Tom Waits"));
    EXPECT_EQ(d.ed_title->text(), QStringLiteral("hold  on"));
    EXPECT_EQ(d.ed_singer->text(), QStringLiteral("Bob"));
    EXPECT_EQ(d.ed_lyrics->toPlainText(), QStringLiteral("la la"));
    EXPECT_EQ(d.file, song);
    EXPECT_FALSE(d._picked_by_hand);
    EXPECT_DOUBLE_EQ(d.opened, then);
    EXPECT_FALSE(d.lbl_resume->text().contains(QStringLiteral("Make a different song")));
    EXPECT_TRUE(d.lbl_resume->text().contains(QStringLiteral("Start over")));

    // The draft came back with a song file after the restore's refresh saw none: it is saved
    // once, 800 ms after opening, under the new artist's key.
    EXPECT_TRUE(d._autosave->isActive());
    ASSERT_TRUE(test::wait_until([&] { return !keys().contains(old_key); }));
    EXPECT_EQ(keys(), QStringList{sm::draft_key(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"))});
    EXPECT_FALSE(d._autosave->isActive());
}

TEST_F(MakeDialogDrafts, WhatCountsAsContentAndARenameMovesTheDraft) {
    auto& d = open();
    d.ed_artist->setText(QStringLiteral("Tom Waits"));
    d.save_draft();
    EXPECT_TRUE(keys().isEmpty());  // an artist alone is nothing
    d.ed_title->setText(QStringLiteral("Hold On"));
    d.save_draft();
    // The key is the lower-cased artist and title joined by a bar.
    EXPECT_EQ(keys(), QStringList{QStringLiteral("tom waits|hold on")});
    d.ed_title->setText(QStringLiteral("Hold  On Tight"));
    d.save_draft();
    EXPECT_EQ(keys(), QStringList{QStringLiteral("tom waits|hold on tight")});
    EXPECT_EQ(d._draft_key, QStringLiteral("tom waits|hold on tight"));
    const Json saved = stored(d._draft_key);
    // Runs of spaces are collapsed in the stored title too, but its capitals stay, unlike in the
    // key.
    EXPECT_EQ(saved["title"], "Hold On Tight");
    EXPECT_EQ(saved["opened"], d.opened);
    d.ed_title->clear();
    d.save_draft();
    EXPECT_TRUE(keys().isEmpty());  // the form lost its content: the draft goes
    EXPECT_EQ(d._draft_key, QString());

    // Opened for a song: the names alone never make a draft; lyrics do.
    auto& e = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"), QStringLiteral("Ann"));
    e.save_draft();
    EXPECT_TRUE(keys().isEmpty());
    e.ed_lyrics->setPlainText(QStringLiteral("words"));
    // Closing saves by itself, with no save_draft() call here. The fixture still owns the dialog,
    // so it outlives done().
    e.done(QDialog::Rejected);  // "Later" saves
    EXPECT_EQ(stored(QStringLiteral("tom waits|hold on"))["lyrics"], "words");
}

TEST_F(MakeDialogDrafts, StartOverAndMakeADifferentSong) {
    store(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"), {{"lyrics", "la"}});
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    d.resume_link(QStringLiteral("over"));
    EXPECT_TRUE(keys().isEmpty());
    EXPECT_TRUE(d.lbl_resume->isHidden());
    EXPECT_EQ(d.ed_title->text(), QStringLiteral("Hold On"));  // opened for this song: kept
    EXPECT_EQ(d.ed_lyrics->toPlainText(), QString());

    // Start over deleted the first draft, so a new one is needed. At 120 s old it is older than
    // the one stored further down with the default 60 s, which decides which of them the last
    // opening resumes.
    const QString key = store(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"), {{"lyrics", "la"}}, 120.0);
    auto& e = open();
    ASSERT_EQ(e._draft_key, key);
    e.resume_link(QStringLiteral("new"));
    EXPECT_EQ(keys(), QStringList{key});  // left in the file
    EXPECT_EQ(e._draft_key, QString());
    EXPECT_EQ(e.ed_artist->text(), QString());
    EXPECT_EQ(e.ed_title->text(), QString());
    EXPECT_TRUE(e.lbl_resume->isHidden());
    EXPECT_FALSE(e._autosave->isActive());

    store(QStringLiteral("A"), QStringLiteral("Other"), {{"lyrics", "x"}});
    auto& f = open();  // the newest draft resumed, the one left before offered
    EXPECT_TRUE(f.lbl_resume->text().contains(QStringLiteral(">Hold On</a>")));
    f.resume_link(QStringLiteral("over"));
    EXPECT_EQ(f.ed_title->text(), QString());  // a blank opening is emptied completely
}

TEST_F(MakeDialogDrafts, TheBannerListsFourOtherDraftsAndSwitchesToOne) {
    // Song 0 is saved 100 s ago and Song 5 95 s ago, so a higher number means a newer draft.
    for (int i = 0; i < 6; ++i) store(QStringLiteral("Artist"), QStringLiteral("Song %1").arg(i), {{"lyrics", "x"}}, 100.0 - i);
    // The newest of all, yet it must not show up in the banner, as it has no title to use as link
    // text.
    store(QStringLiteral("Nameless"), QString(), {{"lyrics", "x"}}, 1.0);
    // At 50 s it is newer than all the numbered songs and so comes first. Its title holds
    // characters that must be escaped in the banner's HTML.
    store(QStringLiteral("Tom"), QStringLiteral("<Tom> & Jerry"), {{"lyrics", "x"}}, 50.0);
    auto& d = open(QStringLiteral("Artist"), QStringLiteral("Song 2"));
    ASSERT_EQ(d._draft_key, QStringLiteral("artist|song 2"));
    const QString banner = d.lbl_resume->text();
    // Song 2 is the open draft and is left out. By age the rest are Tom at 50 s, then Songs 5, 4
    // and 3 at 95, 96 and 97 s. Matching the end of the text proves that Songs 1 and 0 are cut off
    // after the fourth link.
    EXPECT_TRUE(banner.endsWith(
        QStringLiteral("Also unfinished:</span> <a href='draft:0' style='color:#8ab4f8'>&lt;Tom&gt; &amp; Jerry</a>, "
                       "<a href='draft:1' style='color:#8ab4f8'>Song 5</a>, <a href='draft:2' style='color:#8ab4f8'>Song 4</a>, "
                       "<a href='draft:3' style='color:#8ab4f8'>Song 3</a>")))
        << banner.toStdString();

    // Switching stores the form first; the draft left is then the newest of the others.
    d.ed_lyrics->setPlainText(QStringLiteral("new words"));
    // Index 2 counts from zero in the list above, which is Song 4.
    d.resume_link(QStringLiteral("draft:2"));
    EXPECT_EQ(d._draft_key, QStringLiteral("artist|song 4"));
    EXPECT_EQ(d.ed_title->text(), QStringLiteral("Song 4"));
    EXPECT_EQ(d.ed_lyrics->toPlainText(), QStringLiteral("x"));
    EXPECT_EQ(stored(QStringLiteral("artist|song 2"))["lyrics"], "new words");
    EXPECT_TRUE(d.lbl_resume->text().contains(QStringLiteral("<a href='draft:0' style='color:#8ab4f8'>Song 2</a>")));
    EXPECT_FALSE(d._autosave->isActive());

    // Links that no longer match a draft, or are not links of the banner, do nothing.
    sm::delete_draft(d._other_keys->at(1));
    // In turn: a listed draft that was just deleted, an index past the list, an index that is not
    // a number, and a link without the draft prefix.
    for (const char* href : {"draft:1", "draft:9", "draft:x", "elsewhere"}) {
        d.resume_link(QString::fromLatin1(href));
        EXPECT_EQ(d._draft_key, QStringLiteral("artist|song 4")) << href;
    }
}

TEST_F(MakeDialogDrafts, TheBannerTimeAndADraftWhoseFileIsGone) {
    const QDateTime today = QDateTime::currentDateTime();
    const double evening = double(QDateTime(today.date(), QTime(21, 5)).toSecsSinceEpoch());
    sm::set_files_clock([evening] { return evening; });
    sm::save_draft({{"artist", "A"}, {"title", "T"}, {"lyrics", "x"}, {"file", "/gone/song.mp3"}, {"picked", true}});
    // Ten minutes later is 21:15 on the same day, so the banner gives the time without a date.
    sm::set_files_clock([evening] { return evening + 600.0; });
    auto& d = open(QStringLiteral("A"), QStringLiteral("T"));
    EXPECT_TRUE(d.lbl_resume->text().contains(QStringLiteral("(9:05 PM).")));
    // The path does not exist, so the file is dropped, and the hand-pick mark goes with it
    // although the draft stored it as true.
    EXPECT_EQ(d.file, QString());
    EXPECT_FALSE(d._picked_by_hand);

    const double march = double(QDateTime(QDate(today.date().year(), 3, 5), QTime(21, 5)).toSecsSinceEpoch());
    sm::set_files_clock([march] { return march; });
    sm::save_draft({{"artist", "B"}, {"title", "U"}, {"lyrics", "x"}});
    // Two days on, the clock reads March 7, so the banner has to add the day to the time. This
    // clock stays set until the fixture's TearDown resets it.
    sm::set_files_clock([march] { return march + 86400.0 * 2; });
    auto& e = open(QStringLiteral("B"), QStringLiteral("U"));
    EXPECT_TRUE(e.lbl_resume->text().contains(QStringLiteral("(Mar 5, 9:05 PM).")));
}
}  // namespace VELMORA_UNITY_ID

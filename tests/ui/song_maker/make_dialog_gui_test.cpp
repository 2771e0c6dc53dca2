// The make-a-song dialog in the real host window (settings, show database and library files of
// the test's own), against a fake studio (a scripted HTTP server on 127.0.0.1): opening, the
// window, readiness, Make it, the credits line, the output folder and the offline studio offer.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/https_server.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/url_recorder.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/song_maker/files.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/songbook/wanted.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/song_maker/connect.h"
#include "velmora/ui/song_maker/jobs_window.h"
#include "velmora/ui/song_maker/make_dialog.h"
#include "velmora/ui/song_maker/song_maker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::song_maker;
using test::Reply;

namespace make_dialog_test {

// HOME points at a fresh folder for the test's life (download folders, the launcher, Music).
class FakeHome {
public:
    // dir is declared before _old, so the folder is made first and the old HOME is read before the
    // body overwrites it.
    FakeHome() : dir(test::make_temp_dir(QStringLiteral("home"))), _old(qgetenv("HOME")) {
        qputenv("HOME", dir.toUtf8());
    }
    // HOME belongs to the whole process, so the value read at the start is put back for whatever
    // test runs next.
    ~FakeHome() { qputenv("HOME", _old); }
    const QString dir;

private:
    QByteArray _old;
};

// Turns the members into the JSON bytes that HostWindow starts its settings from.
QByteArray settings_json(const json::Json& members) { return QByteArray::fromStdString(json::dumps(members)); }

// A launcher script that writes `marker` when it runs.
QString write_launcher(const QString& home, const QString& marker) {
    const QString path = home + QStringLiteral("/Desktop/Radavav Odire/Velmora Offline.bat");
    // The marker path is put between single quotes in the shell line, so it may hold spaces but no
    // single quote.
    test::write_file(path, ("#!/bin/sh\necho started > '" + marker + "'\n").toUtf8());
    // The owner's execute bit is what makes the file startable. The "broken" case of the offline
    // studio test writes a file at the same path without it.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

// Looks through all descendants for an exact label, emoji and dots included, and gives the first
// match or null. Many callers click the result directly, so a changed label has to be changed in
// the tests as well.
QPushButton* button(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Waits until the credit count's thread has answered (it is not left running past the test).
bool credits_came(MakeSongDialog* d) {
    // A failed check also ends the wait, because its text replaces "Checking" too. Use this with
    // an account set: without one the label never says "Checking" and the call returns at once.
    return test::wait_until([d] { return !d->lbl_credits->text().contains(QLatin1String("Checking")); });
}

class MakeDialog : public ::testing::Test {
protected:
    // Several tests use the song Tom - Hit. A draft left from an earlier test could otherwise be
    // picked up by the next dialog for that song.
    void SetUp() override { QFile::remove(velmora::song_maker::_drafts_path()); }

    // The host window over settings made of `members`.
    ui::MainWindow& open_host(const json::Json& members = json::Json::object()) {
        // The new HostWindow is built before the assignment destroys the old one. Tests that open
        // a host in a loop therefore reset host at the end of each round, so that two are never
        // alive together.
        host = std::make_unique<test::HostWindow>(settings_json(members));
        host->window().show();
        return host->window();
    }
    // The settings naming the fake studio on this computer.
    json::Json local_studio(json::Json members = json::Json::object()) {
        // members is taken by value, so the caller's object stays as it was and other settings can
        // be passed along with the studio address.
        members["studio_url"] = studio.url().toStdString();
        return members;
    }
    std::unique_ptr<MakeSongDialog> dialog(const QString& artist = {}, const QString& title = {},
                                           const QString& singer = {}) {
        // The dialog is a child of the host window and is also owned by the returned pointer. It
        // has to be destroyed before the host, or the window would delete it first and the pointer
        // would delete it again. A local variable in a test does this by itself, since host is a
        // fixture member.
        auto d = std::make_unique<MakeSongDialog>(&test::probe(host->window()).song_maker_link(), artist, title, singer);
        d->show();
        return d;
    }
    // A dialog ready to make: a song name, an existing file, lyrics, an output folder set.
    std::unique_ptr<MakeSongDialog> ready_dialog(const QString& artist, const QString& title,
                                                 const QString& singer = {}) {
        auto d = dialog(artist, title, singer);
        // The file is set directly, in place of the picker or the watched folders. The folder for
        // new songs does not come from here: tests that need one call out_folder(), and without it
        // Make it asks for a folder.
        d->file = test::write_file(test::make_temp_dir(QStringLiteral("song")) + QStringLiteral("/song.mp3"), "mp3");
        // The spaces and the line break around the words are there so that a test can see them
        // trimmed in the job.
        d->ed_lyrics->setPlainText(QStringLiteral("  la la  \n"));
        // Run by hand so that Make it is enabled now and not at the next tick of the two-second
        // timer.
        d->update_pass();
        return d;
    }
    // With an existing folder in the settings, Make it does not open the folder question, which
    // would otherwise be one more modal box for a test to answer.
    QString out_folder() {
        const QString out = test::make_temp_dir(QStringLiteral("made"));
        host->settings().set("songmaker_folder", out.toStdString());
        return out;
    }
    velmora::song_maker::SongMaker& maker() {
        auto& m = get_maker(test::probe(host->window()).song_maker_link());
        // Replaces the maker's pause with one that returns at once, so a job's waits cost the test
        // no time. It is set again at each call, which does no harm.
        m.pause = [](double) {};
        return m;
    }
    // Lets a started job end (the fake studio refuses the song) before the window goes.
    // The owner's "didn't finish" line comes after the job's thread handed its end over.
    void let_jobs_end() {
        // Call this just in tests where the fake studio refuses the song, and with at least one
        // job made: the loop expects "failed", and the status bar wait further down needs a job
        // that ended that way.
        for (const auto& j : maker().jobs)
            EXPECT_TRUE(test::wait_until([&] { return j->state() == QLatin1String("failed"); }, 30000));
        // The failed state alone is not enough to go on. The job's thread sets it first, and the
        // window's message follows later through the event loop.
        EXPECT_TRUE(test::wait_until([&] {
            return host->window().statusBar()->currentMessage().contains(QLatin1String("didn't finish"));
        }));
    }

    // Members are destroyed in reverse order: the host window goes first, while the fake studio
    // still answers and the home folder is still set. Keep host last.
    FakeHome home;
    test::HttpsServer studio{false, true};
    std::unique_ptr<test::HostWindow> host;
};

}  // namespace make_dialog_test

using make_dialog_test::MakeDialog;

// ---- opening ----------------------------------------------------------------------------------

TEST_F(MakeDialog, OpensOneNewDialogPerCallWhenReady) {
    // The beta setting alone counts as ready here: no account and no launcher is set up, and still
    // no question comes up.
    ui::MainWindow& win = open_host({{"songmaker_beta", true}});
    // The same song is opened twice on purpose. The second call must give a second dialog and not
    // raise the first.
    open_make_dialog(test::probe(win).song_maker_link(), &win, QStringLiteral("Tom"), QStringLiteral("Hit"),
                     QStringLiteral("Ann"));
    open_make_dialog(test::probe(win).song_maker_link(), &win, QStringLiteral("Tom"), QStringLiteral("Hit"),
                     QStringLiteral("Ann"));
    const auto dialogs = win.findChildren<MakeSongDialog*>();
    ASSERT_EQ(dialogs.size(), 2);
    for (MakeSongDialog* d : dialogs) {
        EXPECT_EQ(d->parentWidget(), &win);
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->isModal());
        // Nobody holds a pointer to a dialog opened this way, so it has to delete itself when
        // closed.
        EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_EQ(d->ed_artist->text(), QStringLiteral("Tom"));
        EXPECT_EQ(d->ed_title->text(), QStringLiteral("Hit"));
        EXPECT_EQ(d->ed_singer->text(), QStringLiteral("Ann"));
    }
    // A QPointer becomes null when its object is destroyed. Deletion on close is put off to the
    // event loop, so the test waits for it instead of checking right after close().
    QPointer<MakeSongDialog> first(dialogs[0]);
    first->close();
    ASSERT_TRUE(test::wait_until([&] { return first.isNull(); }));
    EXPECT_EQ(win.findChildren<MakeSongDialog*>().size(), 1);
}

TEST_F(MakeDialog, TheLibraryMenuAndTheJobsWindowOpenIt) {
    ui::MainWindow& win = open_host({{"songmaker_beta", true}});
    QAction* entry = nullptr;
    // The action is found by its exact text anywhere under the window, so the test does not depend
    // on which menu holds it.
    for (QAction* a : win.findChildren<QAction*>())
        if (a->text() == QStringLiteral("🎵 Make a Song We Don't Have (beta)...")) entry = a;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_EQ(win.findChildren<MakeSongDialog*>().size(), 1);
    open_jobs(test::probe(win).song_maker_link(), &win);
    ASSERT_NE(test::probe(test::probe(win).song_maker_link()).songmaker_jobs(), nullptr);
    make_dialog_test::button(test::probe(test::probe(win).song_maker_link()).songmaker_jobs(), QStringLiteral("🎵 Make a new song..."))
        ->click();
    const auto dialogs = win.findChildren<MakeSongDialog*>();
    // One dialog came from the menu and one from the jobs window. Both hang on the main window, so
    // the second does not go away with the jobs window.
    ASSERT_EQ(dialogs.size(), 2);
    for (MakeSongDialog* d : dialogs) {
        EXPECT_EQ(d->parentWidget(), &win);
        EXPECT_TRUE(d->_blank_open);
    }
}

TEST_F(MakeDialog, TheOfflineLauncherAloneMakesItReady) {
    ui::MainWindow& win = open_host();
    // No beta setting and no account: the file's presence is enough. The marker is never looked
    // at, since opening the dialog should not start the script.
    make_dialog_test::write_launcher(home.dir, home.dir + QStringLiteral("/unused"));
    open_make_dialog(test::probe(win).song_maker_link(), &win, QString(), QString(), QString());
    EXPECT_EQ(win.findChildren<MakeSongDialog*>().size(), 1);
}

TEST_F(MakeDialog, NotReadyOffersTheAccountLinkFirst) {
    ui::MainWindow& win = open_host();
    {
        // The inner block ends this answerer's life before the one for "Yes" is made, so the two
        // cannot both take the second question.
        test::ModalAnswer no(QStringLiteral("No"));
        open_make_dialog(test::probe(win).song_maker_link(), &win, QStringLiteral("Tom"), QStringLiteral("Hit"),
                         QStringLiteral("Ann"));
        ASSERT_TRUE(no.answered());
        EXPECT_EQ(no.seen().title, QStringLiteral("Connect to Velmora Studio"));
        EXPECT_EQ(no.seen().text, QStringLiteral("Song Maker makes the karaoke track with your Velmora Studio account."
                                                 "\n\nConnect this computer to your Studio account now? (One time only.)"));
        EXPECT_EQ(no.seen().buttons.size(), 2);
    }
    // "No" ends the matter: neither the dialog nor the account link opens.
    EXPECT_TRUE(win.findChildren<MakeSongDialog*>().isEmpty());
    EXPECT_TRUE(win.findChildren<ConnectStudioDialog*>().isEmpty());

    test::ModalAnswer yes(QStringLiteral("Yes"));
    open_make_dialog(test::probe(win).song_maker_link(), &win, QStringLiteral("Tom"), QStringLiteral("Hit"),
                     QStringLiteral("Ann"));
    ASSERT_TRUE(yes.answered());
    const auto links = win.findChildren<ConnectStudioDialog*>();
    ASSERT_EQ(links.size(), 1);
    // "Yes" opens just the link window. The make dialog has to wait until the link has succeeded,
    // through the stored follow-up.
    EXPECT_TRUE(win.findChildren<MakeSongDialog*>().isEmpty());
    ASSERT_TRUE(links[0]->then);
    // Once linked, the follow-up opens the dialog for the same song.
    host->settings().set("studio_key", "k-1");
    host->settings().set("studio_cloud_url", studio.url().toStdString());
    // With a key in the settings the new dialog asks for the credit count as soon as it opens, so
    // the fake studio must have an answer ready before then() runs.
    studio.set_fallback(Reply::with(200, R"({"credits": 4})"));
    // Stands in for a finished link: the settings above are what makes the second attempt ready,
    // and the follow-up still knows song and singer from the first call.
    links[0]->then();
    const auto dialogs = win.findChildren<MakeSongDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0]->ed_title->text(), QStringLiteral("Hit"));
    EXPECT_EQ(dialogs[0]->ed_singer->text(), QStringLiteral("Ann"));
    EXPECT_TRUE(make_dialog_test::credits_came(dialogs[0]));
    // Both are children of the window. Deleting a child takes it off its parent's list, so the
    // window does not delete it a second time.
    delete links[0];
    delete dialogs[0];
}

// ---- the window -------------------------------------------------------------------------------

TEST_F(MakeDialog, TheWindowAsBuilt) {
    ui::MainWindow& win = open_host();
    // The tab and the double spaces let the test tell the raw field text from the tidied song
    // below.
    auto d = dialog(QStringLiteral("  Tom \t Waits "), QStringLiteral("Hold  On"), QStringLiteral("Ann"));
    EXPECT_EQ(d->parentWidget(), &win);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Make a song we don't have (beta)"));
    EXPECT_EQ(d->minimumWidth(), 620);
    EXPECT_EQ(d->win, &test::probe(win).song_maker_link());
    // Fields as passed; the song as the rest of the dialog reads it.
    EXPECT_EQ(d->ed_artist->text(), QStringLiteral("  Tom \t Waits "));
    // song() tidies a copy: "  Tom \t Waits " becomes "Tom Waits" while the field keeps what was
    // passed in.
    EXPECT_EQ(d->song(), std::make_pair(QStringLiteral("Tom Waits"), QStringLiteral("Hold On")));
    EXPECT_EQ(d->ed_singer->placeholderText(), QStringLiteral("(optional) queued for them when it's ready"));
    EXPECT_EQ(d->ed_lyrics->placeholderText(), QStringLiteral("Paste the lyrics here"));
    EXPECT_EQ(d->ed_lyrics->minimumHeight(), 170);
    EXPECT_EQ(d->cb_ear->text(), QStringLiteral("No time - let Velmora write them down by ear"));
    EXPECT_FALSE(d->cb_ear->isChecked());
    EXPECT_FALSE(d->_blank_open);

    QStringList buttons;
    // findChildren also returns hidden widgets, which is why "Use this one" is in the list
    // although it is hidden. The comparison includes the order, so moving a button in the window
    // can change the expected list.
    for (auto* b : d->findChildren<QPushButton*>()) buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{"🛒 iTunes", "🛒 Amazon", "🛒 Bandcamp", "Use this one", "Music folders...",
                                    "Pick file...", "🔍 Find the lyrics", "Later", "🎵 Make it"}));
    EXPECT_TRUE(d->btn_make->isDefault());
    EXPECT_TRUE(d->btn_use_owned->isHidden());
    EXPECT_EQ(make_dialog_test::button(d.get(), QStringLiteral("Music folders..."))->toolTip(),
              QStringLiteral("Folders where you keep your own music (like your DJ Music folder). The Song Maker looks "
                             "there first, so you don't buy a song you already have."));
    EXPECT_EQ(make_dialog_test::button(d.get(), QStringLiteral("Later"))->toolTip(),
              QStringLiteral("Close this - the song stays in Songs We Didn't Have, and what you typed here is kept for "
                             "when you open it again"));

    // No account: no credits line. The banner waits hidden.
    EXPECT_TRUE(d->lbl_credits->isHidden());
    EXPECT_EQ(d->lbl_credits->styleSheet(), QStringLiteral("padding:2px 2px 6px 2px"));
    // No account means that no credit check was even started, so there is no thread to wait for at
    // the end of this test.
    EXPECT_EQ(d->_cf, nullptr);
    EXPECT_TRUE(d->lbl_resume->isHidden());
    EXPECT_EQ(d->lbl_resume->styleSheet(),
              QStringLiteral("background:rgba(240,180,41,0.12);border-radius:6px;padding:6px 8px"));
    EXPECT_EQ(d->lbl_out->styleSheet(), QStringLiteral("color:#9aa3b2"));

    QStringList heads;
    QLabel* rights = nullptr;
    // Labels are picked by how their text begins, so the three step headings and the rights line
    // are found without needing a member for each.
    for (auto* l : d->findChildren<QLabel*>()) {
        if (l->text().startsWith(QLatin1String("<b style='color:#f0b429'>"))) heads << l->text();
        if (l->text().startsWith(QLatin1String("Only make tracks"))) rights = l;
    }
    EXPECT_EQ(heads, (QStringList{"<b style='color:#f0b429'>1.</b> <b>Buy it</b>",
                                  "<b style='color:#f0b429'>2.</b> <b>The song file</b>",
                                  "<b style='color:#f0b429'>3.</b> <b>Lyrics</b>"}));
    ASSERT_NE(rights, nullptr);
    // Just the end of the text is pinned, so the wording before it may change, but the link has to
    // stay the last thing in the line.
    EXPECT_TRUE(rights->text().endsWith(
        QStringLiteral("how it's used. <a href='https://velmora.example/terms.html#s13b' style='color:#9aa3b2'>Terms</a>")));
    EXPECT_TRUE(rights->openExternalLinks());
    EXPECT_EQ(rights->styleSheet(), QStringLiteral("color:#7d8596;font-size:11px"));

    // Timers: the watch runs, the two delays wait.
    EXPECT_TRUE(d->timer->isActive());
    EXPECT_EQ(d->timer->interval(), 2000);
    EXPECT_FALSE(d->timer->isSingleShot());
    EXPECT_TRUE(d->_owned_timer->isSingleShot());
    EXPECT_EQ(d->_owned_timer->interval(), 700);
    EXPECT_TRUE(d->_autosave->isSingleShot());
    EXPECT_EQ(d->_autosave->interval(), 800);
    // Filling in the fields from the arguments must not count as an edit, or merely opening a
    // dialog would save a draft.
    EXPECT_FALSE(d->_autosave->isActive());
    EXPECT_FALSE(d->_made);
    // Edits restart the delays.
    d->ed_title->setText(QStringLiteral("Hold On Tight"));
    EXPECT_TRUE(d->_owned_timer->isActive());
    EXPECT_TRUE(d->_autosave->isActive());
}

TEST_F(MakeDialog, OpenedBlankUnlessAnArtistOrTitleIsGiven) {
    open_host();
    const struct {
        const char* artist;
        const char* title;
        const char* singer;
        bool blank;
    } cases[] = {{"", "", "", true}, {"", "", "Ann", true}, {" ", "", "", false}, {"", "Hit", "", false}};
    // The check is on the raw text: a single space as artist already counts as given, so that
    // dialog is not blank. A singer alone does not count, so {"", "", "Ann"} stays blank.
    for (const auto& c : cases) {
        auto d = dialog(QString::fromUtf8(c.artist), QString::fromUtf8(c.title), QString::fromUtf8(c.singer));
        EXPECT_EQ(d->_blank_open, c.blank) << c.artist << "|" << c.title << "|" << c.singer;
    }
}

TEST_F(MakeDialog, StoreAndLyricsButtonsSearchForTheSongAsTyped) {
    open_host();
    auto d = dialog(QStringLiteral("AC/DC"), QStringLiteral(" Back  in Black "));
    // The recorder has to be in place before the first click, as it collects the addresses the
    // buttons open.
    test::UrlRecorder urls;
    for (const char* store : {"🛒 iTunes", "🛒 Amazon", "🛒 Bandcamp", "🔍 Find the lyrics"})
        make_dialog_test::button(d.get(), QString::fromUtf8(store))->click();
    d->ed_artist->clear();  // read at the click
    make_dialog_test::button(d.get(), QStringLiteral("🛒 Bandcamp"))->click();
    QStringList opened;
    for (const QUrl& u : urls.opened()) opened << QString::fromUtf8(u.toEncoded());
    // Four buttons in the order of the loop, plus Bandcamp once more after the artist was cleared.
    ASSERT_EQ(opened.size(), 5);
    // The encoded form is compared: the slash in AC/DC must become %2F, or it would read as part
    // of the path, and the tidied spaces become plus signs. Checking the end leaves the store's
    // host name open.
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/us/search?term=AC%2FDC+Back+in+Black"))) << opened[0].toStdString();
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/s?k=AC%2FDC+Back+in+Black&i=digital-music")));
    EXPECT_TRUE(opened[2].endsWith(QStringLiteral("/search?q=AC%2FDC+Back+in+Black")));
    EXPECT_TRUE(opened[3].endsWith(QStringLiteral("/search?q=AC%2FDC+Back+in+Black+lyrics"))) << opened[3].toStdString();
    // With the artist empty, no leading plus sign or stray space remains before the title.
    EXPECT_TRUE(opened[4].endsWith(QStringLiteral("/search?q=Back+in+Black")));
}

// ---- credits ----------------------------------------------------------------------------------

TEST_F(MakeDialog, CreditsLineWithAnAccount) {
    // A fallback answers any request that has no pushed reply, so it does not matter how often or
    // on which path the dialog asks.
    studio.set_fallback(Reply::with(200, R"({"credits": 7})"));
    open_host({{"studio_key", "k-1"}, {"studio_cloud_url", studio.url().toStdString()}});
    auto d = dialog();
    EXPECT_FALSE(d->lbl_credits->isHidden());
    // Read before the test first waits, so the answer has not reached the label yet and the
    // interim text is still there.
    EXPECT_EQ(d->lbl_credits->text(), QStringLiteral("<span style='color:#9aa3b2'>🎟 Checking your song credits…</span>"));
    ASSERT_NE(d->_cf, nullptr);
    // The count is fetched on a thread and shown through the event loop, which wait_until keeps
    // running.
    EXPECT_TRUE(test::wait_until([&] { return d->lbl_credits->text().contains(QLatin1String("7 song credits")); }));
    EXPECT_TRUE(d->lbl_credits->openExternalLinks());
}

TEST_F(MakeDialog, CreditsTexts) {
    open_host();
    auto d = dialog();
    const QString link = QStringLiteral("&nbsp; <a href='") + velmora::song_maker::BUY_CREDITS_URL +
                         QStringLiteral("' style='color:#9aa3b2'>Buy more</a>");
    // The color changes between 2 and 2.5: 2 credits or fewer are red, more are gold, and an
    // unknown count is grey. Exactly 1 takes the singular, while 0 and 2.5 take the plural. Whole
    // numbers show no decimals, and a million comes out as 1e+06 in the short number form.
    const struct {
        std::optional<double> n;
        const char* text;
    } cases[] = {
        {3.0, "<span style='color:#f0b429;font-weight:600'>🎟 3 song credits left</span>"},
        {2.0, "<span style='color:#ff7a6b;font-weight:600'>🎟 2 song credits left</span>"},
        {1.0, "<span style='color:#ff7a6b;font-weight:600'>🎟 1 song credit left</span>"},
        {2.5, "<span style='color:#f0b429;font-weight:600'>🎟 2.5 song credits left</span>"},
        {0.0, "<span style='color:#ff7a6b;font-weight:600'>🎟 0 song credits left</span>"},
        {1e6, "<span style='color:#f0b429;font-weight:600'>🎟 1e+06 song credits left</span>"},
        {std::nullopt, "<span style='color:#9aa3b2'>🎟 Couldn't check your song credits right now</span>"},
    };
    for (const auto& c : cases) {
        // Hidden first, because without an account the label starts hidden and show_credits() has
        // to bring it back in each case, the failed check included.
        d->lbl_credits->hide();
        d->show_credits(c.n);
        EXPECT_EQ(d->lbl_credits->text(), QString::fromUtf8(c.text) + link);
        EXPECT_FALSE(d->lbl_credits->isHidden());
    }
}

// ---- readiness --------------------------------------------------------------------------------

TEST_F(MakeDialog, MakeItSaysWhatItStillNeeds) {
    open_host();
    auto d = dialog();
    const QString song = test::write_file(test::make_temp_dir(QStringLiteral("rd")) + QStringLiteral("/a.mp3"), "x");
    // Missing things are listed in the order of the steps, joined by commas. Blank text counts as
    // missing: two spaces are no song name, and spaces with a line break and a tab are no lyrics.
    // Ticking the ear box replaces the lyrics but neither of the other two.
    const struct {
        const char* title;
        bool file;
        const char* lyrics;
        bool ear;
        const char* tip;  // "" when ready
    } cases[] = {
        {"", false, "", false, "Needs: the song name, the song file, lyrics (or tick 'No time')"},
        {"  ", true, "words", false, "Needs: the song name"},
        {"Hit", false, "words", false, "Needs: the song file"},
        {"Hit", true, " \n\t ", false, "Needs: lyrics (or tick 'No time')"},
        {"Hit", true, "", true, ""},
        {"Hit", true, "words", false, ""},
    };
    for (const auto& c : cases) {
        // All four inputs are set in each round, since the same dialog is used throughout and
        // would otherwise carry values over from the case before.
        d->ed_title->setText(QString::fromUtf8(c.title));
        d->file = c.file ? song : QString();
        d->ed_lyrics->setPlainText(QString::fromUtf8(c.lyrics));
        d->cb_ear->setChecked(c.ear);
        d->update_pass();
        EXPECT_EQ(d->btn_make->toolTip(), QString::fromUtf8(c.tip)) << c.title << "|" << c.lyrics;
        // An empty tip and an enabled button must go together: the button is never off without
        // saying why.
        EXPECT_EQ(d->btn_make->isEnabled(), *c.tip == '\0');
        // The lyrics box is locked by the tick alone, whether or not anything has been typed.
        EXPECT_EQ(d->ed_lyrics->isEnabled(), !c.ear);
    }
}

TEST_F(MakeDialog, FileAndFolderLines) {
    open_host();
    auto d = dialog();
    // No watched folder exists.
    EXPECT_EQ(d->lbl_file->text(), QStringLiteral("Waiting for the download... (watching )"));
    EXPECT_EQ(d->lbl_out->text(), QStringLiteral("You'll pick where new songs go the first time."));
    QDir(home.dir).mkpath(QStringLiteral("Downloads"));
    QDir(home.dir).mkpath(QStringLiteral("Music"));
    // The characters &, < and > in the name show whether it is escaped on its way into a rich text
    // label.
    const QString extra = test::make_temp_dir(QStringLiteral("watch")) + QStringLiteral("/R&B <new>");
    QDir().mkpath(extra);
    host->settings().set("songmaker_watch", json::Json::array({extra.toStdString()}));
    // This folder does not exist either; the line just repeats the setting.
    host->settings().set("songmaker_folder", "/songs/<made> & kept");
    d->update_pass();
    // Folders that exist are named by their last part, the usual ones first and those from the
    // settings after them.
    EXPECT_EQ(d->lbl_file->text(), QStringLiteral("Waiting for the download... (watching Downloads, Music, R&amp;B &lt;new&gt;)"));
    // The same kind of characters stay untouched here because the label is plain text. Escaping
    // them would show the user "&amp;lt;" instead of the bracket.
    EXPECT_EQ(d->lbl_out->text(), QStringLiteral("Saves to: /songs/<made> & kept"));
    EXPECT_EQ(d->lbl_out->textFormat(), Qt::PlainText);

    // The path need not exist for the line to be drawn: update_pass() takes the name and folder
    // from the text.
    d->file = QStringLiteral("/music/Tom & Co <live>/a&b <1>.mp3");
    d->update_pass();
    EXPECT_EQ(d->lbl_file->text(), QStringLiteral("✔ <b>a&amp;b &lt;1&gt;.mp3</b><br><span style='color:#9aa3b2'>"
                                                  "/music/Tom &amp; Co &lt;live&gt;</span>"));
    EXPECT_EQ(d->lbl_file->textFormat(), Qt::RichText);
}

TEST_F(MakeDialog, AChangedSongFileStartsTheAutosave) {
    open_host();
    auto d = dialog();
    EXPECT_FALSE(d->_autosave->isActive());  // the first pass only notes the file
    // Having a value, even an empty path, means the first pass has run. Later passes compare
    // against it, which is how opening the dialog is told apart from a change of file.
    ASSERT_TRUE(d->_saved_file.has_value());
    d->update_pass();
    EXPECT_FALSE(d->_autosave->isActive());
    d->file = QStringLiteral("/x/a.mp3");
    d->update_pass();
    EXPECT_TRUE(d->_autosave->isActive());
    // Stopped by hand so that the next check means something: a pass with an unchanged file must
    // not start the timer again.
    d->_autosave->stop();
    d->update_pass();
    EXPECT_FALSE(d->_autosave->isActive());
    d->file.clear();  // emptied: also a change
    d->update_pass();
    EXPECT_TRUE(d->_autosave->isActive());
}

// ---- Make it ----------------------------------------------------------------------------------

TEST_F(MakeDialog, AVanishedFileStopsWithAWarning) {
    open_host(local_studio());
    auto d = ready_dialog(QStringLiteral("Tom"), QStringLiteral("Hit"));
    // Removed after ready_dialog() ran its pass, so the button is still enabled and the click
    // finds the file gone.
    QFile::remove(d->file);
    test::ModalAnswer ok(QStringLiteral("OK"));
    d->btn_make->click();
    // The folders are listed again on a worker; Make it waits, pressed no second time.
    EXPECT_FALSE(d->btn_make->isEnabled());
    // Unlike most questions in these tests, this one comes after click() has returned, once the
    // worker is done, so the test has to wait for it.
    ASSERT_TRUE(test::wait_until([&] { return ok.answered(); }));
    EXPECT_EQ(ok.seen().title, QStringLiteral("Song file"));
    EXPECT_EQ(ok.seen().text, QStringLiteral("That file isn't there anymore. If your download app turned it into "
                                             "another format, click Pick file... and choose the finished song."));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(maker().jobs.isEmpty());
    // The file is checked before the studio is contacted, so not even the question whether it is
    // running was sent.
    EXPECT_TRUE(studio.received().isEmpty());
}

TEST_F(MakeDialog, NoFolderPickedStopsQuietly) {
    open_host(local_studio());
    auto d = ready_dialog(QStringLiteral("Tom"), QStringLiteral("Hit"));
    // No out_folder() call here, so the click leads to the folder question: OK closes the note and
    // Cancel closes the folder picker after it.
    test::ModalAnswers answers({QStringLiteral("OK"), QStringLiteral("Cancel")});
    d->btn_make->click();
    // Both boxes run within the click, so both answers are already counted here.
    EXPECT_EQ(answers.answered(), 2);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(maker().jobs.isEmpty());
    EXPECT_TRUE(studio.received().isEmpty());
}

TEST_F(MakeDialog, WhoItIsForWhenSomeoneAskedForIt) {
    const struct {
        const char* answer;
        bool made;
        const char* singer;
    } cases[] = {{"Yes", true, "Ann"}, {"No", true, ""}, {"Cancel", false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        open_host(local_studio());
        // The table has to exist before a row can be added to it. The row has the same artist and
        // title as the dialog below, and that match is what brings up the question.
        songbook::ensure_wanted_table(host->db().con());
        songbook::add_wanted(host->db().con(), QStringLiteral("Tom"), QStringLiteral("Hit"), QStringLiteral("Ann"));
        out_folder();
        // Replies that were pushed are used up first: the check whether the studio is there gets
        // this one, and the job's own requests then fall through to the 500, which ends the job
        // quickly.
        studio.push(Reply::with(200, "{}"));  // alive
        studio.set_fallback(Reply::with(500, R"({"detail": "not today"})"));
        auto d = ready_dialog(QStringLiteral("Tom"), QStringLiteral("Hit"));
        // The spy has to be connected before the click, or a quick answer could be missed.
        QSignalSpy answered(d.get(), &MakeSongDialog::studio_answered);
        test::ModalAnswer answer(QString::fromUtf8(c.answer));
        d->btn_make->click();
        ASSERT_TRUE(answer.answered());
        if (c.made) {
            // With "Cancel" the studio is never asked, so waiting for the signal would just run
            // into the time limit.
            ASSERT_TRUE(answered.wait(30000));
        }
        EXPECT_EQ(answer.seen().title, QStringLiteral("Who's it for?"));
        EXPECT_EQ(answer.seen().text, QStringLiteral("Ann asked for this song.\n\nPut it in Ann's queue when it's ready?"));
        EXPECT_EQ(answer.seen().buttons.size(), 3);
        // "Yes" writes the name into the singer field, from where the job takes it. "No" still
        // makes the song, but with nobody to queue it for.
        EXPECT_EQ(d->ed_singer->text(), QString::fromUtf8(c.singer));
        ASSERT_EQ(maker().jobs.size(), c.made ? 1 : 0);
        if (c.made) {
            EXPECT_EQ(maker().jobs[0]->singer(), QString::fromUtf8(c.singer));
            let_jobs_end();
        } else {
            EXPECT_TRUE(d->isVisible());
        }
        // The dialog goes before the window that is its parent, and both go before the next round
        // opens a new host.
        d.reset();
        host.reset();
    }
}

TEST_F(MakeDialog, ALocalStudioThatIsDownIsOfferedToStart) {
    // The address is on this computer but nothing is expected to listen on that port, so the
    // connection fails quickly.
    open_host({{"studio_url", "http://127.0.0.1:1"}});
    out_folder();
    const QString marker = home.dir + QStringLiteral("/started");
    make_dialog_test::write_launcher(home.dir, marker);
    auto d = ready_dialog(QStringLiteral("Tom"), QStringLiteral("Hit"));
    // The first answer agrees to start the launcher, the second closes the notice that it is
    // starting.
    test::ModalAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
    QSignalSpy answered(d.get(), &MakeSongDialog::studio_answered);
    d->btn_make->click();
    // studio_answered also comes when the studio could not be reached, after the boxes were
    // closed, so both answers can be counted right after it.
    ASSERT_TRUE(answered.wait(30000));
    ASSERT_EQ(answers.answered(), 2);
    EXPECT_EQ(answers.seen()[0].title, QStringLiteral("Velmora Studio isn't running"));
    EXPECT_EQ(answers.seen()[1].title, QStringLiteral("Starting Velmora Studio"));
    // The script runs as a process of its own, so its marker may turn up a little later.
    EXPECT_TRUE(test::wait_until([&] { return QFileInfo::exists(marker); }, 10000));
    // Starting the studio does not start the song: Make it has to be pressed again once the studio
    // is up.
    EXPECT_TRUE(maker().jobs.isEmpty());
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->btn_make->isEnabled());  // usable again after the wait
}

TEST_F(MakeDialog, AnAccountThatCannotBeReachedSaysWhy) {
    // The studio's own error text is shown as it came, with its angle brackets. A 200 answer that
    // is not JSON does not count as the studio and gets the general message.
    const struct {
        Reply reply;
        const char* text;
    } cases[] = {
        {Reply::with(401, R"({"error": "That <key> was revoked."})"), "That <key> was revoked."},
        {Reply::with(200, "<html>not the studio</html>"), "Can't reach Velmora Studio right now. Try again in a minute."},
    };
    for (const auto& c : cases) {
        // Set before the host opens, because the same reply also serves the credit check that
        // starts with the dialog.
        studio.set_fallback(c.reply);
        open_host({{"studio_key", "k-1"}, {"studio_cloud_url", studio.url().toStdString()}});
        out_folder();
        auto d = ready_dialog(QStringLiteral("Tom"), QStringLiteral("Hit"));
        test::ModalAnswer ok(QStringLiteral("OK"));
        QSignalSpy answered(d.get(), &MakeSongDialog::studio_answered);
        d->btn_make->click();
        ASSERT_TRUE(answered.wait(30000));
        ASSERT_TRUE(ok.answered());
        EXPECT_EQ(ok.seen().title, QStringLiteral("Velmora Studio"));
        EXPECT_EQ(ok.seen().text, QString::fromUtf8(c.text));
        EXPECT_TRUE(maker().jobs.isEmpty());
        EXPECT_TRUE(d->isVisible());
        // The credit check runs on its own thread, apart from Make it. Waiting for it here keeps
        // it from outliving the dialog that is reset next.
        EXPECT_TRUE(make_dialog_test::credits_came(d.get()));
        d.reset();
        host.reset();
    }
}

TEST_F(MakeDialog, AStudioAddressOnAnotherComputerIsRefused) {
    open_host({{"studio_url", "http://192.0.2.1:8765"}});
    out_folder();
    auto d = ready_dialog(QStringLiteral("Tom"), QStringLiteral("Hit"));
    test::ModalAnswer ok(QStringLiteral("OK"));
    d->btn_make->click();
    // Answered within the click: the address is judged by its text before any request goes out, so
    // there is nothing to wait for.
    ASSERT_TRUE(ok.answered());
    EXPECT_EQ(ok.seen().title, QStringLiteral("Velmora Studio"));
    EXPECT_TRUE(ok.seen().text.startsWith(QLatin1String("The studio_url setting must point to this computer")));
    EXPECT_TRUE(maker().jobs.isEmpty());
    EXPECT_TRUE(d->isVisible());
}

TEST_F(MakeDialog, MakingStartsTheJobAndClosesTheDialog) {
    ui::MainWindow& win = open_host(local_studio());
    const QString out = out_folder();
    // One good reply for the check whether the studio is there, then refusals, so the job starts
    // and soon fails without a real studio.
    studio.push(Reply::with(200, "{}"));
    studio.set_fallback(Reply::with(500, R"({"detail": "not today"})"));
    // The song's draft goes once the song is made; another song's stays.
    velmora::song_maker::save_draft({{"artist", "Tom"}, {"title", "Hit"}, {"lyrics", "x"}});
    velmora::song_maker::save_draft({{"artist", "Other"}, {"title", "Song"}, {"lyrics", "y"}});
    auto d = ready_dialog(QString(), QStringLiteral("Hit"), QStringLiteral("  Ann   Lee "));
    // The artist is typed after opening, so the job and the removal of the draft have to go by the
    // fields as they stand at the click and not by what the dialog was opened with.
    d->ed_artist->setText(QStringLiteral("Tom"));
    // Ticked with lyrics present: the job is told to transcribe and still gets the text.
    d->cb_ear->setChecked(true);
    QSignalSpy answered(d.get(), &MakeSongDialog::studio_answered);
    d->btn_make->click();
    ASSERT_TRUE(answered.wait(30000));

    ASSERT_EQ(maker().jobs.size(), 1);
    const auto job = maker().jobs[0];
    EXPECT_EQ(job->artist, QStringLiteral("Tom"));
    EXPECT_EQ(job->title, QStringLiteral("Hit"));
    EXPECT_EQ(job->song, d->file);
    // The text "  la la  \n" from ready_dialog() arrives trimmed. The singer is tidied further,
    // with the spaces inside the name reduced to one.
    EXPECT_EQ(job->lyrics, QStringLiteral("la la"));
    EXPECT_TRUE(job->transcribe);
    EXPECT_EQ(job->singer(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(job->out_folder, out);
    EXPECT_EQ(win.statusBar()->currentMessage(),
              QStringLiteral("🎵 Making 'Tom - Hit' - you'll get a notice when it's ready (Show > Song Maker)."));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->_made);
    // Both timers have to be stopped: an autosave that fired after this point could write back the
    // draft that was just removed.
    EXPECT_FALSE(d->timer->isActive());
    EXPECT_FALSE(d->_autosave->isActive());
    const json::Json drafts = velmora::song_maker::load_drafts();
    EXPECT_FALSE(drafts.contains(velmora::song_maker::draft_key("Tom", "Hit").toStdString()));
    EXPECT_TRUE(drafts.contains(velmora::song_maker::draft_key("Other", "Song").toStdString()));
    ASSERT_FALSE(studio.received().isEmpty());
    // The check whether the studio is there has to come before anything else is sent.
    EXPECT_EQ(studio.received()[0].path, QByteArray("/api/me"));
    // The job is still running on its thread at this point and must end before the fixture takes
    // the window and the studio away.
    let_jobs_end();
}

TEST_F(MakeDialog, ClosingWhileTheStudioIsAskedMakesNothing) {
    open_host(local_studio());
    out_folder();
    // The reply is held back for 1500 ms, so the timer set to 200 ms below fires while the dialog
    // is still waiting for it.
    studio.push(Reply::with(200, "{}", 1500));
    log::setup_logging(config::LOG_DIR());
    // Notes where the log ends now, so that the same line from an earlier test cannot satisfy the
    // wait at the end.
    const auto logged_from = test::read_log().size();
    auto d = ready_dialog(QStringLiteral("Tom"), QStringLiteral("Hit"));
    // Set up before the click and tied to the dialog, so it would not fire on a dialog that is
    // already gone.
    QTimer::singleShot(200, d.get(), [&] {
        EXPECT_FALSE(d->btn_make->isEnabled());
        // An edit meanwhile (lyrics typed, say) does not turn Make it back on.
        d->cb_ear->toggle();
        EXPECT_FALSE(d->btn_make->isEnabled());
        d->reject();
    });
    // Connected before the click, since reject() runs inside the event loop that the wait below
    // keeps going.
    QSignalSpy finished(d.get(), &QDialog::finished);
    d->btn_make->click();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_TRUE(maker().jobs.isEmpty());
    EXPECT_FALSE(d->_made);
    // The late answer changes nothing; the test waits for it so that the check's thread ends here.
    EXPECT_TRUE(test::wait_until([&] {
        // The log line is the one sign of the late answer that can be seen from outside, because
        // the dialog takes no further action on it.
        return test::read_log().mid(logged_from).contains(
            QLatin1String("song maker: the studio answered after the dialog closed"));
    }));
    EXPECT_TRUE(maker().jobs.isEmpty());
    // The log was opened by this test, so it is closed here as well.
    log::shutdown_logging();
}

// ---- the output folder ------------------------------------------------------------------------

TEST_F(MakeDialog, AStoredFolderIsUsedAndMadeALibraryFolder) {
    ui::MainWindow& win = open_host();
    const QString lib = test::make_temp_dir(QStringLiteral("lib"));
    host->library().add_root(lib);
    // A folder below a library folder is already covered by it, so it must not become a second
    // entry. The one outside has to be added, or its songs would not be found.
    const QString inside = lib + QStringLiteral("/made");
    const QString outside = test::make_temp_dir(QStringLiteral("elsewhere"));
    QDir().mkpath(inside);
    for (const QString& folder : {inside, outside}) {
        host->settings().set("songmaker_folder", folder.toStdString());
        EXPECT_EQ(ensure_out_folder(test::probe(win).song_maker_link(), &win), folder);  // nothing asked
    }
    // Two entries after two calls: lib itself and the outside folder. Roots are kept with native
    // separators, so the expected paths are converted the same way.
    EXPECT_EQ(host->library().roots(), (QStringList{QDir::toNativeSeparators(lib), QDir::toNativeSeparators(outside)}));
}

TEST_F(MakeDialog, FirstUseSuggestsAFolderInTheFirstLibraryFolder) {
    ui::MainWindow& win = open_host();
    const QString lib1 = test::make_temp_dir(QStringLiteral("lib1"));
    const QString lib2 = test::make_temp_dir(QStringLiteral("lib2"));
    host->library().add_root(lib1);
    host->library().add_root(lib2);
    const QString suggested = lib1 + QStringLiteral("/Velmora New Songs");
    // Two boxes follow each other: this answers the note, and the answerer below takes the folder
    // picker that comes after it.
    test::ModalAnswer note(QStringLiteral("OK"));
    bool existed = false;
    QList<QUrl> sidebar;
    test::answer_modal<QFileDialog>([&](QFileDialog* f) {
        // Looked up while the picker is open, which shows that the suggested folder was made
        // beforehand. The sidebar is copied for the same reason: the picker is gone once the call
        // returns.
        existed = QFileInfo(suggested).isDir();
        sidebar = f->sidebarUrls();
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Folder for new songs"));
        EXPECT_TRUE(test::choose_in_file_dialog(f, suggested));
    });
    EXPECT_EQ(ensure_out_folder(test::probe(win).song_maker_link(), &win), suggested);
    EXPECT_EQ(note.seen().title, QStringLiteral("Where should new songs go?"));
    EXPECT_EQ(note.seen().text, QStringLiteral("Pick (or make) a folder for the songs Velmora makes. It's added to your "
                                               "library, so they show up in search.\n\nSuggested: ") +
                                    suggested);
    EXPECT_TRUE(existed);
    EXPECT_TRUE(sidebar.contains(QUrl::fromLocalFile(lib1)) && sidebar.contains(QUrl::fromLocalFile(lib2)));
    EXPECT_EQ(json::to_qstring(host->settings().get("songmaker_folder")), suggested);
    // Inside the first library folder: no folder added. And the choice is on disk.
    EXPECT_EQ(host->library().roots().size(), 2);
    host->settings().flush();
    // A second Settings object reads the file again, so the value compared comes from disk and not
    // from memory. The flush before it is needed because a set value may not have been written
    // yet.
    config::Settings reread(host->settings().path());
    EXPECT_EQ(json::to_qstring(reread.get("songmaker_folder")), suggested);
}

TEST_F(MakeDialog, FirstUseWithoutLibraryFoldersAndAnotherFolderPicked) {
    ui::MainWindow& win = open_host();
    // With no library folder to build on, the suggestion goes under Music in the home folder.
    const QString suggested = home.dir + QStringLiteral("/Music/Velmora New Songs");
    const QString other = test::make_temp_dir(QStringLiteral("picked"));
    test::ModalAnswer note(QStringLiteral("OK"));
    test::answer_modal<QFileDialog>([&](QFileDialog* f) { EXPECT_TRUE(test::choose_in_file_dialog(f, other)); });
    EXPECT_EQ(ensure_out_folder(test::probe(win).song_maker_link(), &win), other);
    EXPECT_TRUE(note.seen().text.endsWith(QStringLiteral("Suggested: ") + suggested));
    EXPECT_TRUE(QFileInfo(suggested).isDir());  // made before the picker, left there
    // The picked folder lies in no library folder, so it becomes the first one. The suggestion
    // that was passed over is not added.
    EXPECT_EQ(host->library().roots(), QStringList{other});
    EXPECT_EQ(json::to_qstring(host->settings().get("songmaker_folder")), other);
}

TEST_F(MakeDialog, CancellingTakesBackAnEmptySuggestion) {
    ui::MainWindow& win = open_host();
    const QString gone = QStringLiteral("/nowhere/any/more");
    host->settings().set("songmaker_folder", gone.toStdString());  // a folder that went: asked again
    const QString suggested = home.dir + QStringLiteral("/Music/Velmora New Songs");
    // The empty case has to run first: it leaves no folder behind. After the filled case the
    // folder stays with its file, and an empty suggestion could no longer be tried.
    for (const bool filled : {false, true}) {
        test::ModalAnswer note(QStringLiteral("OK"));
        test::answer_modal<QFileDialog>([&](QFileDialog* f) {
            // Written while the picker is open, when the suggested folder already exists but the
            // cancel has not been handled yet.
            if (filled) test::write_file(suggested + QStringLiteral("/kept.txt"), "x");
            f->reject();
        });
        // An empty path is how the caller learns that nothing was picked, and Make it then stops.
        EXPECT_EQ(ensure_out_folder(test::probe(win).song_maker_link(), &win), QString());
        EXPECT_EQ(QFileInfo(suggested).isDir(), filled);
        // The old setting is left alone, so it still names a missing folder and the second round
        // is asked again.
        EXPECT_EQ(json::to_qstring(host->settings().get("songmaker_folder")), gone);
        EXPECT_TRUE(host->library().roots().isEmpty());
    }
}

// ---- the offline studio -----------------------------------------------------------------------

TEST_F(MakeDialog, OfferingToStartTheOfflineStudio) {
    open_host();
    QWidget parent;
    parent.show();
    const QString marker = home.dir + QStringLiteral("/started");
    const QString launcher = home.dir + QStringLiteral("/Desktop/Radavav Odire/Velmora Offline.bat");
    const struct {
        const char* name;
        int launcher;  // 0 none, 1 a script that runs, 2 a file that cannot be started
        QStringList answers;
        QStringList titles;
        bool started;
    } cases[] = {
        {"missing", 0, {"OK"}, {"Velmora Studio isn't running"}, false},
        {"no", 1, {"No"}, {"Velmora Studio isn't running"}, false},
        {"yes", 1, {"Yes", "OK"}, {"Velmora Studio isn't running", "Starting Velmora Studio"}, true},
        {"broken", 2, {"Yes", "OK"}, {"Velmora Studio isn't running", "Velmora Studio"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(marker);
        // Removing the file also removes its permissions. Writing over the script of the case
        // before would keep its execute bit, and "broken" would then be startable.
        QFile::remove(launcher);
        if (c.launcher == 1) make_dialog_test::write_launcher(home.dir, marker);
        if (c.launcher == 2) test::write_file(launcher, "not a program");  // not executable
        bool on_top = false;
        // The callback sees each box while it is open, since window flags can no longer be read
        // once the box is gone.
        test::ModalAnswers answers(c.answers, [&](QWidget* w) {
            if (w->windowTitle() == QLatin1String("Velmora Studio isn't running"))
                on_top = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        });
        // The result is false in all four cases, even when the launcher started: the studio needs
        // time to come up, so the caller must not go on as if it were running.
        EXPECT_FALSE(offer_start_studio(&parent));
        // An ASSERT, because the checks below index into the boxes seen.
        ASSERT_EQ(answers.answered(), c.answers.size());
        QStringList titles;
        for (const auto& seen : answers.seen()) titles << seen.title;
        EXPECT_EQ(titles, c.titles);
        // The "missing" case shows a box with the same title, but as a plain notice without the
        // flag, so the title alone does not decide.
        EXPECT_EQ(on_top, c.launcher != 0);  // only the question stays on top
        const QString first_text = c.launcher == 0
                                       ? QStringLiteral("Start 'Velmora Offline' on this PC, then click Make it again.")
                                       : QStringLiteral("Velmora Studio (offline) needs to be running to make songs."
                                                        "\n\nStart it now?");
        EXPECT_EQ(answers.seen()[0].text, first_text);
        if (c.launcher == 2) {
            EXPECT_TRUE(answers.seen()[1].text.startsWith(QLatin1String("Couldn't start it: ")));
        }
        if (c.started) {
            // The script runs on its own and may write the marker after the call has returned.
            EXPECT_TRUE(test::wait_until([&] { return QFileInfo::exists(marker); }, 10000));
        } else {
            EXPECT_FALSE(QFileInfo::exists(marker));
        }
    }
}

TEST_F(MakeDialog, TheOnTopQuestionClosedIsNo) {
    open_host();
    // Closes the box without pressing a button, as the window's close button would. This has to
    // count as "No", so that nothing is started by accident.
    test::answer_modal<QMessageBox>([](QMessageBox* box) { box->close(); });
    // A null parent is accepted, so the question can also be asked without a window behind it.
    EXPECT_FALSE(_ask_on_top(nullptr, QStringLiteral("Q"), QStringLiteral("Sure?")));
}
}  // namespace VELMORA_UNITY_ID

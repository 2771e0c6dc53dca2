// The video tutorials dialog over a tutorials folder the test fills, and the tutorial player,
// started as a stand-in program that records its arguments.

#include "tests/support/profile.h"
#include "tests/support/url_recorder.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/ui/onboarding/onboarding.h"
#include "velmora/ui/onboarding/videos.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::onboarding::VideoTutorialsDialog;

namespace {

const QString MARK = QStringLiteral("   - not in this copy");

// A tutorials folder holding the given files (empty ones: only their presence counts here).
class Tutorials : public ::testing::Test {
protected:
    // Each test starts with an empty tutorials folder of its own, so a row counts as present only
    // through add(). The key file lies in the data directory instead, outside that folder, and is
    // removed here because two tests assert that no key file was written.
    void SetUp() override {
        dir = test::make_temp_dir(QStringLiteral("tutorials"));
        ui::set_tutorials_dir(dir);
        keys = config::join(config::DATA_DIR(), ui::onboarding::KEYS_FILE);
        QFile::remove(keys);
    }
    void TearDown() override {
        ui::set_tutorials_dir(QString());
        // keys may be a plain file or, after the unwritable case, a folder. The first call clears
        // a folder with its contents and does nothing for a file; the second clears a file.
        QDir(keys).removeRecursively();
        QFile::remove(keys);
    }
    void add(const QStringList& files) {
        for (const QString& f : files) test::write_file(QDir(dir).filePath(f), "clip");
    }
    QString video(int n) const { return QDir(dir).filePath(QStringLiteral("tutorial-%1.mp4").arg(n)); }
    // A player that writes its arguments, one per line, to "<itself>.rec.<pid>" and ends.
    QString recording_player() {
        const QString path = test::make_temp_dir(QStringLiteral("player")) + QStringLiteral("/mpv");
        // The list is written under a .part name and renamed only when whole, so runs(), which
        // looks for .rec.*, cannot pick up half a list. The process id in the name keeps two runs
        // of one player apart.
        test::write_file(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part.$$\" && "
                               "mv \"$0.part.$$\" \"$0.rec.$$\"\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }
    // The argument lists of the runs of `player` so far, once `n` runs have been recorded.
    static QList<QStringList> runs(const QString& player, int n) {
        QDir d = QFileInfo(player).dir();
        const QStringList filter{QFileInfo(player).fileName() + QStringLiteral(".rec.*")};
        // The player is a separate process, so play() can return before the record exists; hence
        // the wait. A timeout only records a failure and the list comes back short, so callers
        // assert its size before indexing.
        EXPECT_TRUE(test::wait_until([&] { return d.entryList(filter, QDir::Files).size() >= n; }))
            << n << " runs of the player were not recorded";
        QList<QStringList> out;
        // Files come back sorted by name, thus by process id, which need not be the order the
        // players started in. Records beyond n are returned too, so a surplus run shows up in the
        // size.
        for (const QString& f : d.entryList(filter, QDir::Files))
            out << test::read_text(d.filePath(f)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return out;
    }
    QString dir;
    QString keys;
    QWidget owner;
};

QString expected_keys() {
    return QStringLiteral(
        "MBTN_LEFT cycle pause\nSPACE cycle pause\nLEFT seek -5\nRIGHT seek 5\nMBTN_LEFT_DBL cycle fullscreen\n"
        "ESC set fullscreen no\n");
}

}  // namespace

TEST_F(Tutorials, ListsEveryRowAndMarksTheMissingOnes) {
    const ui::onboarding::Colours t = ui::onboarding::_theme(nullptr);
    struct Case {
        const char* name;
        QStringList files;
        QStringList dirs;
        QList<bool> present;
    } cases[] = {
        {"all", {"tutorial-1.mp4", "tutorial-2.mp4", "tutorial-3.mp4", "tutorial-4.mp4", "tutorial-5.mp4"}, {},
         {true, true, true, true, true}},
        {"third missing", {"tutorial-1.mp4", "tutorial-2.mp4", "tutorial-4.mp4", "tutorial-5.mp4"}, {},
         {true, true, false, true, true}},
        {"none", {}, {}, {false, false, false, false, false}},
        {"a folder named like a video", {"tutorial-1.mp4"}, {"tutorial-2.mp4"}, {true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        add(c.files);
        // A directory with a video's name must not pass for the video: in the last case row 2 has
        // only such a folder and is expected to be marked missing.
        for (const QString& d : c.dirs) QDir(dir).mkpath(d);
        VideoTutorialsDialog d(&owner, t, QString());
        ASSERT_EQ(d.list->count(), 5) << c.name;
        EXPECT_EQ(d.list->currentRow(), 0) << c.name;
        for (int i = 0; i < 5; ++i) {
            QListWidgetItem* item = d.list->item(i);
            const ui::Tutorial& row = ui::TUTORIALS[i];
            QString text = "  " + row.number + ".  " + row.title + "    (" + row.length + ")";
            if (!c.present[i]) text += MARK;
            EXPECT_EQ(item->text(), text) << c.name << " " << i;
            EXPECT_EQ(item->data(Qt::UserRole).toString(), row.file) << c.name;
            // A list item without a colour of its own reports NoBrush, so this tells rows left at
            // the default from those greyed out.
            EXPECT_EQ(item->foreground().style() != Qt::NoBrush, !c.present[i]) << c.name << " " << i;
            if (!c.present[i]) {
                EXPECT_EQ(item->foreground().color(), QColor(t["muted_text"])) << c.name;
            }
        }
        // One playable video is enough to suppress the notice: it exists for the "none" case but
        // not for the last one, where tutorial-1.mp4 is there.
        EXPECT_EQ(d.notice != nullptr, !c.present.contains(true)) << c.name;
        if (d.notice) {
            EXPECT_EQ(d.notice->text(), "The videos aren't included in this copy. Watch them on YouTube instead:");
        }
        EXPECT_EQ(d.btn_link->text(), "Watch on YouTube (newest versions) ↗");
    }
    // The loop builds its expectations from the same table the dialog reads, so a wrong entry
    // would pass there. These two literals pin the last row independently.
    EXPECT_EQ(ui::TUTORIALS[4].title, "Karaoke sign-ups, start to finish (form, QR, songbook)");
    EXPECT_EQ(ui::TUTORIALS[4].length, "14:19");
}

// The fourth constructor argument replaces the built-in table, here with an empty one. With no row
// there is no current item, so Play has to do nothing and leave the dialog open rather than read a
// null item.
TEST_F(Tutorials, EmptyTableAndTheLinkButton) {
    test::UrlRecorder urls;
    VideoTutorialsDialog d(&owner, ui::onboarding::_theme(nullptr), QString(), {});
    d.show();
    EXPECT_EQ(d.list->count(), 0);
    EXPECT_EQ(d.list->currentItem(), nullptr);
    ASSERT_NE(d.notice, nullptr);
    d.btn_play->click();  // nothing to play
    EXPECT_TRUE(urls.opened().isEmpty());
    EXPECT_TRUE(d.isVisible());
    d.btn_link->click();
    ASSERT_EQ(urls.opened().size(), 1);
    EXPECT_EQ(urls.opened()[0], QUrl(ui::PLAYLIST_URL));
    EXPECT_EQ(ui::PLAYLIST_URL.left(8), "https://");
    EXPECT_TRUE(d.isVisible());
}

TEST_F(Tutorials, PlayTakesTheCurrentRowADoubleClickItsOwn) {
    add({"tutorial-1.mp4", "tutorial-4.mp4"});
    // One recorder spans the three dialogs below, so the files are checked together at the end, in
    // the order played: row index 0 gives video(1), and index 3, twice, gives video(4).
    test::UrlRecorder files({QStringLiteral("file")});
    {
        VideoTutorialsDialog d(&owner, ui::onboarding::_theme(nullptr), QString());
        d.show();
        d.btn_play->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.isVisible());
    }
    {
        VideoTutorialsDialog d(&owner, ui::onboarding::_theme(nullptr), QString());
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        const QRect r = d.list->visualItemRect(d.list->item(3));
        QTest::mouseClick(d.list->viewport(), Qt::LeftButton, {}, r.center());
        d.list->setCurrentRow(0);  // the double-clicked row plays, not the current one
        QTest::mouseDClick(d.list->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_FALSE(d.isVisible());
    }
    {
        // Enter on a row plays that row; the web page (it was the default button) stays shut.
        test::UrlRecorder pages;
        VideoTutorialsDialog d(&owner, ui::onboarding::_theme(nullptr), QString());
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.list->setFocus();
        d.list->setCurrentRow(3);
        QTest::keyClick(d.list, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(pages.opened().isEmpty());
    }
    // No player: the desktop's default player gets the files; no key file was written.
    ASSERT_EQ(files.opened().size(), 3);
    EXPECT_EQ(files.opened()[0], QUrl::fromLocalFile(video(1)));
    EXPECT_EQ(files.opened()[1], QUrl::fromLocalFile(video(4)));
    EXPECT_EQ(files.opened()[2], QUrl::fromLocalFile(video(4)));
    EXPECT_FALSE(QFileInfo::exists(keys));
}

TEST_F(Tutorials, MissingVideoOpensThePlaylistAndStaysOpen) {
    add({"tutorial-1.mp4"});
    const QString player = recording_player();
    test::UrlRecorder urls;
    test::UrlRecorder files({QStringLiteral("file")});
    VideoTutorialsDialog d(&owner, ui::onboarding::_theme(nullptr), player);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QPoint at = d.list->visualItemRect(d.list->item(1)).center();
    QTest::mouseClick(d.list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d.list->viewport(), Qt::LeftButton, {}, at);
    // A click followed by a double-click on index 1, the missing tutorial-2.mp4, has to open the
    // playlist once, not once per click. No key file appears either, since nothing was handed to
    // the player.
    ASSERT_EQ(urls.opened().size(), 1);
    EXPECT_EQ(urls.opened()[0], QUrl(ui::PLAYLIST_URL));
    EXPECT_TRUE(files.opened().isEmpty());
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(QFileInfo::exists(keys));
    // The video that is there, played next, is the player's first and only run.
    d.play("tutorial-1.mp4");
    const QList<QStringList> got = runs(player, 1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].value(got[0].size() - 1), QFileInfo(video(1)).absoluteFilePath());
}

TEST_F(Tutorials, ThePlayerGetsItsArgumentsAndAFreshKeyFileEachTime) {
    add({"tutorial-3.mp4", "tutorial-5.mp4"});
    const QString player = recording_player();
    VideoTutorialsDialog d(&owner, ui::onboarding::_theme(nullptr), player);
    d.show();
    d.play("tutorial-3.mp4");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(test::read_text(keys), expected_keys());
    QList<QStringList> got = runs(player, 1);
    ASSERT_EQ(got.size(), 1);
    // Order counts, as the lists are compared whole. These are 15 entries, without the program
    // itself, because the script records only what follows its own name. The video path comes last
    // and absolute.
    const QStringList expected{
        "--no-config",
        "--force-window=yes",
        "--keep-open=yes",
        "--autofit=800x450",
        "--geometry=98%:90%",
        "--ontop",
        "--osc=yes",
        "--script-opts=osc-visibility=always,osc-scalewindowed=1.6,osc-hidetimeout=100000",
        "--osd-playing-msg=Click the video to pause or play",
        "--osd-duration=5000",
        "--osd-font-size=34",
        "--audio-device=auto",
        "--title=Velmora Host - Tutorial 3",
        "--input-conf=" + keys,
        QFileInfo(video(3)).absoluteFilePath(),
    };
    EXPECT_EQ(got[0], expected);

    // The key file is written whole again at the next play, and a second player starts.
    test::write_file(keys, "changed by hand, a longer text than the key lines were before it\n");
    // play() works again on the dialog that the first play already closed. The longer text put
    // into the file would leave a tail behind if it were overwritten without being truncated.
    d.play("tutorial-5.mp4");
    EXPECT_EQ(test::read_text(keys), expected_keys());
    got = runs(player, 2);
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got[0].last().endsWith("tutorial-5.mp4") || got[1].last().endsWith("tutorial-5.mp4"));
}

TEST_F(Tutorials, PlayerArgumentListShapes) {
    // This list starts with the program itself, so everything sits one place later than in the
    // recorded runs: 12 options at 1 to 12, then title, key file and video at 13, 14 and 15.
    const QStringList with_keys = ui::onboarding::player_args("mpv", "tutorial-3.mp4", "/t/tutorial-3.mp4", "/d/k.conf");
    ASSERT_EQ(with_keys.size(), 16);
    EXPECT_EQ(with_keys[0], "mpv");
    EXPECT_EQ(with_keys[13], "--title=Velmora Host - Tutorial 3");
    EXPECT_EQ(with_keys[14], "--input-conf=/d/k.conf");
    EXPECT_EQ(with_keys[15], "/t/tutorial-3.mp4");
    // An empty key path leaves out --input-conf altogether, so the video moves from 15 to 14. The
    // number in the title is the tenth character of the file name: 3 in tutorial-3.mp4, none in
    // short.mp4, which has nine.
    const QStringList without = ui::onboarding::player_args("mpv", "short.mp4", "/t/short.mp4", QString());
    ASSERT_EQ(without.size(), 15);
    EXPECT_EQ(without[13], "--title=Velmora Host - Tutorial ");  // under ten characters: no number
    EXPECT_EQ(without[14], "/t/short.mp4");
}

TEST_F(Tutorials, AnUnwritableKeyFileDropsOnlyItsArgument) {
    add({"tutorial-2.mp4"});
    QDir().mkpath(keys);  // a folder where the file goes: it cannot be written
    const QString player = recording_player();
    VideoTutorialsDialog d(&owner, ui::onboarding::_theme(nullptr), player);
    d.play("tutorial-2.mp4");
    const QList<QStringList> got = runs(player, 1);
    ASSERT_EQ(got.size(), 1);
    // One less than the 15 of a normal run. Failing to write the key file must not stop the video
    // or keep the dialog from being accepted.
    EXPECT_EQ(got[0].size(), 14);
    EXPECT_EQ(got[0].filter("--input-conf").size(), 0);
    EXPECT_EQ(got[0].last(), QFileInfo(video(2)).absoluteFilePath());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(Tutorials, APlayerThatCannotRunIsLoggedOnceThenTheDesktopPlays) {
    add({"tutorial-1.mp4"});
    test::UrlRecorder files({QStringLiteral("file")});
    QList<log::Record> lines;
    // The sink keeps a reference to lines, so it is removed right after play(), before assertions
    // that could leave the test early while it is still registered.
    const int sink = log::add_sink([&](const log::Record& r) { lines << r; });
    VideoTutorialsDialog d(&owner, ui::onboarding::_theme(nullptr), dir + QStringLiteral("/no-such-player"));
    d.show();
    d.play("tutorial-1.mp4");
    log::remove_sink(sink);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].level, log::Level::Error);
    EXPECT_EQ(lines[0].logger, "velmora.ui.onboarding");
    EXPECT_TRUE(lines[0].text.startsWith("tutorial video via mpv")) << lines[0].text.toStdString();
    ASSERT_EQ(files.opened().size(), 1);
    EXPECT_EQ(files.opened()[0], QUrl::fromLocalFile(video(1)));
    EXPECT_FALSE(d.isVisible());
}
}  // namespace VELMORA_UNITY_ID

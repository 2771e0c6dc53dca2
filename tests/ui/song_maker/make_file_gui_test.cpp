// The make-a-song dialog's song file: the download watch over a fake home's Downloads folder,
// ticked by the test (and once by its own timer while the file picker is open), and the hand pick.

#include "tests/support/modal.h"
#include "tests/support/wait.h"
#include "tests/ui/song_maker/make_fixture.h"

#include <QFileDialog>
#include <QLabel>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

class MakeDialogFile : public test::MakeDialogTest {};

// One look of the watch, listed on its worker: done once the result has been taken.
void tick(ui::song_maker::MakeSongDialog& d) {
    bool taken = false;
    d.scan([&] { taken = true; });
    ASSERT_TRUE(test::wait_until([&] { return taken; }));
}

}  // namespace

TEST_F(MakeDialogFile, TakesADownloadOnceItStopsGrowingAndLetsGoOfOneThatVanished) {
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    const QString song = write_song(downloads + QStringLiteral("/Tom Waits - Hold On.m4a"), 300000);
    tick(d);
    EXPECT_EQ(d.file, QString());  // first sighting
    write_song(song, 600000);
    tick(d);
    EXPECT_EQ(d.file, QString());  // still growing
    tick(d);
    EXPECT_EQ(d.file, song);  // the same size two ticks running
    EXPECT_FALSE(d._picked_by_hand);
    EXPECT_TRUE(d.lbl_file->text().contains(QStringLiteral("Tom Waits - Hold On.m4a")));

    // A file that stays causes no further refresh.
    d.lbl_file->setText(QStringLiteral("untouched"));
    tick(d);
    EXPECT_EQ(d.lbl_file->text(), QStringLiteral("untouched"));

    // The download app turns it into another file: the old one is let go, the new one taken once
    // it has kept its size.
    QFile::remove(song);
    const QString mp3 = write_song(downloads + QStringLiteral("/Tom Waits - Hold On.mp3"), 500000);
    tick(d);
    EXPECT_EQ(d.file, QString());
    EXPECT_TRUE(d.lbl_file->text().startsWith(QStringLiteral("Waiting for the download...")));
    tick(d);
    EXPECT_EQ(d.file, mp3);
}

TEST_F(MakeDialogFile, AHandPickHoldsUntilItIsDeletedThenTheSameTickTakesADownload) {
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    const QString picked = write_song(music + QStringLiteral("/mine.flac"), 300000);
    const QString download = write_song(downloads + QStringLiteral("/Hold On.mp3"), 400000);
    tick(d);  // the download is seen once
    d.file = picked;
    d._picked_by_hand = true;
    tick(d);
    tick(d);
    EXPECT_EQ(d.file, picked);  // the hand pick holds while it is there
    QFile::remove(picked);
    tick(d);
    EXPECT_EQ(d.file, download);  // cleared and replaced in one tick
    EXPECT_FALSE(d._picked_by_hand);
}

TEST_F(MakeDialogFile, OlderFilesAreNotNew) {
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    write_song(downloads + QStringLiteral("/Tom Waits - Hold On.mp3"), 400000);
    d.opened += 60.0;  // the file is now 40 s older than the form's start less 20 s
    tick(d);
    tick(d);
    EXPECT_EQ(d.file, QString());
}

TEST_F(MakeDialogFile, TheWatchTicksOnUnderAModalWindowAndAHandPickReplacesItsFile) {
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    const QString download = write_song(downloads + QStringLiteral("/Tom Waits - Hold On.mp3"), 400000);
    const QString mine = write_song(mkdir(QStringLiteral("Picked")) + QStringLiteral("/mine.flac"), 1000);
    // The music folders list stays open until the watch, on its own timer and listing on its
    // worker, has taken the download.
    QString seen_while_open;
    test::answer_modal_widget([&](QWidget* w) {
        if (w == &d || d.file.isEmpty()) return false;
        seen_while_open = d.file;
        static_cast<QDialog*>(w)->accept();
        return true;
    });
    d.timer->start(30);
    d.music_folders();
    d.timer->stop();
    EXPECT_EQ(seen_while_open, download);

    QString title;
    test::answer_modal<QFileDialog>([&](QFileDialog* box) {
        title = box->windowTitle();
        EXPECT_TRUE(test::choose_in_file_dialog(box, mine));
    });
    d.pick_file();
    EXPECT_EQ(title, QStringLiteral("Pick the song file"));
    EXPECT_EQ(d.file, mine);
    EXPECT_TRUE(d._picked_by_hand);
    tick(d);
    tick(d);
    EXPECT_EQ(d.file, mine);  // the hand pick puts the watch to rest

    // A cancelled picker changes nothing.
    test::answer_modal<QFileDialog>([](QFileDialog* box) { box->reject(); });
    d.pick_file();
    EXPECT_EQ(d.file, mine);
}
}  // namespace VELMORA_UNITY_ID

// The pickers against a temporary home with its own user-dirs.dirs: the places, the sidebar, the
// start folder rules, and each picker accepted and cancelled on the real dialog.

#include "velmora/ui/widgets/filepick.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
namespace fp = velmora::ui::filepick;

namespace {

// Checks which folder the pickers open in, which places they list beside it and what they return.
// SetUp points the environment at a new home before any picker code runs, and the expected paths
// are built from that home. In the dialog tests `answer` is armed first; the picker call then
// blocks in its modal dialog, where the armed callback copies the dialog's state into a Seen and
// accepts or cancels. The expectations run after the picker returns. Folders remembered under a
// key carry over from one call to the next, so the order of calls within a test is part of what it
// checks.
class FilePick : public ::testing::Test {
protected:
    void SetUp() override {
        // The canonical path holds no symbolic links, so code that resolves them still reports
        // paths equal to the ones built from home.
        home = QDir(test::make_temp_dir(QStringLiteral("home"))).canonicalPath();
        for (const char* d : {"Desk", "Down", "Docs", "Pics", "Tunes"}) QDir(home).mkpath(QString::fromLatin1(d));
        // Both values are read before they are overwritten, because TearDown puts them back for
        // the tests that run later in the process.
        old_home = qgetenv("HOME");
        old_config = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        // QStandardPaths looks for this file under XDG_CONFIG_HOME and expands $HOME in it. The
        // folder names differ from the usual ones, so a place found by a fixed name such as
        // Desktop, and not through this file, fails the tests.
        test::write_file(home + QStringLiteral("/.config/user-dirs.dirs"),
                         "# written by the test\n"
                         "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                         "XDG_DOWNLOAD_DIR=\"$HOME/Down\"\n"
                         "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                         "XDG_PICTURES_DIR=\"$HOME/Pics\"\n"
                         "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    }
    void TearDown() override {
        qputenv("HOME", old_home);
        qputenv("XDG_CONFIG_HOME", old_config);
    }
    QString at(const QString& rel) const { return home + QLatin1Char('/') + rel; }
    // A picker key of this test alone: the folders remembered per key last as long as the
    // process, and the tests of one process must not meet each other's.
    QString key(const char* name) const { return QLatin1String(name) + QLatin1Char('-') + QFileInfo(home).fileName(); }
    // Creates missing parents too, so "Out/Pics" takes one call, and returns the absolute path;
    // `at` only builds a path and leaves the disk alone.
    QString mkdir(const QString& rel) const {
        QDir(home).mkpath(rel);
        return at(rel);
    }
    static QStringList paths(const QList<QUrl>& urls) {
        QStringList out;
        for (const QUrl& u : urls) out << u.toLocalFile();
        return out;
    }

    QString home;
    QByteArray old_home, old_config;
};

TEST_F(FilePick, PlacesFallBackToHome) {
    QDir(at(QStringLiteral("Down"))).removeRecursively();
    // Three ways lead to home: a known kind whose folder is gone (Down was just removed), a kind
    // that is not recognised, and an empty one. Kinds are matched by exact case, so "desktop"
    // gives Desk while "Desktop" gives home.
    const struct {
        const char* kind;
        QString want;
    } cases[] = {
        {"desktop", at("Desk")},  {"documents", at("Docs")}, {"pictures", at("Pics")}, {"music", at("Tunes")},
        {"downloads", home},      {"Desktop", home},         {"videos", home},         {"", home},
    };
    for (const auto& c : cases) EXPECT_EQ(fp::place(QString::fromLatin1(c.kind)), c.want) << c.kind;
}

TEST_F(FilePick, SidebarListsEachExistingFolderOnceInOrder) {
    // These are two folders only on a case-sensitive file system, which the letter case entry
    // below relies on.
    const QString a = mkdir("Songs"), b = mkdir("songs"), c = mkdir("More");
    const QString drives = QDir::drives().first().absolutePath();
    struct Case {
        const char* name;
        std::function<void()> before;
        QStringList extra;
        QStringList want;
    };
    // The cases share one home and run in this order. The last one deletes Desk and nothing
    // restores it, so a case added after it would no longer find the Desktop. There the Desktop
    // place itself turns into home, which takes the first position, and the usual home entry after
    // Tunes is dropped as a duplicate.
    const Case cases[] = {
        {"standard folders, home, extras, drives", nullptr, {a, c},
         {at("Desk"), at("Down"), at("Docs"), at("Pics"), at("Tunes"), home, a, c, drives}},
        {"a folder given twice or spelled otherwise is listed once", nullptr,
         {a, a + "/", a + "/./", c + "/../Songs", QString(), at("Missing"), c},
         {at("Desk"), at("Down"), at("Docs"), at("Pics"), at("Tunes"), home, a, c, drives}},
        {"letter case makes another folder here", nullptr, {a, b},
         {at("Desk"), at("Down"), at("Docs"), at("Pics"), at("Tunes"), home, a, b, drives}},
        {"an extra that is a standard folder keeps the standard place", nullptr, {at("Tunes") + "/", a},
         {at("Desk"), at("Down"), at("Docs"), at("Pics"), at("Tunes"), home, a, drives}},
        {"a missing Desktop shows as home, once",
         [&] { QDir(at("Desk")).removeRecursively(); }, {},
         {home, at("Down"), at("Docs"), at("Pics"), at("Tunes"), drives}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.before) k.before();
        EXPECT_EQ(paths(fp::_sidebar(k.extra)), k.want);
    }
}

// What one picker's dialog showed when the test answered it.
struct Seen {
    QString title, dir;
    QStringList sidebar;
    // From here on the defaults differ from what the tests expect, for example AcceptOpen where a
    // save must show AcceptSave, so a dialog that was never answered cannot pass these checks.
    bool own_dialog = false;
    QSize size;
    QFileDialog::AcceptMode accept_mode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode file_mode = QFileDialog::AnyFile;
    bool dirs_only = false;
    QStringList filters;
};

// Answers the next file dialog: `choose` is a path to select and accept, or empty to cancel.
void answer(Seen& seen, const QString& choose) {
    // The callback runs later, inside the picker's call: `choose` is copied for that reason, while
    // `seen` is held by reference and must outlive the picker.
    test::answer_modal<QFileDialog>([&seen, choose](QFileDialog* d) {
        seen.title = d->windowTitle();
        seen.dir = d->directory().absolutePath();
        for (const QUrl& u : d->sidebarUrls()) seen.sidebar << u.toLocalFile();
        seen.own_dialog = d->testOption(QFileDialog::DontUseNativeDialog);
        seen.size = d->size();
        seen.accept_mode = d->acceptMode();
        seen.file_mode = d->fileMode();
        seen.dirs_only = d->testOption(QFileDialog::ShowDirsOnly);
        seen.filters = d->nameFilters();
        // The state is recorded before this point because selecting a path can move the dialog to
        // another folder. A cancelled picker returns an empty string.
        if (choose.isEmpty()) {
            d->reject();
            return;
        }
        EXPECT_TRUE(test::choose_in_file_dialog(d, choose)) << d->selectedFiles().join(QLatin1Char(',')).toStdString();
    });
}

TEST_F(FilePick, SaveRemembersTheFolderOfTheFileUntilItIsGone) {
    const QString pics = mkdir("Out/Pics"), other = mkdir("Other");
    Seen first, second, third, cancelled;

    answer(first, pics + "/recap.png");
    // `other` is passed as the default in each call of this test, so a dialog that opens in
    // Out/Pics can only have got it from the remembered folder.
    EXPECT_EQ(fp::save_file(nullptr, "Save recap", "recap.png", "PNG picture (*.png)", key("recap"), other),
              pics + "/recap.png");
    EXPECT_EQ(first.title, QStringLiteral("Save recap"));
    EXPECT_EQ(first.dir, other);  // nothing remembered yet: the default folder
    EXPECT_TRUE(first.own_dialog);
    EXPECT_EQ(first.size, QSize(860, 520));
    EXPECT_EQ(first.accept_mode, QFileDialog::AcceptSave);
    EXPECT_EQ(first.filters, QStringList{"PNG picture (*.png)"});
    EXPECT_EQ(first.sidebar.first(), at("Desk"));

    answer(cancelled, QString());
    EXPECT_EQ(fp::save_file(nullptr, "Save recap", "recap.png", "PNG picture (*.png)", key("recap"), other), QString());
    EXPECT_EQ(cancelled.dir, pics);  // remembered, whatever the default says

    answer(second, QString());
    fp::save_file(nullptr, "Save recap", "recap.png", "PNG picture (*.png)", key("recap"), other);
    EXPECT_EQ(second.dir, pics);  // the cancel changed nothing

    // Removing Out takes the remembered Out/Pics with it, while the default `other` still exists.
    // That separates the two possible fallbacks.
    QDir(at("Out")).removeRecursively();
    answer(third, QString());
    fp::save_file(nullptr, "Save recap", "recap.png", "PNG picture (*.png)", key("recap"), other);
    EXPECT_EQ(third.dir, at("Desk"));  // a removed folder leads to the Desktop, not the default
}

TEST_F(FilePick, OpenAndFolderShareAKeyAndAFolderRemembersItself) {
    const QString songs = mkdir("Songs"), lists = mkdir("Lists"), extra = mkdir("Extra");
    // The file has to exist, since the open dialog works in ExistingFile mode and would not accept
    // a missing one.
    const QString list = test::write_file(lists + "/show.m3u8", "#EXTM3U\n");
    Seen folder, open, again, fresh;

    answer(fresh, QString());
    EXPECT_EQ(fp::open_file(nullptr, "Open", "Playlists (*.m3u8 *.m3u)", key("shared")), QString());
    EXPECT_EQ(fresh.dir, at("Desk"));  // nothing remembered, no default
    EXPECT_EQ(fresh.file_mode, QFileDialog::ExistingFile);

    answer(folder, songs);
    // The same extra is given twice to show that the real dialog's sidebar also lists it once.
    EXPECT_EQ(fp::pick_folder(nullptr, "Folder for new songs", key("shared"), QString(), {extra, extra}), songs);
    EXPECT_EQ(folder.file_mode, QFileDialog::Directory);
    EXPECT_TRUE(folder.dirs_only);
    EXPECT_EQ(folder.sidebar.count(extra), 1);

    answer(open, list);
    EXPECT_EQ(fp::open_file(nullptr, "Open", "Playlists (*.m3u8 *.m3u)", key("shared")), list);
    EXPECT_EQ(open.dir, songs);  // the folder itself, not its parent

    answer(again, QString());
    fp::pick_folder(nullptr, "Folder", key("shared"));
    EXPECT_EQ(again.dir, lists);  // the open remembered the file's folder
    // This key was never used, so the start folder depends on the default alone: none gives the
    // Desktop, an existing folder is taken, and a missing one gives the Desktop again.
    EXPECT_EQ(fp::_start(key("other"), QString()), at("Desk"));
    EXPECT_EQ(fp::_start(key("other"), extra), extra);
    EXPECT_EQ(fp::_start(key("other"), at("Missing")), at("Desk"));
}

}  // namespace
}  // namespace VELMORA_UNITY_ID

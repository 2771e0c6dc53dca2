// The welcome screen and the ways into onboarding: the first start, the Help menu's guides, the
// tour slot and what follows the end of a tour.

#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/config/settings.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/onboarding/onboarding.h"
#include "velmora/ui/onboarding/finish.h"
#include "velmora/ui/onboarding/overlay.h"
#include "velmora/ui/onboarding/tour.h"
#include "velmora/ui/onboarding/videos.h"
#include "velmora/ui/onboarding/welcome.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/main_window/admin/window_launchers.h"
#include "tests/support/probes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::dialogs::SettingsDialog;
using velmora::ui::onboarding::FinishDialog;
using velmora::ui::onboarding::VideoTutorialsDialog;
using velmora::ui::onboarding::WelcomeDialog;

namespace {

// The tour running over the window, or null (a stopped one counts as gone).
ui::onboarding::Tour* tour_of(ui::MainWindow& w) { return ui::onboarding::running_tour(&w); }

const QString SKIP_LINE = QStringLiteral(
    "Add your song folders from Library → Library Folders & Settings. The tour is in Help → Getting Started.");
const QString TIP_LINE =
    QStringLiteral("Tip: add your song folders any time from Library → Library Folders & Settings");

// These two settings decide whether the first start shows the welcome: it comes up only with no
// folders and the flag unset, as WelcomeMatrix checks.
QByteArray settings_json(bool folders, bool seen) {
    json::Json s = json::Json::object();
    s["library_folders"] = folders ? json::Json::array({"/srv/karaoke"}) : json::Json::array();
    s["onboarding_seen"] = seen;
    return QByteArray::fromStdString(s.dump());
}

// Reads the settings file itself, not host.settings(), to tell a saved flag from one that is only
// in memory. A file that can't be opened, isn't an object or lacks the flag counts as not seen.
bool seen_on_disk(test::HostWindow& host) {
    QFile f(host.settings().path());
    if (!f.open(QIODevice::ReadOnly)) return false;
    const json::Json data = json::loads(f.readAll());
    return data.is_object() && data.value("onboarding_seen", false) == true;
}

// Any text other than the three button names sends Escape, so "escape" in the tables works by
// falling through, and a misspelt name would too.
void press(WelcomeDialog* d, const QString& how) {
    if (how == "tour") d->btn_tour->click();
    else if (how == "videos") d->btn_videos->click();
    else if (how == "skip") d->btn_skip->click();
    else QTest::keyClick(d, Qt::Key_Escape);
}

}  // namespace

// ---- the dialog itself ----------------------------------------------------------------------

TEST(WelcomeDialog, EachWayOfClosingGivesItsChoice) {
    // Skip and Escape end in the same choice, SKIP, but the button accepts the dialog while Escape
    // rejects it, so choice and result are checked apart.
    struct Case {
        const char* how;
        int choice;
        int result;
    } cases[] = {
        {"tour", WelcomeDialog::TOUR, QDialog::Accepted},
        {"videos", WelcomeDialog::VIDEOS, QDialog::Accepted},
        {"skip", WelcomeDialog::SKIP, QDialog::Accepted},
        {"escape", WelcomeDialog::SKIP, QDialog::Rejected},
    };
    EXPECT_EQ(WelcomeDialog::TOUR, 1);
    EXPECT_EQ(WelcomeDialog::VIDEOS, 2);
    EXPECT_EQ(WelcomeDialog::SKIP, 3);
    QWidget owner;
    for (const Case& c : cases) {
        WelcomeDialog d(&owner, ui::onboarding::_theme(nullptr), QString(), 5);
        d.choice = 0;  // a stale value must not survive Escape
        // Escape starts from TOUR, so reading SKIP afterwards proves that rejecting sets the
        // choice itself and doesn't leave the earlier one.
        if (QString(c.how) == "escape") d.choice = WelcomeDialog::TOUR;
        d.show();
        press(&d, c.how);
        EXPECT_EQ(d.choice, c.choice) << c.how;
        EXPECT_EQ(d.result(), c.result) << c.how;
        EXPECT_FALSE(d.isVisible()) << c.how;
    }
    // The close box is a reject too.
    WelcomeDialog d(&owner, ui::onboarding::_theme(nullptr), QString(), 5);
    // QDialog turns a close into a reject only while it is visible, so it has to be shown first.
    d.show();
    d.choice = WelcomeDialog::VIDEOS;
    d.close();
    EXPECT_EQ(d.choice, WelcomeDialog::SKIP);
}

TEST(WelcomeDialog, LooksFollowTheThemeTheTableAndTheIcon) {
    QWidget owner;
    const QString icon = test::make_temp_dir(QStringLiteral("icon")) + QStringLiteral("/icon.png");
    // Twice as wide as high, so the expected 56 by 28 shows that the picture is scaled by 0.28
    // with its proportions kept: 200 to 56 and 100 to 28.
    QImage big(200, 100, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(icon));

    ui::onboarding::Colours t = ui::onboarding::_theme(nullptr);
    t["accent"] = "#3366ff";
    WelcomeDialog d(&owner, t, icon, 7);
    EXPECT_EQ(d.windowTitle(), "Welcome to Velmora Host");
    EXPECT_EQ(d.title->text(), "Welcome to Velmora Host");
    EXPECT_TRUE(d.title->styleSheet().contains("color:#3366ff;"));
    EXPECT_TRUE(d.btn_tour->styleSheet().startsWith("QPushButton { background:#3366ff;"));
    EXPECT_TRUE(d.btn_tour->isDefault());
    EXPECT_FALSE(d.btn_videos->isDefault());
    EXPECT_EQ(d.btn_videos->text(), "Watch the video tutorials  (7 short videos, no internet needed)");
    ASSERT_FALSE(d.icon->pixmap().isNull());
    EXPECT_EQ(d.icon->pixmap().size(), QSize(56, 28));
    // Enter takes the tour.
    d.show();
    // The key goes to the dialog, not to a button: QDialog passes Return on to its default button,
    // which is why isDefault() on btn_tour matters.
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_EQ(d.choice, WelcomeDialog::TOUR);

    // No picture: an empty header picture, the rest as usual; the program's table has five rows.
    WelcomeDialog plain(&owner, ui::onboarding::_theme(nullptr), icon + QStringLiteral(".missing"),
                        int(ui::TUTORIALS.size()));
    EXPECT_TRUE(plain.icon->pixmap().isNull());
    EXPECT_EQ(plain.btn_videos->text(), "Watch the video tutorials  (5 short videos, no internet needed)");
    EXPECT_TRUE(plain.title->styleSheet().contains("color:#f0a020;"));
    // The button says what this copy holds.
    EXPECT_EQ(WelcomeDialog(&owner, t, icon, 5, 2).btn_videos->text(),
              "Watch the video tutorials  (2 of 5 in this copy, no internet needed for those)");
    EXPECT_EQ(WelcomeDialog(&owner, t, icon, 5, 0).btn_videos->text(),
              "Video tutorials  (not in this copy: a list and their web page)");
}

// The tutorials counted are the files that are there.
TEST(WelcomeDialog, CountsTheTutorialsThisCopyHolds) {
    const QString dir = test::make_temp_dir(QStringLiteral("tutorials"));
    ui::set_tutorials_dir(dir);
    EXPECT_EQ(ui::onboarding::tutorials_in_copy(), 0);
    // Rows 0 and 2 get real files, though empty ones, and row 1 only a folder, so the count has to
    // go from 0 to 2 and not to 3.
    for (int k : {0, 2}) {
        QFile f(QDir(dir).filePath(ui::TUTORIALS[k].file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir).mkpath(ui::TUTORIALS[1].file);  // a folder of that name is no video
    EXPECT_EQ(ui::onboarding::tutorials_in_copy(), 2);
    ui::set_tutorials_dir(QString());
}

// ---- the first start and the Help menu's welcome --------------------------------------------

TEST(FirstRun, WelcomeMatrix) {
    // Each row is one start or menu call with its answers scripted in advance. On a start,
    // existing folders or a set flag suppress the welcome; the menu shows it regardless. In these
    // rows the songs question follows only the videos choice without folders.
    struct Case {
        bool folders;
        bool seen;
        bool from_menu;
        const char* how;     // the welcome's answer ("" when it must not show)
        const char* answer;  // the "Add your songs" question's answer ("" when it must not ask)
        bool shown;
        QString status;
    } cases[] = {
        {true, false, false, "", "", false, {}},
        {false, true, false, "", "", false, {}},
        {false, false, false, "skip", "", true, SKIP_LINE},
        {false, false, false, "escape", "", true, SKIP_LINE},
        {true, true, true, "escape", "", true, {}},
        {true, true, true, "skip", "", true, {}},
        {false, false, false, "videos", "Yes", true, {}},
        {false, false, false, "videos", "No", true, {}},
        {true, true, true, "videos", "", true, {}},
        {false, false, false, "tour", "", true, {}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.how) + "/" + c.answer + (c.folders ? " folders" : "") +
                                 (c.seen ? " seen" : "") + (c.from_menu ? " menu" : "");
        test::HostWindow host(settings_json(c.folders, c.seen));
        ui::MainWindow& w = host.window();
        w.show();
        w.statusBar()->clearMessage();  // the window's own "Ready"
        const QString how = c.how;
        bool seen_while_open = false;
        // The dialogs block inside the call under test, so each answer is set up before it, in the
        // order they appear: welcome, tutorials, question, settings. Rows with an empty how set up
        // none, as no dialog is expected.
        if (!how.isEmpty())
            test::answer_modal<WelcomeDialog>([&](WelcomeDialog* d) {
                // Read while the welcome is still open: the flag has to be on disk before the user
                // answers, so a program ended at this point wouldn't greet again.
                seen_while_open = seen_on_disk(host);
                press(d, how);
            });
        if (how == "videos")
            test::answer_modal<VideoTutorialsDialog>([](VideoTutorialsDialog* d) { d->btn_close->click(); });
        QString asked;
        QString page;
        if (QString(c.answer) != "") {
            test::answer_modal<QMessageBox>([&](QMessageBox* box) {
                asked = box->windowTitle() + "|" + box->text();
                box->button(QString(c.answer) == "Yes" ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            if (QString(c.answer) == "Yes")
                test::answer_modal<SettingsDialog>([&](SettingsDialog* d) {
                    auto* tabs = d->findChild<QTabWidget*>();
                    if (tabs) page = tabs->tabText(tabs->currentIndex());
                    d->reject();
                });
        }

        bool shown = true;
        if (c.from_menu)
            test::probe(w).launchers().open_welcome();
        else
            shown = ui::maybe_first_run(&w);

        EXPECT_EQ(shown, c.shown) << name;
        if (!c.shown) {
            // Nothing read into the file, nothing written.
            EXPECT_EQ(seen_on_disk(host), c.seen) << name;
            EXPECT_EQ(host.settings()["onboarding_seen"] == json::Json(true), c.seen) << name;
        } else {
            // This tells something only for the first start, since the menu rows begin with the
            // flag already saved.
            EXPECT_TRUE(seen_while_open) << name;
            EXPECT_TRUE(seen_on_disk(host)) << name;
        }
        // The hint where to find the folders and the tour belongs to skipping the first start; the
        // same skip from the menu leaves the status bar empty.
        EXPECT_EQ(w.statusBar()->currentMessage(), c.status) << name;
        if (QString(c.answer) != "") {
            EXPECT_EQ(asked, "Add your songs|Ready to add your karaoke song folders now?") << name;
        }
        EXPECT_EQ(page, QString(c.answer) == "Yes" ? "Library" : "") << name;
        EXPECT_EQ(tour_of(w) != nullptr, how == "tour") << name;
        // Stopped with false, the tour counts as not finished and opens no finish page, for which
        // no answer is set up here.
        if (tour_of(w)) tour_of(w)->stop(false);
        EXPECT_EQ(tour_of(w), nullptr) << name;
    }
}

TEST(FirstRun, AFailedSaveStillShowsTheWelcome) {
    test::HostWindow host(settings_json(false, false));
    ui::MainWindow& w = host.window();
    // The window's first save goes out on the settings writer; on a busy machine it could land
    // after the removal and take the place of the folder.
    host.settings().flush();
    QFile::remove(host.settings().path());
    ASSERT_TRUE(QDir().mkpath(host.settings().path()));  // a folder where the file goes
    bool shown = false;
    bool save_failed_first = false;
    QStringList logged;
    const int sink = log::add_sink([&](const log::Record& r) { logged << r.text; });
    test::answer_modal<WelcomeDialog>([&](WelcomeDialog* d) {
        shown = true;
        // Checked from inside the dialog to prove the order: the save is tried, and has failed,
        // before the welcome opens.
        save_failed_first = logged.join('\n').contains("Could not save settings");
        d->btn_skip->click();
    });
    EXPECT_TRUE(ui::maybe_first_run(&w));
    log::remove_sink(sink);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(save_failed_first);
    EXPECT_EQ(host.settings()["onboarding_seen"], json::Json(true));  // kept for this run
    // No answer is set up for this call. It has to return false from the flag in memory, as the
    // one on disk could not be saved.
    EXPECT_FALSE(ui::maybe_first_run(&w));  // not again in the same run
    QDir(host.settings().path()).removeRecursively();
}

// ---- the tour slot and the end of a tour -----------------------------------------------------

TEST(TourSlot, ASecondStartKeepsTheRunningTourOnItsStep) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    w.resize(1400, 900);
    w.show();
    w.statusBar()->clearMessage();
    ui::start_tour(&w);
    QPointer<ui::onboarding::Tour> tour = tour_of(w);
    ASSERT_TRUE(tour);
    // Two steps forward make the difference visible: a tour kept running stays at 2, a restarted
    // one would be back at 0.
    tour->next();
    tour->next();
    test::probe(w).launchers().open_tour();
    EXPECT_EQ(tour_of(w), tour);
    EXPECT_EQ(tour->i, 2);
    EXPECT_EQ(w.findChildren<ui::onboarding::Tour*>().size(), 1);

    // Skipped: the slot is empty at once, nothing follows, and the next start begins afresh.
    tour->btn_skip->click();
    EXPECT_EQ(tour_of(w), nullptr);
    // No tip follows a skipped tour, though a host started the same way gets TIP_LINE after a
    // finished one.
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
    ui::start_tour(&w);
    ASSERT_TRUE(tour_of(w));
    EXPECT_NE(tour_of(w), tour);
    EXPECT_EQ(tour_of(w)->i, 0);
    tour_of(w)->stop(false);
}

TEST(TourSlot, AFinishedTourShowsTheFinishPageThenTheTutorialsThenTheTip) {
    // Both runs go the same way up to the end; only the tip depends on the folders, since it tells
    // the user to add some.
    for (const bool folders : {false, true}) {
        test::HostWindow host(settings_json(folders, true));
        ui::MainWindow& w = host.window();
        w.resize(1400, 900);
        w.show();
        w.statusBar()->clearMessage();
        ui::start_tour(&w);
        QPointer<ui::onboarding::Tour> tour = tour_of(w);
        ASSERT_TRUE(tour);
        while (tour->i < int(tour->steps.size()) - 1) tour->next();

        QStringList order;
        bool slot_empty_on_page = false;
        test::answer_modal<FinishDialog>([&](FinishDialog* d) {
            order << "finish";
            // The slot has to be free before the finish page opens, so a tour started from then on
            // isn't taken for a second start of the old one.
            slot_empty_on_page = (tour_of(w) == nullptr);
            // The tour is off the screen by now.
            EXPECT_TRUE(!tour || !tour->ov || !tour->ov->isVisible());
            d->btn_videos->click();
        });
        test::answer_modal<VideoTutorialsDialog>([&](VideoTutorialsDialog* d) {
            // The status text is stored with the entry, so the bare "videos:" expected below shows
            // that the tip was not yet there while the tutorials were open; it comes after they
            // close.
            order << "videos:" + w.statusBar()->currentMessage();
            d->reject();
        });
        // This one click runs the whole chain: it returns only after the finish page and the
        // tutorials have closed, so the order and the tip can be checked right away.
        tour->btn_next->click();  // Finish
        EXPECT_EQ(order, QStringList({"finish", "videos:"})) << folders;
        EXPECT_TRUE(slot_empty_on_page);
        EXPECT_EQ(w.statusBar()->currentMessage(), folders ? QString() : TIP_LINE);
    }
}

TEST(TourSlot, FinishPageAloneWhenNoTutorialsAreAskedFor) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    w.show();
    test::answer_modal<FinishDialog>([](FinishDialog* d) { d->btn_go->click(); });
    // Runs what follows a finished tour directly, with no tour on the window. No answer is set up
    // for a tutorials dialog, so btn_go must not lead to one. The window's earlier status message
    // isn't cleared first; the tip has to replace it.
    ui::_finish(&w);
    // No tutorials dialog came: the tip is there and no modal is left open.
    EXPECT_EQ(w.statusBar()->currentMessage(), TIP_LINE);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
}  // namespace VELMORA_UNITY_ID

// The spotlight tour over the real host window: the card's steps and buttons, the poll that
// notices a step is done, the Escape key, stepping aside for menus and dialogs, and ending it
// at awkward moments.

#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/onboarding/onboarding.h"
#include "velmora/ui/onboarding/finish.h"
#include "velmora/ui/onboarding/overlay.h"
#include "velmora/ui/onboarding/tour.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "tests/support/probes.h"

#include <QDialog>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::dialogs::SettingsDialog;
using velmora::ui::onboarding::Tour;

namespace {

// The host window shown at a size that fits every step, with a tour started on it.
struct Toured {
    explicit Toured(const QByteArray& settings = QByteArray()) : host(settings) {
        host->resize(1400, 900);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host.window()));
        ui::start_tour(&host.window());
        tour = ui::onboarding::running_tour(&host.window());
        EXPECT_NE(tour.data(), nullptr);
    }
    bool overlay_up() const { return tour && tour->ov && tour->ov->isVisible(); }
    test::HostWindow host;
    QPointer<Tour> tour;
};

QList<QShortcut*> escape_keys(ui::MainWindow& w, QShortcut* except = nullptr) {
    QList<QShortcut*> out;
    for (QShortcut* s : w.findChildren<QShortcut*>())
        if (s != except && s->keys() == QList<QKeySequence>{QKeySequence(Qt::Key_Escape)}) out << s;
    return out;
}

// True once `p` was deleted; deletions scheduled for later run here too.
template <class T>
bool gone(const QPointer<T>& p) {
    return test::wait_until(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return p.isNull();
        },
        5000);
}

}  // namespace

TEST(Tour, EightStepsOnTheCardWithBackNextAndFinish) {
    Toured r;
    Tour& t = *r.tour;
    ASSERT_EQ(t.steps.size(), 8u);
    EXPECT_TRUE(r.overlay_up());
    EXPECT_EQ(t.card->width(), 380);
    EXPECT_EQ(t.card->parentWidget(), t.ov.data());
    EXPECT_EQ(t.lbl_count->text(), "Getting started  \u2022  1 of 8");
    EXPECT_EQ(t.lbl_title->text(), "Add your songs");
    EXPECT_FALSE(t.btn_back->isEnabled());
    EXPECT_EQ(t.btn_next->text(), "Next");
    EXPECT_FALSE(t.btn_action->isHidden());
    EXPECT_EQ(t.btn_action->text(), "Add my song folders...");
    EXPECT_TRUE(t.lbl_ok->isHidden());                         // no folders yet
    EXPECT_EQ(t.btn_next->styleSheet(), "padding:6px 16px;");  // waiting for the host
    EXPECT_EQ(t.lbl_body->textFormat(), Qt::RichText);
    // The hole is the library panel grown by 6 px, the card beside it and clear of it.
    const QRect panel(test::probe(r.host.window()).lib_panel()->mapTo(&r.host.window(), QPoint(0, 0)), test::probe(r.host.window()).lib_panel()->size());
    EXPECT_EQ(t.ov->hole(), panel.adjusted(-6, -6, 6, 6) & QRect(QPoint(0, 0), r.host->size()));
    EXPECT_FALSE(t.card->geometry().intersects(t.ov->hole()));
    EXPECT_EQ(t.ov->geometry(), QRect(r.host->mapToGlobal(QPoint(0, 0)), r.host->size()));

    const QStringList titles = {"Add your songs",         "Find any song in a second", "Add your first singer",
                                "Give them a song",       "Run a fair rotation",       "Play, key and tempo",
                                "Put it on the bar TV",   "Airhorns and meme clips"};
    const QStringList actions = {"Add my song folders...", "", "", "", "", "", "Open Singer Display settings...", ""};
    const QString accent = t.t.value("accent");
    for (int n = 1; n < 8; ++n) {
        t.btn_next->click();
        ASSERT_EQ(t.i, n);
        EXPECT_EQ(t.lbl_title->text(), titles[n]);
        EXPECT_EQ(t.lbl_count->text(), QStringLiteral("Getting started  \u2022  %1 of 8").arg(n + 1));
        EXPECT_EQ(!t.btn_action->isHidden(), !actions[n].isEmpty()) << n;
        if (!actions[n].isEmpty()) {
            EXPECT_EQ(t.btn_action->text(), actions[n]);
        }
        EXPECT_TRUE(t.btn_back->isEnabled());
        if (n != 2) {  // steps without a done test: Next stands out at once, no done mark
            EXPECT_TRUE(t.btn_next->styleSheet().startsWith("QPushButton { background:" + accent)) << n;
            EXPECT_TRUE(t.lbl_ok->isHidden());
        }
        EXPECT_EQ(t.card->width(), 380);
    }
    EXPECT_EQ(t.btn_next->text(), "Finish");
    // Each step spotlights its own control: step 8 the soundboard dock.
    QDockWidget* pads = test::probe(r.host.window()).window_layout().docks().value("soundboard");
    ASSERT_NE(pads, nullptr);
    EXPECT_EQ(t.ov->hole(),
              QRect(pads->mapTo(&r.host.window(), QPoint(0, 0)), pads->size()).adjusted(-6, -6, 6, 6) &
                  QRect(QPoint(0, 0), r.host->size()));

    t.btn_back->click();
    EXPECT_EQ(t.i, 6);
    t.btn_next->click();
    QSignalSpy done(r.tour.data(), &Tour::finished);
    // Finishing opens the finish page, modal, before the click returns.
    bool finish_page = false;
    test::answer_modal<ui::onboarding::FinishDialog>([&](ui::onboarding::FinishDialog* d) {
        finish_page = true;
        d->btn_go->click();
    });
    t.btn_next->click();  // Finish
    EXPECT_TRUE(finish_page);
    ASSERT_EQ(done.count(), 1);
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_EQ(t.i, 7);
    EXPECT_TRUE(gone(r.tour));  // the ended tour goes
    EXPECT_EQ(ui::onboarding::running_tour(&r.host.window()), nullptr);
}

TEST(Tour, BackOnTheFirstStepAndASecondStartChangeNothing) {
    Toured r;
    r.tour->lbl_title->setText("marker");
    r.tour->back();
    EXPECT_EQ(r.tour->i, 0);
    EXPECT_EQ(r.tour->lbl_title->text(), "marker");  // not redrawn
    ui::start_tour(&r.host.window());
    EXPECT_EQ(r.host->findChildren<Tour*>().size(), 1);
}

TEST(Tour, FolderSavedThroughStepOneIsAnnouncedAndMovesOn) {
    Toured r;
    QTemporaryDir songs;
    bool hidden_meanwhile = false;
    test::answer_modal<SettingsDialog>([&](SettingsDialog* d) {
        hidden_meanwhile = !r.tour->ov->isVisible();
        EXPECT_TRUE(d->folder_list->isVisible());  // opened on the Library page
        d->folder_list->addItem(songs.path());
        d->save_settings();
    });
    r.tour->btn_action->click();
    EXPECT_TRUE(hidden_meanwhile);
    // Back 150 ms later without "Already done"; the next poll says it is done.
    ASSERT_TRUE(test::wait_until([&] { return r.overlay_up(); }));
    EXPECT_EQ(r.tour->i, 0);
    ASSERT_TRUE(test::wait_until([&] { return r.tour->lbl_ok->text() == "\u2713 Nice, that's done."; }));
    EXPECT_TRUE(r.tour->btn_next->styleSheet().contains("font-weight:bold"));
    EXPECT_EQ(r.tour->i, 0);
    ASSERT_TRUE(test::wait_until([&] { return r.tour->i == 1; }));
    EXPECT_EQ(r.tour->lbl_title->text(), "Find any song in a second");
}

TEST(Tour, StepSevenOpensTheSingerDisplayPage) {
    Toured r;
    for (int n = 0; n < 6; ++n) r.tour->next();
    QString page;
    test::answer_modal<SettingsDialog>([&](SettingsDialog* d) {
        auto* tabs = d->findChild<QTabWidget*>();
        if (tabs) page = tabs->tabText(tabs->currentIndex());
        d->reject();
    });
    r.tour->btn_action->click();
    EXPECT_EQ(page, "Singer Display");
    EXPECT_TRUE(test::wait_until([&] { return r.overlay_up(); }));
    EXPECT_EQ(r.tour->i, 6);
    EXPECT_TRUE(r.tour->lbl_ok->isHidden());
}

TEST(Tour, StepsDoneBeforeTheyShowWaitForNext) {
    QTemporaryDir songs;
    Toured r(QStringLiteral(R"({"library_folders": ["%1"]})").arg(songs.path()).toUtf8());
    EXPECT_EQ(r.tour->lbl_ok->text(), "\u2713 Already done.");
    EXPECT_FALSE(r.tour->lbl_ok->isHidden());
    EXPECT_TRUE(r.tour->btn_next->styleSheet().contains("font-weight:bold"));
    // A singer added during step 1 makes step 3 already done when it comes up. A step moves on
    // by itself only from a look that finds it newly done ("Nice, that's done."): after the next
    // look, each still says "Already done." and stays.
    QSignalSpy looks(r.tour->poll, &QTimer::timeout);
    ASSERT_TRUE(r.host.show().add_singer("Ada"));
    ASSERT_TRUE(test::wait_until([&] { return looks.count() >= 1; }));
    EXPECT_EQ(r.tour->i, 0);
    EXPECT_EQ(r.tour->lbl_ok->text(), "\u2713 Already done.");
    r.tour->next();
    r.tour->next();
    EXPECT_EQ(r.tour->lbl_ok->text(), "\u2713 Already done.");
    looks.clear();
    ASSERT_TRUE(test::wait_until([&] { return looks.count() >= 1; }));
    EXPECT_EQ(r.tour->i, 2);
    EXPECT_EQ(r.tour->lbl_ok->text(), "\u2713 Already done.");
}

TEST(Tour, ASingerAddedOnStepThreeMovesOnUnlessNextComesFirst) {
    Toured r;
    r.tour->next();
    r.tour->next();
    EXPECT_TRUE(r.tour->lbl_ok->isHidden());
    QLineEdit* box = test::probe(r.host.window()).widgets().rotation.add_singer_edit;
    EXPECT_EQ(r.tour->ov->hole(),
              QRect(box->mapTo(&r.host.window(), QPoint(0, 0)), box->size()).adjusted(-6, -6, 6, 6));
    const std::optional<qint64> ada = r.host.show().add_singer("Ada");
    ASSERT_TRUE(ada);
    ASSERT_TRUE(test::wait_until([&] { return r.tour->_done_shown; }));
    EXPECT_EQ(r.tour->lbl_ok->text(), "\u2713 Nice, that's done.");
    ASSERT_TRUE(test::wait_until([&] { return r.tour->i == 3; }));

    // Again on step 3, Ada gone from the rotation, then a singer added: Next during the wait
    // cancels the pending advance.
    r.host.show().remove_from_rotation(*ada);
    r.tour->back();
    EXPECT_FALSE(r.tour->_done_shown);
    ASSERT_TRUE(r.host.show().add_singer("Bo"));
    ASSERT_TRUE(test::wait_until([&] { return r.tour->_done_shown; }));
    EXPECT_EQ(r.tour->lbl_ok->text(), "\u2713 Nice, that's done.");  // the advance is pending
    r.tour->next();
    r.tour->next();
    EXPECT_EQ(r.tour->i, 4);
    ASSERT_TRUE(test::wait_for_timers(1400));  // the tour's own 1.4 s advance timer has fired
    EXPECT_EQ(r.tour->i, 4);
}

TEST(Tour, EscapeIsTheToursWhileItRunsAndComesBackAfter) {
    test::HostWindow host;
    QList<QShortcut*> own = escape_keys(host.window());
    ASSERT_EQ(own.size(), 1);  // one Escape binding on the window: no ambiguity with the tour's
    // A second, already disabled Escape key stays disabled afterwards.
    auto* off = new QShortcut(QKeySequence(Qt::Key_Escape), &host.window());
    off->setEnabled(false);
    host->show();
    ui::start_tour(&host.window());
    QPointer<Tour> tour = ui::onboarding::running_tour(&host.window());
    ASSERT_TRUE(tour);
    EXPECT_FALSE(own[0]->isEnabled());
    ASSERT_TRUE(tour->esc);
    EXPECT_EQ(tour->esc->context(), Qt::ApplicationShortcut);

    // Esc while a modal box is up belongs to the box.
    bool still_running = false;
    test::answer_modal<QMessageBox>([&](QMessageBox* box) {
        Q_EMIT tour->esc->activated();
        still_running = tour && !tour->stopped();
        box->accept();
    });
    QMessageBox::information(&host.window(), "Box", "text");
    EXPECT_TRUE(still_running);

    QSignalSpy done(tour.data(), &Tour::finished);
    Q_EMIT tour->esc->activated();
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done.first().first().toBool());
    EXPECT_TRUE(own[0]->isEnabled());
    EXPECT_FALSE(off->isEnabled());
    EXPECT_TRUE(gone(tour));
    EXPECT_EQ(escape_keys(host.window(), off).size(), 1);  // the tour's own key is gone
}

TEST(Tour, StepsAsideForMenusDialogsAndAMinimisedWindow) {
    Toured r;
    ASSERT_TRUE(r.overlay_up());

    QMenu menu(&r.host.window());
    menu.addAction("x");
    menu.popup(r.host->mapToGlobal(QPoint(50, 50)));
    r.tour->place();
    EXPECT_FALSE(r.overlay_up());
    menu.close();
    EXPECT_TRUE(test::wait_until([&] { return r.overlay_up(); }));

    QDialog side(&r.host.window());
    side.show();
    EXPECT_TRUE(test::wait_until([&] { return !r.overlay_up(); }));
    side.hide();
    EXPECT_TRUE(test::wait_until([&] { return r.overlay_up(); }));

    bool hidden_under_modal = false;
    test::answer_modal<QMessageBox>([&](QMessageBox* box) {
        hidden_under_modal = test::wait_until([&] { return !r.overlay_up(); });
        box->accept();
    });
    QMessageBox::information(&r.host.window(), "Box", "text");
    EXPECT_TRUE(hidden_under_modal);
    EXPECT_TRUE(test::wait_until([&] { return r.overlay_up(); }));

    r.host->showMinimized();
    EXPECT_TRUE(test::wait_until([&] { return !r.overlay_up(); }));
    r.host->showNormal();
    EXPECT_TRUE(test::wait_until([&] { return r.overlay_up(); }));

    // The overlay follows a resized window (held at a size past the test screen's edges).
    ASSERT_TRUE(test::hold_off_screen_pull_back(r.host.window()));
    r.host->resize(1500, 950);
    EXPECT_TRUE(test::wait_until([&] { return r.tour->ov->size() == QSize(1500, 950); }));
    EXPECT_EQ(r.tour->ov->mask(), QRegion(0, 0, 1500, 950).subtracted(QRegion(r.tour->ov->hole())));
}

// True once `tour`, ended, has been deleted (its deletion waits for the event loop).
bool gone(const QPointer<Tour>& tour) {
    return test::wait_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tour.isNull();
    });
}

TEST(Tour, SkippedRightAfterAnActionOrADoneStepNothingComesBack) {
    {
        Toured r;
        test::answer_modal<SettingsDialog>([](SettingsDialog* d) { d->reject(); });
        r.tour->btn_action->click();  // the re-show is now 150 ms away
        QPointer<ui::onboarding::detail::Overlay> ov = r.tour->ov;
        r.tour->btn_skip->click();
        // Its timers go with the tour, so once it is gone nothing can bring the overlay back.
        EXPECT_TRUE(gone(r.tour));
        EXPECT_FALSE(ov);
    }
    {
        Toured r;
        r.tour->next();
        r.tour->next();
        ASSERT_TRUE(r.host.show().add_singer("Ada"));
        ASSERT_TRUE(test::wait_until([&] { return r.tour->_done_shown; }));
        QPointer<ui::onboarding::detail::Overlay> ov = r.tour->ov;
        r.tour->btn_skip->click();  // the advance is now under 1400 ms away
        EXPECT_TRUE(gone(r.tour));
        EXPECT_FALSE(ov);
    }
}

TEST(Tour, AnActionThatThrowsStillBringsTheStepBack) {
    Toured r;
    r.tour->steps[0].action->second = [] { throw std::runtime_error("boom"); };
    EXPECT_THROW(r.tour->do_action(), std::runtime_error);
    EXPECT_FALSE(r.overlay_up());
    EXPECT_TRUE(test::wait_until([&] { return r.overlay_up(); }));
    // A target that throws gives no spotlight: the card is centred.
    r.tour->steps[0].target = []() -> QWidget* { throw std::runtime_error("gone"); };
    r.tour->place();
    EXPECT_TRUE(r.tour->ov->hole().isNull());
    const QSize s = r.host->size();
    EXPECT_EQ(r.tour->card->pos(),
              QPoint((s.width() - 380) / 2, (s.height() - r.tour->card->height()) / 2));
}

TEST(Tour, FloatedDockGivesNoSpotlightAndTheWatchNeverEatsEvents) {
    Toured r;
    for (int n = 0; n < 5; ++n) r.tour->next();  // step 6: the Controls dock
    QDockWidget* controls = test::probe(r.host.window()).window_layout().docks().value("controls");
    ASSERT_NE(controls, nullptr);
    EXPECT_FALSE(r.tour->ov->hole().isNull());
    controls->setFloating(true);
    r.tour->place();
    EXPECT_TRUE(r.tour->ov->hole().isNull());
    const QSize s = r.host->size();
    EXPECT_EQ(r.tour->card->pos(), QPoint((s.width() - 380) / 2, (s.height() - r.tour->card->height()) / 2));
    // Placing again with nothing changed keeps everything where it is.
    const QRect geo = r.tour->ov->geometry();
    const QPoint at = r.tour->card->pos();
    r.tour->place();
    EXPECT_EQ(r.tour->ov->geometry(), geo);
    EXPECT_EQ(r.tour->card->pos(), at);

    QEvent move(QEvent::Move), key(QEvent::KeyPress);
    EXPECT_FALSE(r.tour->eventFilter(&r.host.window(), &move));
    EXPECT_FALSE(r.tour->eventFilter(&r.host.window(), &key));
    EXPECT_FALSE(r.tour->eventFilter(test::probe(r.host.window()).widgets().library.search, &move));
}
}  // namespace VELMORA_UNITY_ID

// The window's side of updates (the prompt rules, the answers of the offer) and the Help box
// and free-tool commands.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/url_recorder.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/base/version.h"
#include "velmora/config/paths.h"
#include "velmora/update/download.h"
#include "velmora/update/feed.h"
#include "velmora/update/installer.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/update/update_dialog.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/update/update_offers.h"
#include "velmora/ui/main_window/admin/window_launchers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::json::Json;
using velmora::ui::MainWindow;
using velmora::ui::dialogs::UpdateDialog;

namespace {

// Watches for the window's modal boxes: records each message box as "title|text" and closes
// it; answers each offer dialog with `answer` (recorded as "offer").
struct BoxWatch {
    explicit BoxWatch(std::function<void(UpdateDialog*)> a = {}) : answer(std::move(a)) {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                seen << box->windowTitle() + "|" + box->text();
                box->done(QMessageBox::Ok);
            } else if (auto* d = qobject_cast<UpdateDialog*>(w)) {
                seen << QStringLiteral("offer");
                if (answer) answer(d);
                else d->reject();
            }
        });
        timer.start(5);
    }
    QTimer timer;
    std::function<void(UpdateDialog*)> answer;
    QStringList seen;
};

const Json FEED = {{"version", "9.0"}, {update::FEED_ENTRY, {{"url", "https://x.invalid/a"}}}};

}  // namespace

TEST(UpdatePrompts, ResultsAndWhenTheOfferOpens) {
    enum State { Idle, Loaded, Started, Modal };
    struct Row {
        bool manual;
        const char* result;  // "up", "failed", "found", "skipped"
        State state;
        QStringList seen;    // boxes shown and offers opened while the result is handled
        bool button;         // the update button afterwards
        bool pending;
    };
    const QString latest = QStringLiteral("Updates|You have the latest version (") + APP_VERSION + ").";
    const Row rows[] = {
        {true, "up", Idle, {latest}, false, false},
        {true, "up", Loaded, {latest}, false, false},
        {false, "up", Idle, {}, false, false},
        {true, "failed", Modal, {"Updates|No luck <b>here</b>"}, false, false},
        {false, "failed", Idle, {}, false, false},
        {true, "found", Idle, {"offer"}, true, true},      // answered later: waits for the host
        {true, "found", Loaded, {}, true, true},           // our choice: the button shows it
        {true, "found", Modal, {}, false, true},           // the tick offers it once the box closes
        {false, "found", Idle, {"offer"}, true, true},
        {false, "found", Started, {}, true, true},
        {false, "found", Loaded, {}, true, true},
        {false, "found", Modal, {}, false, true},
        {false, "skipped", Idle, {}, false, false},
        {true, "skipped", Idle, {"offer"}, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.manual ? "manual " : "automatic ") + r.result + " state " + std::to_string(r.state));
        test::HostWindow host(R"({"check_updates": false, "skip_version": "9.0x"})");
        MainWindow& w = host.window();
        if (std::string(r.result) == "skipped") host.settings().set("skip_version", "9.0");
        test::probe(w).playback()->seam().loaded = r.state == Loaded;
        test::probe(w.turns()).set_show_started(r.state == Loaded || r.state == Started);
        QDialog other(&w);
        other.setModal(true);
        if (r.state == Modal) {
            other.show();
            ASSERT_TRUE(test::wait_until([&] { return QApplication::activeModalWidget() == &other; }));
        }
        BoxWatch watch;
        test::probe(test::probe(w).updates()).set_manual_update_check(r.manual);
        const std::string res = r.result;
        if (res == "up") test::probe(w).updates().on_up_to_date(QString::fromLatin1(APP_VERSION));
        else if (res == "failed") test::probe(w).updates().on_update_failed("No luck <b>here</b>");
        else test::probe(w).updates().on_update_available(FEED);
        EXPECT_EQ(watch.seen, r.seen);
        EXPECT_EQ(test::probe(w).updates().button()->isVisibleTo(&w), r.button);
        EXPECT_EQ(test::probe(test::probe(w).updates()).pending_update().has_value(), r.pending);
        if (r.pending) {
            EXPECT_EQ(test::probe(w).updates().button()->text(), "⬆ Update 9.0 ready");
        }
        if (r.state == Modal && r.pending) {
            other.close();
            EXPECT_TRUE(test::wait_until([&] { return watch.seen.contains("offer"); })) << "offered from the tick";
        }
        test::probe(w).playback()->seam().loaded = false;
    }
}

// A newer version whose feed names no package for this computer's release: the quiet check tells
// it once for each version (the next start's check says nothing of it), a manual check every
// time; nothing is offered.
TEST(UpdatePrompts, ANewVersionWithoutThisReleasesPackageIsToldOnce) {
    test::HostWindow host(R"({"check_updates": false})");
    MainWindow& w = host.window();
    const QString text = QStringLiteral("Velmora Host %1 is out, but not for Debian 14, so it can't be installed on this computer.");
    struct Step {
        bool manual;
        const char* version;
        bool told;
    };
    const Step steps[] = {{false, "9.0", true}, {false, "9.0", false}, {true, "9.0", true}, {false, "9.1", true}};
    for (const Step& st : steps) {
        SCOPED_TRACE(std::string(st.manual ? "manual " : "automatic ") + st.version);
        BoxWatch watch;
        test::probe(test::probe(w).updates()).set_manual_update_check(st.manual);
        test::probe(w).updates().on_no_package(QString::fromLatin1(st.version), text.arg(QLatin1String(st.version)));
        EXPECT_EQ(watch.seen, st.told ? QStringList{"Updates|" + text.arg(QLatin1String(st.version))} : QStringList());
        EXPECT_FALSE(test::probe(test::probe(w).updates()).pending_update().has_value());
        EXPECT_FALSE(test::probe(w).updates().button()->isVisibleTo(&w));
    }
    EXPECT_EQ(host.settings().get("update_no_package_told"), "9.1");
}

// An update the last run handed to the package tool that did not install: the reopened window
// says why in one sentence, and the log the same, before any offer (one found while the box is
// open waits for it); the result is told once.
TEST(UpdatePrompts, AnUpdateThatDidNotInstallIsToldBeforeAnyOffer) {
    log::setup_logging(config::LOG_DIR());
    const test::LogMark mark;
    const QString why = QStringLiteral("The update wasn't installed: another program is installing updates; try again in a "
                                       "few minutes.");
    const QString result = update::update_install_places().result_file;
    test::write_file(result, QByteArray(R"({"status": 100, "output": ["E: Could not get lock"], "message": ")") +
                                 why.toUtf8() + "\"}");
    QStringList seen;
    test::HostWindow* window = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            seen << box->windowTitle() + "|" + box->text();
            // The first check finds an update while the box is still open.
            if (window) test::probe(window->window()).updates().on_update_available(FEED);
            box->done(QMessageBox::Ok);
        } else if (auto* d = qobject_cast<UpdateDialog*>(w)) {
            seen << QStringLiteral("offer");
            d->reject();
        }
    });
    watch.start(5);
    {
        test::HostWindow host(R"({"check_updates": false})");
        window = &host;
        host.window().show();
        ASSERT_TRUE(test::wait_until([&] { return seen.size() == 2; })) << seen.join(" / ").toStdString();
        EXPECT_EQ(seen, QStringList({"Update|" + why, "offer"}));
        EXPECT_TRUE(mark.text().contains(" WARNING [MainThread] velmora.updater: " + why + "\n")) << mark.text().toStdString();
        EXPECT_FALSE(QFileInfo::exists(result));
        window = nullptr;
    }
    {  // The next start has nothing to tell.
        test::HostWindow host(R"({"check_updates": false})");
        host.window().show();
        EXPECT_TRUE(test::wait_for_zero_timers());
        EXPECT_EQ(seen.size(), 2);
    }
    log::shutdown_logging();
}

// The reopened window tells what the last helper left: an update installed as offered on the
// status line and in the log (no box); a mark of a helper that was ended before its result, in a
// box, as the update that did not finish with what dpkg-query reports (the package is not
// installed here). Each is told once.
TEST(UpdatePrompts, AnUpdateInstalledOrUnfinishedIsToldAsDpkgSays) {
    log::setup_logging(config::LOG_DIR());
    const QString result = update::update_install_places().result_file;
    struct Case {
        QByteArray record;
        QString said;
        bool box;
    };
    const Case cases[] = {
        {R"({"state": "done", "status": 0, "output": [], "message": "Velmora Host was updated to 9.0.", "installed": "9.0", "updated": true})",
         "Velmora Host was updated to 9.0.", false},
        {R"({"state": "started", "offered": "9.0", "from": "1.0"})",
         "The update wasn't installed: the update did not finish; the system's package tool reports Velmora Host not installed.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        const test::LogMark mark;
        test::write_file(result, c.record);
        QStringList boxes;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        watch.start(5);
        test::HostWindow host(R"({"check_updates": false})");
        host.window().show();
        ASSERT_TRUE(test::wait_until([&] { return mark.text().contains("velmora.updater: " + c.said + "\n"); }))
            << mark.text().toStdString();
        if (c.box) {
            ASSERT_TRUE(test::wait_until([&] { return !boxes.isEmpty(); }));
            EXPECT_EQ(boxes, QStringList{c.said});
        } else {
            EXPECT_TRUE(test::wait_for_zero_timers());
            EXPECT_EQ(boxes, QStringList());
            EXPECT_TRUE(mark.text().contains("status: " + c.said)) << mark.text().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(result)) << "told once";
    }
    log::shutdown_logging();
}

TEST(UpdatePrompts, AnswersOfTheOffer) {
    test::HostWindow host(R"({"check_updates": false})");
    MainWindow& w = host.window();
    w.show();

    {  // Skip: stored and saved; nothing pending.
        BoxWatch watch([](UpdateDialog* d) { d->skip(); });
        test::probe(test::probe(w).updates()).set_manual_update_check(true);
        test::probe(w).updates().on_update_available(FEED);
        EXPECT_EQ(watch.seen, QStringList{"offer"});
        EXPECT_FALSE(test::probe(test::probe(w).updates()).pending_update());
        EXPECT_FALSE(test::probe(w).updates().button()->isVisible());
        EXPECT_EQ(host.settings().get("skip_version"), "9.0");
        host.settings().flush();
        bool saved = false;
        for (const QString& f : QDir(host.folder()).entryList(QDir::Files))
            saved = saved || test::read_text(QDir(host.folder()).filePath(f)).contains("\"skip_version\": \"9.0\"");
        EXPECT_TRUE(saved);
    }
    const QString installer = test::write_file(test::make_temp_dir("inst") + "/Setup.exe", "MZ");
    bool install_offered = true;
    auto installed = [&](UpdateDialog* d) {
        install_offered = !d->btn_install->isHidden();
        d->result_action = QStringLiteral("installed");
        d->path = installer;
        d->accept();
    };
    {  // Installed, but this copy runs from its build folder, not from the package: nothing is
       // started, the warning names the file; the window stays.
        BoxWatch watch(installed);
        test::probe(w).updates().on_update_available(FEED);
        ASSERT_TRUE(test::wait_until([&] { return watch.seen.size() == 2; }));
        EXPECT_EQ(watch.seen[1], "Update|Couldn't start the installer:\nThis copy of Velmora Host was not installed from its "
                                 "package, so it can't install updates itself.\n\nYou can run it yourself from:\n" +
                                     installer);
        EXPECT_FALSE(install_offered) << "a copy not run from its package is offered an install";
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(test::probe(test::probe(w).updates()).pending_update());
    }
    {  // A song started while the dialog was open: not installed, nothing left.
        BoxWatch watch([&](UpdateDialog* d) {
            test::probe(w).playback()->seam().loaded = true;
            installed(d);
        });
        test::probe(w).updates().on_update_available(FEED);
        ASSERT_TRUE(test::wait_until([&] { return watch.seen.size() == 2; }));
        EXPECT_EQ(watch.seen[1], "Update|A song started - the update will install after the show. Use Help > Check for Updates.");
        EXPECT_FALSE(test::probe(w).updates().button()->isVisible());
    }
    {  // The button during a song, then between songs; "later" sets the snooze.
        BoxWatch watch;
        test::probe(test::probe(w).updates()).set_manual_update_check(false);
        test::probe(w.turns()).set_show_started(true);
        Json newer = FEED;
        newer["version"] = "9.1";  // 9.0 is skipped by now
        test::probe(w).updates().on_update_available(newer);  // after the show began: the button only
        ASSERT_TRUE(test::probe(w).updates().button()->isVisible());
        test::probe(w).updates().update_button_clicked();
        EXPECT_EQ(watch.seen, QStringList{"Update|A song is playing. Click this again between songs or after the show to "
                                          "install the update."});
        test::probe(w).playback()->seam().loaded = false;
        test::probe(w).updates().update_button_clicked();
        EXPECT_EQ(watch.seen.last(), "offer");
        EXPECT_TRUE(test::probe(test::probe(w).updates()).update_snoozed());
        EXPECT_TRUE(test::probe(w).updates().button()->isVisible());
    }
}

TEST(UpdatePrompts, ManualCheckAgainstTheFeed) {
    if (!test::test_pki().ok) GTEST_SKIP() << "no test certificates";
    test::HttpsServer server;
    ASSERT_TRUE(server.ok());
    server.set_fallback(test::Reply::with(200, QByteArray::fromStdString(json::dumps(FEED))));
    test::HostWindow host(QByteArray(R"({"check_updates": true, "update_feed": ")") + server.url().toUtf8() + "/feed\"}");
    MainWindow& w = host.window();
    BoxWatch watch;
    // The automatic check runs 4 s after start and offers (answered later).
    ASSERT_TRUE(test::wait_until([&] { return watch.seen.contains("offer"); }, 20000));
    EXPECT_EQ(server.received().size(), 1);
    watch.seen.clear();
    test::probe(w).updates().check_for_updates(true);
    ASSERT_TRUE(test::wait_until([&] { return !watch.seen.isEmpty(); }, 20000));
    EXPECT_EQ(watch.seen, QStringList{"offer"});
}

TEST(HelpCommands, AboutAndFreeTools) {
    test::HostWindow host(R"({"check_updates": false})");
    MainWindow& w = host.window();
    BoxWatch watch;
    test::probe(w).launchers().show_about();
    ASSERT_EQ(watch.seen.size(), 1);
    EXPECT_EQ(watch.seen[0], "Velmora Host|Velmora Host " + QString::fromLatin1(APP_VERSION) +
                                 "\nKaraoke hosting by Velmora.\n\nData folder:\n" + QDir::toNativeSeparators(config::DATA_DIR()));

    const QString tools = QDir(config::ASSETS_DIR()).filePath("tools");
    const bool have_poster = QFileInfo::exists(QDir(tools).filePath("poster.html"));
    {
        test::UrlRecorder urls({"http", "https", "file"});
        test::probe(w).launchers().open_free_tool("poster.html");
        test::probe(w).launchers().open_free_tool("nothing-here.html");
        ASSERT_EQ(urls.opened().size(), 2);
        if (have_poster) {
            EXPECT_EQ(urls.opened()[0], QUrl::fromLocalFile(QDir(tools).filePath("poster.html")));
        }
        EXPECT_EQ(urls.opened()[1].toString(), config::SITE_URL + "nothing-here");
        EXPECT_EQ(watch.seen.size(), 1);
    }
    {  // An opener that fails: the address in a box.
        test::UrlRecorder other({"mailto"});
        watch.seen.clear();
        QDesktopServices::setUrlHandler("https", nullptr, nullptr);
        test::probe(w).launchers().open_free_tool("missing.html");
        if (!watch.seen.isEmpty()) {
            EXPECT_EQ(watch.seen[0], "Free KJ Tools|Open this in your web browser:\n" + config::SITE_URL + "missing");
        }
    }
}
}  // namespace VELMORA_UNITY_ID

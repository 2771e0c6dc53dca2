// The Song Maker's windows on the real host window: the link dialog, the strip and the jobs
// window behind its "Details" button.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/https_server.h"
#include "tests/support/wait.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/song_maker/banner.h"
#include "velmora/ui/song_maker/connect.h"
#include "velmora/ui/song_maker/jobs_window.h"
#include "velmora/ui/song_maker/song_maker.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::song_maker;

TEST(SongMakerWindows, EachLinkDialogIsItsOwnAndGoesAwayWhenClosed) {
    test::HostWindow host;
    ui::MainWindow& win = host.window();
    win.show();
    // One dialog is opened by the window's own command and the other by calling open_connect
    // directly. Both must appear, so the second call may not reuse or raise the first dialog.
    test::probe(win).song_maker_link().open_studio_connect();
    open_connect(test::probe(win).song_maker_link(), &win, [] {});
    QList<ConnectStudioDialog*> dialogs = win.findChildren<ConnectStudioDialog*>();
    ASSERT_EQ(dialogs.size(), 2);
    // Closing deletes a dialog, which leaves its raw pointer in the list dangling. From here on
    // the closing steps use only these guarded pointers.
    QPointer<ConnectStudioDialog> first(dialogs[0]), second(dialogs[1]);
    for (auto* d : dialogs) {
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->parentWidget(), &win);
        // Comparing addresses shows that the dialog works on the host's own settings object and
        // not on a copy, so a key it stores is seen by the rest of the window.
        EXPECT_EQ(&d->settings, &host.settings());
        EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
    }
    first->close();
    ASSERT_TRUE(test::wait_until([&] { return first.isNull(); }));
    // Closing one dialog must leave the other alive.
    EXPECT_FALSE(second.isNull());
    second->close();
    ASSERT_TRUE(test::wait_until([&] { return second.isNull(); }));
}

TEST(SongMakerWindows, TheStripsDetailsOpensTheOneJobsWindow) {
    test::HostWindow host;
    ui::MainWindow& win = host.window();
    win.show();
    velmora::song_maker::SongMaker& maker = get_maker(test::probe(win).song_maker_link());
    auto job = std::make_shared<velmora::song_maker::Job>(QStringLiteral("Band"), QStringLiteral("Hit"),
                                                          QStringLiteral("/m/x.mp3"), QString(), false,
                                                          QStringLiteral("Sam"), QStringLiteral("/out"));
    // The job is put straight into the list and never started, so this test needs no studio. That
    // is also why ensure_banner() is called by hand.
    maker.jobs << job;
    maker.ensure_banner();
    auto* banner = qobject_cast<SongMakerBanner*>(maker.banner);
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(win.toolBarArea(banner), Qt::TopToolBarArea);
    QPushButton* details = nullptr;
    // The button is found by its visible text, so renaming it makes the check below fail rather
    // than the click crash on a null pointer.
    for (auto* b : banner->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Details")) details = b;
    ASSERT_NE(details, nullptr);
    details->click();
    JobsDialog* jobs = test::probe(test::probe(win).song_maker_link()).songmaker_jobs();
    ASSERT_NE(jobs, nullptr);
    EXPECT_TRUE(jobs->isVisible());
    EXPECT_EQ(jobs->parentWidget(), &win);
    jobs->close();
    // Unlike the link dialog, this window is only hidden by close(). The pointer stays valid, and
    // opening it again must show the same object.
    EXPECT_FALSE(jobs->isVisible());
    test::probe(win).song_maker_link().open_song_maker_jobs();
    EXPECT_EQ(test::probe(test::probe(win).song_maker_link()).songmaker_jobs(), jobs);
    EXPECT_TRUE(jobs->isVisible());
    // One row for the single job put into the maker's list above.
    EXPECT_EQ(jobs->table->rowCount(), 1);
}

TEST(SongMakerWindows, TheWindowsConnectCommandLinksTheAccountAndShowsItsCredits) {
    test::HttpsServer studio(false, true);
    ASSERT_TRUE(studio.ok());
    // Three answers in the order the dialog asks: the code with its page and secret, the approval
    // with the key, and the credits.
    studio.push(test::Reply::with(
        200, "{\"code\": \"K-1\", \"url\": \"" + studio.url().toUtf8() + "/go\", \"secret\": \"s\"}"));
    studio.push(test::Reply::with(200, R"({"status": "approved", "key": "sk-5", "email": "kj@bar.example"})"));
    studio.push(test::Reply::with(200, R"({"credits": 2.5})"));
    test::HostWindow host(QStringLiteral(R"({"studio_cloud_url": "%1"})").arg(studio.url()).toUtf8());
    ui::MainWindow& win = host.window();
    win.show();
    test::probe(win).song_maker_link().open_studio_connect();
    auto dialogs = win.findChildren<ConnectStudioDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    ConnectStudioDialog* d = dialogs[0];
    QList<QUrl> opened;
    // Set before the click, so the page's address is recorded and no browser is started.
    d->open_url = [&](const QUrl& u) { opened << u; };
    // Each wait() needs a new signal, so the first covers the request made by the click and the
    // second the one made by poll().
    QSignalSpy answered(d, &ConnectStudioDialog::request_finished);
    d->btn->click();
    ASSERT_TRUE(answered.wait(30000));
    ASSERT_EQ(opened.size(), 1);
    // Called directly, so the test chooses when the approval is asked for.
    d->poll();
    ASSERT_TRUE(answered.wait(30000));
    EXPECT_EQ(host.settings().get("studio_key"), "sk-5");
    // The credits come from a further request after the key is stored, so the label may not show
    // them yet when the second signal arrives. The test therefore waits for the text "2.5 song
    // credits left".
    ASSERT_TRUE(test::wait_until([&] { return d->lbl->text().contains(QStringLiteral("2.5 song credits left")); }, 15000));
    EXPECT_TRUE(d->lbl->text().startsWith(QStringLiteral("✅ Connected to <b>kj@bar.example</b>.")));
    d->close();
}
}  // namespace VELMORA_UNITY_ID

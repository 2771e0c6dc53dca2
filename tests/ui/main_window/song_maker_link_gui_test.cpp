// The Song Maker link over its Host alone, with a plain main window and no host window: the job
// owner it keeps, what the owner calls reaching the show through it, the strip's Details opening
// the link's one jobs window, and the owner, its strip and that window ending with the link.

#include "tests/support/probes.h"
#include "tests/support/host_context.h"
#include "tests/song_maker/maker_host.h"
#include "velmora/library/manager.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/ui/host_services.h"
#include "velmora/ui/main_window/host_hooks.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/song_maker/banner.h"
#include "velmora/ui/song_maker/jobs_window.h"
#include "velmora/ui/song_maker/song_maker.h"

#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::song_maker::JobsDialog;
using ui::song_maker::SongMakerBanner;

TEST(SongMakerLinkAlone, ItsOwnerAndJobsWindowWorkWithoutTheHostWindowAndEndWithIt) {
    test::MakerHost parts;
    library::LibraryManager library(*parts.settings, parts.folder + QStringLiteral("/show.db"));
    test::ContextParts context(
        {.settings = parts.settings.get(), .sdb = parts.sdb.get(), .show = parts.show.get(), .library = &library});
    QMainWindow& win = context.window;
    win.show();
    // The status, theme, redraw and playing functions are not used here.
    context.services = [&] {
        return ui::HostServices{*parts.settings, *parts.sdb, *parts.show, &library, {}, {}, {}, {}, &win, {}};
    };
    const QStringList& statuses = context.said;
    auto link = std::make_unique<ui::SongMakerLink>(ui::SongMakerLink::Host{
        .ctx = context.ctx(),
        .queue_songs = [&](qint64 sid, const QList<db::SongRecord>& songs,
                           bool ask) { return parts.queue_songs(sid, songs, ask); },
        .singer_names = [&] { return parts.singer_names_tonight(); },
    });

    // One owner for the run, over the window, calling the show through the link.
    velmora::song_maker::SongMaker& maker = ui::song_maker::get_maker(*link);
    EXPECT_EQ(&ui::song_maker::get_maker(*link), &maker);
    EXPECT_EQ(maker.parent(), &win);
    ASSERT_TRUE(maker.host.add_singer(QStringLiteral("Ann")).has_value());
    EXPECT_EQ(maker.host.singer_names_tonight(), QStringList{QStringLiteral("Ann")});
    maker.host.status(QStringLiteral("made"));
    EXPECT_EQ(statuses, QStringList{QStringLiteral("made")});

    // The strip's Details opens the link's jobs window, once, over the window.
    maker.jobs << std::make_shared<velmora::song_maker::Job>(QStringLiteral("Band"), QStringLiteral("Hit"),
                                                             QStringLiteral("/m/x.mp3"), QString(), false,
                                                             QStringLiteral("Ann"), QStringLiteral("/out"));
    maker.ensure_banner();
    auto* banner = qobject_cast<SongMakerBanner*>(maker.banner);
    ASSERT_NE(banner, nullptr);
    QPushButton* details = nullptr;
    for (auto* b : banner->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Details")) details = b;
    ASSERT_NE(details, nullptr);
    details->click();
    JobsDialog* jobs = test::probe(*link).songmaker_jobs();
    ASSERT_NE(jobs, nullptr);
    EXPECT_TRUE(jobs->isVisible());
    EXPECT_EQ(jobs->parentWidget(), &win);
    EXPECT_EQ(jobs->table->rowCount(), 1);
    details->click();
    EXPECT_EQ(test::probe(*link).songmaker_jobs(), jobs);

    // None of them outlives the link it calls back into; the window stays.
    QPointer<QObject> owner(&maker), strip(banner), window_of_jobs(jobs);
    link.reset();
    EXPECT_TRUE(owner.isNull());
    EXPECT_TRUE(strip.isNull());
    EXPECT_TRUE(window_of_jobs.isNull());
    EXPECT_TRUE(win.isVisible());
}
}  // namespace VELMORA_UNITY_ID

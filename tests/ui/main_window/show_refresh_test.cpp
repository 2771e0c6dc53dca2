// The refresh chain over its Host alone, each view a handler of the context's notice for it:
// one pass per turn of the event loop in the views' order, a failing view that does not stop the
// chain for good, and a learned song length that reaches the queue before the next pass.

#include "tests/support/probes.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/song_records.h"
#include "velmora/show/manager.h"
#include "tests/support/host_context.h"
#include "velmora/ui/main_window/host_hooks.h"
#include "velmora/ui/main_window/show/show_refresh.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// A new show database in a folder of its own.
QString new_db(const QString& name) {
    const QString file = test::make_temp_dir(name) + QStringLiteral("/velmorahost.db");
    db::init_db(file);
    return file;
}

// A chain whose views write their names to `passes`; the view named in `failing` throws.
struct Chain {
    explicit Chain(const QString& name)
        : sdb(new_db(name)),
          parts({.sdb = &sdb}),
          refresh(ui::ShowRefresh::Host{parts.ctx()}) {
        QObject::connect(&parts.ctx(), &ui::HostContext::rotation_changed, view("rotation"));
        QObject::connect(&parts.ctx(), &ui::HostContext::queue_changed, view("queue"));
        QObject::connect(&parts.ctx(), &ui::HostContext::next_up_changed, view("next_up"));
        QObject::connect(&parts.ctx(), &ui::HostContext::display_content_changed, view("screens"));
        QObject::connect(&parts.ctx(), &ui::HostContext::live_labels_changed, view("live"));
        parts.hooks.on_refresh_pass = [this] { passes << QStringLiteral("|"); };
    }

    // Each failure reported, as "<entry>: <error>".
    QStringList failures() const {
        QStringList out;
        for (qsizetype i = 0; i < parts.failures.size(); ++i)
            out << parts.failures[i] + QStringLiteral(": ") + parts.failure_texts.value(i);
        return out;
    }

    std::function<void()> view(const char* name) {
        return [this, name] {
            passes << QString::fromUtf8(name);
            if (failing == QString::fromUtf8(name)) throw std::runtime_error("view gone");
        };
    }

    db::ShowDB sdb;
    test::ContextParts parts;
    QStringList passes;
    QString failing;
    ui::ShowRefresh refresh;
};

}  // namespace

TEST(ShowRefreshAlone, OnePassPerTurnAndAFailureDoesNotStopTheChain) {
    Chain c(QStringLiteral("refresh-chain"));
    const QStringList full = {"|", "rotation", "queue", "next_up", "screens", "live"};

    // Many changes in one handler: nothing until the event loop runs, then one pass in order.
    for (int i = 0; i < 10; ++i) c.refresh.schedule_refresh();
    EXPECT_TRUE(c.passes.isEmpty());
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(c.passes, full);
    EXPECT_FALSE(test::probe(c.refresh).refresh_pending());

    // A view that throws ends that pass and is reported under the chain's name ...
    c.passes.clear();
    c.failing = QStringLiteral("queue");
    c.refresh.schedule_refresh();
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(c.passes, (QStringList{"|", "rotation", "queue"}));
    EXPECT_EQ(c.failures(), (QStringList{"refresh_all: view gone"}));

    // ... and the next change still gets its pass.
    c.passes.clear();
    c.failing.clear();
    c.refresh.schedule_refresh();
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(c.passes, full);
}

// A start redraws at once, after the show's change notices scheduled their pass: that pass is
// not drawn again, while a change after the direct one still gets a pass of its own.
TEST(ShowRefreshAlone, APassRunDirectlyTakesTheScheduledOnesPlace) {
    Chain c(QStringLiteral("refresh-direct"));
    const QStringList full = {"|", "rotation", "queue", "next_up", "screens", "live"};
    c.refresh.schedule_refresh();
    c.refresh.refresh_all();
    EXPECT_EQ(c.passes, full);
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(c.passes, full);

    c.passes.clear();
    c.refresh.schedule_refresh();
    c.refresh.refresh_all();
    c.refresh.schedule_refresh();
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(c.passes, full + full);
    EXPECT_FALSE(test::probe(c.refresh).refresh_pending());
}

TEST(ShowRefreshAlone, LearnedLengthReachesTheQueueBeforeThePass) {
    Chain c(QStringLiteral("refresh-duration"));
    show::ShowManager show(c.sdb);
    const std::optional<qint64> sid = show.add_singer(QStringLiteral("Al"));
    ASSERT_TRUE(sid);
    db::SongRecord song;
    song.path = QStringLiteral("/k/song.zip");
    song.title = QStringLiteral("Song");
    const qint64 qid = c.sdb.add_to_queue(*sid, song);
    std::optional<double> seen;
    c.parts.hooks.on_refresh_pass = [&] { seen = c.sdb.queue_item(qid)->duration; };

    c.refresh.on_duration(QStringLiteral("/k/song.zip"), 215.5);
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(seen, std::optional<double>(215.5));
    EXPECT_EQ(c.passes, (QStringList{"rotation", "queue", "next_up", "screens", "live"}));
}

}  // namespace VELMORA_UNITY_ID

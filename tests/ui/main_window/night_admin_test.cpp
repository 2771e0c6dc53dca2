// The night's administration on its own, over a real show database and no host window: New Night
// takes its backup while tonight's rotation is still there, clears it and the selection only once
// the archive is written, and Bring Back Last Rotation gives it back.

#include "tests/support/host_context.h"
#include "tests/support/profile.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/night_admin.h"
#include "velmora/ui/main_window/show_selection.h"

#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(NightAdminAlone, NewNightBacksUpTonightBeforeClearingIt) {
    const QString dir = test::make_temp_dir(QStringLiteral("night-admin"));
    db::init_db(dir + QStringLiteral("/velmorahost.db"));
    db::ShowDB sdb(dir + QStringLiteral("/velmorahost.db"));
    show::ShowManager show(sdb);
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    show.add_singer(QStringLiteral("Bob"));
    ui::ShowSelection selection;
    selection.select(ann);
    test::ContextParts parts({.sdb = &sdb, .show = &show});
    const QStringList& said = parts.said;

    // What the rotation held when each backup was asked for, and under which reason.
    QList<std::pair<QString, qsizetype>> backups;
    std::function<void()> written;
    ui::NightAdmin night(ui::NightAdmin::Host{
        parts.ctx(), selection,
        [&](const QString& reason, std::function<void()> then) {
            backups.append({reason, show.rotation().size()});
            written = std::move(then);
            return true;
        }});

    night.new_night_steps();
    EXPECT_EQ(backups, (QList<std::pair<QString, qsizetype>>{{QStringLiteral("before New Night"), 2}}));
    // Nothing is cleared until the archive is written.
    EXPECT_EQ(show.rotation().size(), 2);
    EXPECT_TRUE(said.isEmpty());
    ASSERT_TRUE(written);
    written();
    EXPECT_TRUE(show.rotation().isEmpty());
    EXPECT_FALSE(selection.singer().has_value());
    EXPECT_EQ(said, QStringList{QStringLiteral(
                        "New night started. Cleared it by mistake? Show > Bring Back Last Rotation.")});

    night.on_bring_back_rotation();
    EXPECT_EQ(show.rotation().size(), 2);
    EXPECT_EQ(said.last(), QStringLiteral("Brought back 2 singer(s) and their queued songs"));
    EXPECT_EQ(backups.size(), 1);
}

}  // namespace VELMORA_UNITY_ID

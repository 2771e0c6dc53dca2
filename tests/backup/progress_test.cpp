// How far a backup and a restore's check have come, as their workers tell it.

#include "velmora/backup/archive.h"
#include "velmora/backup/progress.h"
#include "velmora/backup/restore.h"
#include "velmora/config/paths.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(BackupProgress, StepsShareTheWholeAndOnlyMoveOn) {
    std::vector<int> told;
    // The weights 1 and 3 give step 0 the range 0 to 25 percent and step 1 the range 25 to 100.
    backup::ProgressSteps steps([&](int p) { told.push_back(p); }, {1, 3});
    const struct {
        int step;
        double part;
    } moves[] = {{0, 0.0}, {0, 0.5}, {0, 0.5}, {0, 1.0}, {1, 0.5}, {1, 0.2}, {0, 0.9}, {1, 2.0}, {1, 1.0}};
    // Half of step 1 is 25 + 37.5 = 62.5, told as 62. Going back to 0.2 (40) or to step 0 (22.5)
    // tells nothing, a repeated value is not told twice, and the part 2.0 is held at 100.
    for (const auto& m : moves) steps.at(m.step, m.part);
    EXPECT_EQ(told, (std::vector<int>{0, 12, 25, 62, 100}));
}

// Each job's percentages only move on, and each ends at 100.
TEST(BackupProgress, BackupAndRestoreTellHowFarTheyHaveCome) {
    // Rows left by an earlier test would upset the counts of 50, and a stale log must not be read
    // with the new database.
    for (const char* side : {"", "-wal", "-shm"}) QFile::remove(config::DB_PATH() + QLatin1String(side));
    {
        auto con = test::open_show_db(config::DB_PATH());
        for (int s = 0; s < 50; ++s) test::add_song(*con, test::add_singer(*con, QStringLiteral("Singer %1").arg(s)));
    }
    std::vector<int> backup_told, restore_told;
    const QString archive = backup::write_backup(test::make_temp_dir("progress"), false, QString(),
                                                 [&](int p) { backup_told.push_back(p); });
    EXPECT_EQ(backup::stage_restore(archive, backup::RESTORE_MEMBER_LIMIT, [&](int p) { restore_told.push_back(p); }),
              (backup::Counts{50, 50}));
    QFile::remove(backup::staged_restore_path());
    for (const std::vector<int>* told : {&backup_told, &restore_told}) {
        // back() below needs at least one value.
        ASSERT_FALSE(told->empty());
        EXPECT_TRUE(std::is_sorted(told->begin(), told->end()));
        // Sorted and without equal neighbours means strictly rising, so no percentage is told
        // twice.
        EXPECT_EQ(std::adjacent_find(told->begin(), told->end()), told->end());
        EXPECT_EQ(told->back(), 100);
    }
}

}  // namespace VELMORA_UNITY_ID

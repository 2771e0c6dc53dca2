/*
 * Opens another program's database through OutsideDb and checks that a write is refused and a
 * statement that never ends is interrupted.
 */
#include "velmora/backup/outside_db.h"

#include "velmora/base/errors.h"
#include "tests/support/profile.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(OutsideDb, EveryStatementStopsAtTheTimeLimitAndNothingIsWritten) {
    const QString path = test::make_temp_dir("outside") + "/x.db";
    SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("CREATE TABLE t(x)");

    backup::OutsideDb db(path, std::chrono::milliseconds(300));
    // The table exists, so the insert fails for being a write.
    EXPECT_THROW(db.con().exec("INSERT INTO t VALUES (1)"), SQLite::Exception);
    try {
        // The recursion has no end condition, so only the 300 ms limit can stop it.
        db.con().execAndGet("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT COUNT(*) FROM n");
        ADD_FAILURE() << "an endless count ended";
    } catch (const SQLite::Exception& e) {
        EXPECT_EQ(e.getErrorCode(), SQLITE_INTERRUPT);
    }
}
}  // namespace VELMORA_UNITY_ID

/*
 * Two lock objects in one process compete for the same file, so holding belongs to the object, not
 * to the process.
 */
#include "velmora/platform/files/file_lock.h"

#include "tests/support/profile.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using platform::FileLock;

TEST(FileLock, OneHolderAtATimeAndFreeOnceReleased) {
    const QString path = test::make_temp_dir(QStringLiteral("lock")) + QStringLiteral("/x.lock");
    auto first = std::make_unique<FileLock>(path);
    ASSERT_EQ(first->try_lock(), FileLock::Result::Taken);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(first->try_lock(), FileLock::Result::Taken);  // asking again keeps it

    FileLock second(path);
    EXPECT_EQ(second.try_lock(), FileLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.held());
    // Destroying the holder is what releases the lock; the refused object can then simply try
    // again.
    first.reset();
    EXPECT_EQ(second.try_lock(), FileLock::Result::Taken);

    QString why;
    // The folders above this file don't exist, which must read as Failed with a reason, not as
    // HeldElsewhere.
    FileLock nowhere(path + QStringLiteral(".d/missing/x.lock"));
    EXPECT_EQ(nowhere.try_lock(&why), FileLock::Result::Failed);
    EXPECT_FALSE(why.isEmpty());
}
}  // namespace VELMORA_UNITY_ID

#include "tests/support/wait.h"
#include "velmora/ui/song_maker/connect.h"
#include "velmora/ui/song_maker/song_maker.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velmora::ui::song_maker;

TEST(OpenConnect, EachCallOpensItsOwnDialogThatGoesAwayWhenClosed) {
    QWidget win;
    win.show();
    open_connect(&win);
    open_connect(&win, [] {});
    QList<ConnectStudioDialog*> dialogs = win.findChildren<ConnectStudioDialog*>();
    ASSERT_EQ(dialogs.size(), 2);
    QPointer<ConnectStudioDialog> first(dialogs[0]), second(dialogs[1]);
    for (auto* d : dialogs) {
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->parentWidget(), &win);
        EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
    }
    first->close();
    ASSERT_TRUE(velmora::test::wait_until([&] { return first.isNull(); }, 5000));
    EXPECT_FALSE(second.isNull());
    second->close();
    ASSERT_TRUE(velmora::test::wait_until([&] { return second.isNull(); }, 5000));
}

// The system's own vertical-blank operations on this platform.

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/display/vblank.h"
#include "tests/support/profile.h"

#include <QWindow>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

#ifndef Q_OS_WIN
// There is no refresh clock here: no window is on a monitor the clock could follow, and the
// clock says so without a log line, so the ticker's timer drives.
TEST(SystemVBlank, OffersNoClockAndSaysNothing) {
    log::setup_logging(config::LOG_DIR());
    const qsizetype from = test::read_log().size();
    QWindow window;
    window.resize(200, 40);
    const quintptr handle = quintptr(window.winId());
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(display::monitor_of(handle), 0u);
    EXPECT_EQ(display::monitor_of(0), 0u);
    display::VBlankClock clock;
    EXPECT_FALSE(clock.start(handle));
    EXPECT_FALSE(clock.running());
    EXPECT_EQ(clock.monitor(), 0u);
    EXPECT_FALSE(test::read_log().mid(from).contains(QStringLiteral("velmora.vblank")));
    log::shutdown_logging();
}
#endif
}  // namespace VELMORA_UNITY_ID

// Window embedding: the sizes a fitted window gets and the style an embedded one gets. The
// embedding itself needs Windows; elsewhere it is reported as unavailable.

#include "velmora/platform/windows/embed.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(Embed, FitSizeDividesByTheRatioRoundingHalfToEven) {
    struct Case {
        QSize physical;
        qreal ratio;
        QSize dip;
    };
    for (const Case& c : {Case{{1919, 37}, 1.5, {1279, 25}}, Case{{5, 7}, 2.0, {2, 4}}, Case{{7, 1}, 2.0, {4, 1}},
                          Case{{1920, 108}, 1.0, {1920, 108}}, Case{{1920, 108}, 0.0, {1920, 108}},
                          Case{{3, 3}, 2.0, {2, 2}}, Case{{1, 1}, 3.0, {1, 1}}}) {
        EXPECT_EQ(platform::fit_size(c.physical, c.ratio), c.dip) << c.physical.width() << "x" << c.physical.height() << " @" << c.ratio;
    }
}

TEST(Embed, EmbeddedStyleDropsPopupAndAddsChildAndVisible) {
    struct Case {
        qint64 read;
        quint32 written;
    };
    for (const Case& c : {Case{0, 0x50000000u}, Case{qint64(int32_t(0x80CF0000u)), 0x50CF0000u},  // popup read as negative
                          Case{0x10000000, 0x50000000u}, Case{0x7FFFFFFF, 0x7FFFFFFFu},
                          Case{qint64(0xFFFFFFFF80000001ll), 0x50000001u}}) {
        EXPECT_EQ(platform::embedded_style(c.read), c.written) << std::hex << c.read;
    }
}

#ifndef Q_OS_WIN
TEST(Embed, NothingIsEmbeddedWithoutWindows) {
    EXPECT_FALSE(platform::can_embed_windows());
    EXPECT_FALSE(platform::embed_window(nullptr, 1));
    const platform::WindowFit fit = platform::fit_window(nullptr, 1, {});
    EXPECT_FALSE(fit.exists);
    EXPECT_FALSE(fit.moved);
}
#endif
}  // namespace VELMORA_UNITY_ID

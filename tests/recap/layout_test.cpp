#include "velmora/recap/layout.h"

#include "tests/support/outside_text.h"
#include "tests/support/profile.h"

#include <QImage>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using recap::Plan;

namespace {

// A night with four highlight lines (first, song of the night, most songs, last call) and
// `n` singers: "Singer 1" sings twice the same song, everyone else once.
recap::Performances night_of(int n) {
    recap::Performances perf;
    QDateTime at(QDate(2024, 3, 15), QTime(20, 0), QTimeZone::utc());
    auto add = [&](const QString& who, const QString& title) {
        perf.append({who, 1, QStringLiteral("Artist"), title, at});
        at = at.addSecs(60);
    };
    add(QStringLiteral("Singer 1"), QStringLiteral("Again"));
    for (int i = 2; i <= n; ++i) add(QStringLiteral("Singer %1").arg(i), QStringLiteral("Song %1").arg(i));
    add(QStringLiteral("Singer 1"), QStringLiteral("Again"));
    return perf;
}

QString names_of(int n) {
    QStringList names;
    for (int i = 1; i <= n; ++i) names << QStringLiteral("Singer %1").arg(i);
    return recap::_names_text(names);
}

// The smallest singer count for which `pred` holds of the names text; the names only grow
// with the count, so a doubling then halving search finds it. -1 when none up to 4096.
int first_count(const std::function<bool(const QString&)>& pred) {
    int hi = 1;
    while (!pred(names_of(hi))) {
        if (hi >= 4096) return -1;
        hi *= 2;
    }
    int lo = hi / 2;  // pred(lo) is false (or lo is 0)
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (pred(names_of(mid)) ? hi : lo) = mid;
    }
    return hi;
}

// The largest name size from 34 down to `floor` at which the names fit `room`; 0 when none.
int fitting_px(const QString& names, int room, int floor) {
    for (int px = 34; px >= floor; px -= 2)
        if (recap::_names_height(names, px) <= room) return px;
    return 0;
}

}  // namespace

TEST(RecapLayout, NamesTextBreaksOnlyBetweenNames) {
    // Each name between isolates ({...}), its blanks no-break ("_").
    const auto want = [](const char* s) { return test::isolated(s).replace(QLatin1Char('_'), QChar(0x00A0)); };
    EXPECT_EQ(recap::_names_text({QStringLiteral(" Mary  Ann ")}), want("{Mary__Ann}"));
    EXPECT_EQ(recap::_names_text({QStringLiteral("A"), QStringLiteral("B")}), want("{A}__\u2022   {B}"));
    EXPECT_EQ(recap::_names_text({QStringLiteral("\t Dana Pell\u00A0\n")}), want("{Dana_Pell}"));
    EXPECT_EQ(recap::_names_text({}), QString());
}

TEST(RecapLayout, LogoHeightForEachShape) {
    const QString dir = test::make_temp_dir(QStringLiteral("logos"));
    auto logo = [&](int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::blue);
        const QString path = dir + QStringLiteral("/%1x%2.png").arg(w).arg(h);
        EXPECT_TRUE(img.save(path));
        return path;
    };
    EXPECT_EQ(recap::_logo_height(QString()), 0);
    EXPECT_EQ(recap::_logo_height(test::write_file(dir + QStringLiteral("/logo.png"), "not a picture")), 0);
    EXPECT_EQ(recap::_logo_height(dir + QStringLiteral("/missing.png")), 0);
    EXPECT_EQ(recap::_logo_height(logo(1000, 500)), 170);  // height-bound
    EXPECT_EQ(recap::_logo_height(logo(2000, 200)), 62);   // width-bound: 420 x 42
    EXPECT_EQ(recap::_logo_height(logo(100, 50)), 170);    // small: enlarged to 300 x 150
    EXPECT_EQ(recap::_logo_height(logo(100, 600)), 170);   // tall: 25 x 150
}

TEST(RecapLayout, PlanWithoutNamesMeasuresNothing) {
    // Far too many names to fit anywhere, but they are not shown.
    EXPECT_EQ(recap::plan(night_of(2000), false, QString()), (Plan{1350, 4, 34}));
    EXPECT_EQ(recap::plan({}, true, QString()), (Plan{1350, 0, 34}));
    EXPECT_EQ(recap::plan(night_of(1), true, QString()), (Plan{1350, 4, 34}));  // one short name fits at once
}

TEST(RecapLayout, PlanDropsHighlightsThenGrowsThenShrinksToTheFallback) {
    // Rooms without a logo (head 557): 1350 gives 246 / 354 / 462 for 4 / 3 / 2 highlights,
    // 1920 gives 816 with 4.
    // Too tall for four at every size down to 24, so three are tried before any larger height.
    const int four_to_three = first_count([](const QString& t) { return recap::_names_height(t, 24) > 246; });
    ASSERT_GT(four_to_three, 0);
    const int px3 = fitting_px(names_of(four_to_three), 354, 24);
    ASSERT_GT(px3, 0);
    EXPECT_EQ(recap::plan(night_of(four_to_three), true, QString()), (Plan{1350, 3, px3}));

    // Too tall for 1700 with two highlights at 24 pixels: 1920 is tried with all four first.
    const int to_tallest = first_count([](const QString& t) { return recap::_names_height(t, 24) > 812; });
    ASSERT_GT(to_tallest, 0);
    const int px = fitting_px(names_of(to_tallest), 816, 16);
    ASSERT_GT(px, 0);
    EXPECT_LT(px, 24);
    EXPECT_EQ(recap::plan(night_of(to_tallest), true, QString()), (Plan{1920, 4, px}));

    const int nowhere = first_count([](const QString& t) { return recap::_names_height(t, 16) > 1032; });
    ASSERT_GT(nowhere, 0);
    EXPECT_EQ(recap::plan(night_of(nowhere), true, QString()), (Plan{1920, 2, 16}));
}

TEST(RecapLayout, LogoTakesRoomFromTheNames) {
    const QString dir = test::make_temp_dir(QStringLiteral("logo_room"));
    QImage img(1000, 500, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString logo = dir + QStringLiteral("/logo.png");
    ASSERT_TRUE(img.save(logo));
    // Fits at 34 with four highlights without the logo, but not with its 170 pixels.
    const int n = first_count([](const QString& t) {
        return recap::_names_height(t, 34) <= 246 && recap::_names_height(t, 24) > 246 - 170;
    });
    ASSERT_GT(n, 0);
    EXPECT_EQ(recap::plan(night_of(n), true, QString()), (Plan{1350, 4, 34}));
    EXPECT_NE(recap::plan(night_of(n), true, logo), (Plan{1350, 4, 34}));
}
}  // namespace VELMORA_UNITY_ID

/*
 * Renders recap cards and reads pixels back, so a shift in a coordinate, an alpha or a colour
 * fails a probe. The performances come from night(), the colours from black_theme() and the logos
 * from plain blue files, which lets red stand for the title and blue for the logo in the areas
 * probed. Duration, venue line and footer texts are checked directly, without an image. Some tests
 * also store their images through keep(), which has no say in whether a test passes.
 */
#include "velmora/recap/picture.h"

#include "velmora/recap/layout.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QImage>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// On black, white drawn at alpha a leaves every channel at about a (255 * a / 255), so pixel
// values can be compared with alphas directly.
json::Json black_theme() {
    // Black background (its gradient stays black), a pure red title and a pure green "hi".
    return json::Json{{"break_bg", "#000000"}, {"break_title", "#ff0000"}, {"break_next", "#00ff00"},
                      {"break_text", "#ffffff"}};
}

// Singers start one minute apart, and the repeat gives Singer 1 the same song and artist a second
// time. The minutes argument moves just the last entry: night(300, 240) has an entry at 299
// minutes followed by one at 240, so the list is not in time order there.
recap::Performances night(int singers, int minutes, bool repeat = true) {
    recap::Performances perf;
    const QDateTime start(QDate(2025, 3, 7), QTime(21, 0), QTimeZone::utc());
    for (int i = 0; i < singers; ++i)
        perf.append({QStringLiteral("Singer %1").arg(i + 1), i + 1, QStringLiteral("Artist %1").arg(i),
                     QStringLiteral("Song %1").arg(i), start.addSecs(i * 60)});
    if (repeat) perf.append({QStringLiteral("Singer 1"), 1, QStringLiteral("Artist 0"), QStringLiteral("Song 0"), start});
    // An empty list has no last(), so night(0, n, false) must skip this step.
    if (!perf.isEmpty()) perf.last().at = start.addSecs(minutes * 60);
    return perf;
}

QString logo(int w, int h) {
    // The folder is made on the first call and shared by later ones. The size is the file name, so
    // a second logo of equal size overwrites the first with the same picture.
    static const QString dir = test::make_temp_dir(QStringLiteral("picture_logos"));
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    const QString path = dir + QStringLiteral("/%1x%2.png").arg(w).arg(h);
    img.save(path);
    return path;
}

// Pictures to look at by eye land beside the test programs.
void keep(const QImage& img, const QString& name) {
    const QString dir = QStringLiteral(VELMORA_BINARY_DIR "/tests/recap_pictures");
    QDir().mkpath(dir);
    img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The first row in [y0, y1) where some pixel in [x0, x1) has a red channel above 128.
int first_red_row(const QImage& img, int x0, int x1, int y0, int y1) {
    // Both ranges leave out their upper end, and they are not clipped, so callers must stay inside
    // the image. The limit of 128 passes over faint edge pixels of smoothed letters; -1 means no
    // row matched.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (qRed(img.pixel(x, y)) > 128) return y;
    return -1;
}

bool any_in(const QImage& img, QRect r, const std::function<bool(QRgb)>& pred) {
    // Clipping keeps pixel() inside the image. QRect's right() and bottom() are the last column
    // and row inside the rectangle, hence <= in the loops. A rectangle wholly outside becomes
    // empty and gives false.
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (pred(img.pixel(x, y))) return true;
    return false;
}

}  // namespace

TEST(RecapPicture, DurationCard) {
    const QDateTime t0(QDate(2025, 3, 7), QTime(21, 0), QTimeZone::utc());
    struct Case {
        qint64 secs;
        std::optional<QString> text;
    };
    // Seconds are cut off, not rounded: 40 s gives "0m" and 36059 s gives "10h 00m". Minutes get
    // two digits once there is an hour, so 7500 s reads "2h 05m". A zero or negative span has no
    // text at all, which is different from "0m".
    const Case cases[] = {
        {59 * 60, QStringLiteral("59m")},    {60 * 60, QStringLiteral("1h 00m")}, {125 * 60, QStringLiteral("2h 05m")},
        {40, QStringLiteral("0m")},          {0, std::nullopt},                    {-60, std::nullopt},
        {600 * 60 + 59, QStringLiteral("10h 00m")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secs);
        EXPECT_EQ(recap::_duration(t0, t0.addSecs(c.secs)), c.text);
    }
}

TEST(RecapPicture, VenueLineAndFooter) {
    const QDateTime fri(QDate(2025, 3, 7), QTime(23, 30), QTimeZone::utc());
    // Blanks around the venue are trimmed. A venue of blanks alone counts as none, so the bullet
    // goes too and the date stands by itself.
    EXPECT_EQ(recap::_venue_line(QStringLiteral("  The Blue Room \t"), fri), QStringLiteral("The Blue Room  \u2022  Friday, March 7"));
    EXPECT_EQ(recap::_venue_line(QStringLiteral("   "), fri), QStringLiteral("Friday, March 7"));
    EXPECT_EQ(recap::_venue_line(QString(), QDateTime(QDate(2024, 12, 25), QTime(20, 0), QTimeZone::utc())),
              QStringLiteral("Wednesday, December 25"));
    EXPECT_TRUE(recap::_footer().startsWith(QStringLiteral("Hosted with Velmora Host  \u2022  ")));
    // The prefix above is 29 characters long (24 of words, then a bullet with two blanks on each
    // side), so at least two more must follow it.
    EXPECT_GT(recap::_footer().size(), 30);
}

TEST(RecapPicture, SizeFollowsThePlan) {
    const recap::Performances perf = night(12, 125);
    for (bool names : {true, false}) {
        const QImage img = recap::render(perf, QStringLiteral("The Blue Room"), names, black_theme(), QString());
        // The plan is made without the venue, so the height must come out the same whether or not
        // a venue is drawn.
        const recap::Plan pl = recap::plan(perf, names, QString());
        EXPECT_EQ(img.size(), QSize(recap::W, pl.height));
        EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
        keep(img, names ? QStringLiteral("names_on") : QStringLiteral("names_off"));
    }
    const QImage tall = recap::render(night(300, 240), QString(), true, black_theme(), QString());
    EXPECT_EQ(tall.height(), 1920);
    keep(tall, QStringLiteral("300_singers"));
}

TEST(RecapPicture, SeparatorAndFooterSitAtTheBottom) {
    for (int singers : {3, 300}) {
        SCOPED_TRACE(singers);
        const QImage img = recap::render(night(singers, 90), QString(), true, black_theme(), QString());
        // Read upwards from the bottom edge, the probes cover rows h-22 to h-1 empty, h-82 to h-23
        // footer, h-89 to h-83 empty, h-90 black, h-92 and h-91 the rule, h-93 black. Both a short
        // and a very long list must keep these distances from the bottom.
        const int h = img.height();
        // Black background: the rule is white at alpha 50 over black, two rows, 70 to 1010.
        EXPECT_NEAR(qGreen(img.pixel(100, h - 92)), 50, 2);
        EXPECT_NEAR(qGreen(img.pixel(100, h - 91)), 50, 2);
        EXPECT_EQ(qGreen(img.pixel(100, h - 93)), 0);
        EXPECT_EQ(qGreen(img.pixel(100, h - 90)), 0);
        EXPECT_EQ(qGreen(img.pixel(68, h - 92)), 0);
        EXPECT_EQ(qGreen(img.pixel(1012, h - 92)), 0);
        // The footer text lies in its box and nothing is drawn below it.
        EXPECT_TRUE(any_in(img, QRect(70, h - 82, 940, 60), [](QRgb p) { return qGreen(p) > 60; }));
        EXPECT_FALSE(any_in(img, QRect(0, h - 22, recap::W, 22), [](QRgb p) { return qGreen(p) > 0; }));
        EXPECT_FALSE(any_in(img, QRect(0, h - 89, recap::W, 7), [](QRgb p) { return qGreen(p) > 0; }));
    }
}

TEST(RecapPicture, CardBoxes) {
    // Card fill is white at alpha 18: green 18 over black; the gaps stay black. Row 340 is in
    // the cards' middle, below their texts' reach at the edges.
    auto green = [](const QImage& img, int x) { return qGreen(img.pixel(x, 340)); };
    // Nobody repeats and the last entry is at minute 0, so the span is zero and there is no
    // duration card: two cards remain. The 125 minutes further down bring the third one back.
    const QImage two = recap::render(night(3, 0, false), QString(), false, black_theme(), QString());
    keep(two, QStringLiteral("two_cards"));
    // The probes sit a few pixels inside and outside each edge. They fit equal cards across 70 to
    // 1010 with gaps of 30: (940 - 30) / 2 = 455 wide here, and (940 - 60) / 3 = 293.3 wide for
    // three cards.
    for (int x : {72, 523, 557, 1008}) EXPECT_NEAR(green(two, x), 18, 3) << x;
    for (int x : {67, 527, 552, 1013}) EXPECT_EQ(green(two, x), 0) << x;

    const QImage three = recap::render(night(3, 125), QString(), false, black_theme(), QString());
    keep(three, QStringLiteral("three_cards"));
    for (int x : {72, 361, 396, 684, 719, 1008}) EXPECT_NEAR(green(three, x), 18, 3) << x;
    for (int x : {67, 366, 390, 689, 714, 1013}) EXPECT_EQ(green(three, x), 0) << x;
    // Card top and bottom: 240 to 440 without a logo.
    EXPECT_EQ(qGreen(three.pixel(200, 237)), 0);
    EXPECT_NEAR(qGreen(three.pixel(200, 243)), 18, 3);
    EXPECT_NEAR(qGreen(three.pixel(200, 437)), 18, 3);
    EXPECT_EQ(qGreen(three.pixel(200, 443)), 0);
}

TEST(RecapPicture, LogoMovesTheTitleDown) {
    const recap::Performances perf = night(4, 60);
    const QImage plain = recap::render(perf, QString(), true, black_theme(), QString());
    // Logos shrink to fit 420 x 150 with their shape kept: 1000 x 100 is scaled by 0.42 to 420 x
    // 42, and 100 x 600 by 0.25 to 25 x 150.
    const QImage wide = recap::render(perf, QString(), true, black_theme(), logo(1000, 100));
    const QImage tall = recap::render(perf, QString(), true, black_theme(), logo(100, 600));
    keep(wide, QStringLiteral("wide_logo"));
    keep(tall, QStringLiteral("tall_logo"));
    // The title is the only red left of the circle's reach (x < 594) near the top.
    const int t0 = first_red_row(plain, 70, 590, 0, 400);
    // first_red_row gives -1 when it finds nothing, so the test stops here before such a value is
    // used as the base of the shifts below.
    ASSERT_GT(t0, 60);
    EXPECT_LT(t0, 150);
    // The shift is the drawn logo height plus 20: 42 + 20 = 62, and 150 + 20 = 170 for the tall
    // one.
    EXPECT_EQ(first_red_row(wide, 70, 590, 0, 500), t0 + 62);
    EXPECT_EQ(first_red_row(tall, 70, 590, 0, 500), t0 + 170);
    // Wide logo drawn at 420 x 42 from x 330, y 60; tall at 25 x 150 from x 527.
    EXPECT_EQ(qBlue(wide.pixel(335, 65)), 255);
    EXPECT_EQ(qBlue(wide.pixel(745, 98)), 255);
    EXPECT_EQ(qBlue(wide.pixel(326, 65)), 0);
    EXPECT_EQ(qBlue(wide.pixel(335, 105)), 0);
    EXPECT_EQ(qBlue(tall.pixel(530, 200)), 255);
    EXPECT_EQ(qBlue(tall.pixel(524, 200)), 0);
    EXPECT_EQ(qBlue(tall.pixel(530, 213)), 0);
}

TEST(RecapPicture, ThemeColoursAndTheirFallbacks) {
    const recap::Performances perf = night(3, 30);
    // Smoothed letters blend into the background at their edges, so one pixel within 2 of the
    // colour on every channel is enough.
    auto has = [](const QImage& img, QRect r, QColor c) {
        return any_in(img, r, [c](QRgb p) {
            return std::abs(qRed(p) - c.red()) <= 2 && std::abs(qGreen(p) - c.green()) <= 2 &&
                   std::abs(qBlue(p) - c.blue()) <= 2;
        });
    };
    const QRect title(70, 60, 500, 90), card_number(70, 262, 400, 110), venue_box(70, 155, 940, 54);

    // Just one key is given, so title, text and background must come from the defaults while the
    // card number still follows the theme.
    const QImage missing = recap::render(perf, QStringLiteral("Dock 9"), true,
                                         json::Json{{"break_next", "#00ff00"}}, QString());
    keep(missing, QStringLiteral("theme_missing_keys"));
    EXPECT_TRUE(has(missing, title, QColor(0xf0, 0xa0, 0x20)));
    EXPECT_TRUE(has(missing, card_number, QColor(0, 255, 0)));
    EXPECT_TRUE(has(missing, venue_box, QColor(255, 255, 255)));
    // The gradient ends on the background colour in the bottom-right corner.
    const QRgb corner = missing.pixel(recap::W - 1, missing.height() - 1);
    EXPECT_NEAR(qRed(corner), 0x0b, 2);
    EXPECT_NEAR(qGreen(corner), 0x0d, 2);
    EXPECT_NEAR(qBlue(corner), 0x12, 2);

    const json::Json own{{"break_bg", "#202040"}, {"break_title", "#10c0f0"}, {"break_next", "#ff00ff"},
                         {"break_text", "#ffff00"}};
    const QImage themed = recap::render(perf, QStringLiteral("Dock 9"), true, own, QString());
    EXPECT_TRUE(has(themed, title, QColor(0x10, 0xc0, 0xf0)));
    // The default title colour must be gone, not merely joined by the new one.
    EXPECT_FALSE(has(themed, title, QColor(0xf0, 0xa0, 0x20)));
    EXPECT_TRUE(has(themed, card_number, QColor(255, 0, 255)));
    EXPECT_TRUE(has(themed, venue_box, QColor(255, 255, 0)));
}

TEST(RecapPicture, EmptyNightStillDraws) {
    // No performances and no theme keys: the picture must still come out, at the standard size.
    const QImage img = recap::render({}, QStringLiteral("Dock 9"), true, json::Json::object(), QString());
    EXPECT_EQ(img.size(), QSize(recap::W, recap::H));
}
}  // namespace VELMORA_UNITY_ID

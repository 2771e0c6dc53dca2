// The UP NEXT screen painted offscreen: background colour, moving-background frames sized by
// fill, fit and stretch, the dimming fill, frames that are no picture, the frame order and
// clock, the foreground picture reused across frames, and outlined texts drawn once and copied.

#include "velmora/ui/audience/break_screen.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::BreakScreen;

namespace {

QByteArray picture(QSize size, QColor color, const char* format = "PNG") {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

QImage grab(BreakScreen& s) { return s.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A screen with nothing of its own in the lower right corner (no tip line, no code).
void bare(BreakScreen& s, int w, int h) {
    s.resize(w, h);
    s.colors.bg = QStringLiteral("#000040");
}

void expect_color(const QImage& img, int x, int y, QColor want, int tol = 3) {
    const QColor got = img.pixelColor(x, y);
    EXPECT_NEAR(got.red(), want.red(), tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.green(), want.green(), tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.blue(), want.blue(), tol) << "at " << x << "," << y;
}

// `frame` dimmed by `dim` of the background colour #000040.
QColor dimmed(QColor frame, double dim) {
    const auto mix = [&](int f, int b) { return int(std::lround(f * (1 - dim) + b * dim)); };
    return QColor(mix(frame.red(), 0), mix(frame.green(), 0), mix(frame.blue(), 0x40));
}

}  // namespace

TEST(BreakPaint, FrameSizeByFit) {
    struct Case {
        QSize picture, screen;
        QString fit;
        QSize size;
    };
    const Case cases[] = {
        {{1280, 720}, {1920, 1080}, "fill", {1920, 1080}},  {{1280, 720}, {1920, 1080}, "fit", {1920, 1080}},
        {{1280, 720}, {1366, 768}, "fill", {1366, 768}},    {{1280, 720}, {1366, 768}, "fit", {1365, 768}},
        {{1280, 720}, {1024, 1024}, "fill", {1820, 1024}},  {{1280, 720}, {1024, 1024}, "fit", {1024, 576}},
        {{1280, 720}, {1024, 1024}, "stretch", {1024, 1024}}, {{640, 480}, {1920, 1080}, "fill", {1920, 1440}},
        {{640, 480}, {1920, 1080}, "fit", {1440, 1080}},    {{1280, 721}, {640, 360}, "fill", {640, 360}},
        {{1280, 721}, {640, 360}, "fit", {639, 360}},        {{1280, 723}, {640, 360}, "fill", {640, 362}},
        {{1280, 720}, {0, 0}, "stretch", {1, 1}},            {{1280, 720}, {0, 0}, "fill", {1, 1}},
        {{1280, 720}, {1024, 1024}, "FILL", {1820, 1024}},   {{1280, 720}, {1024, 1024}, "", {1820, 1024}},
    };
    BreakScreen s;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height() << " on "
                                        << c.screen.width() << "x" << c.screen.height() << " " << c.fit.toStdString());
        s.set_background({}, 30, 0.35, c.fit);
        const auto [w, h] = s.bg_size(c.picture.width(), c.picture.height(), c.screen.width(), c.screen.height());
        EXPECT_EQ(QSize(w, h), c.size);
    }
}

TEST(BreakPaint, BackgroundColourFrameAndDimming) {
    const QColor red(220, 30, 30);
    struct Case {
        QString fit;
        double dim;
        QPoint probe;
        QColor want;
    };
    // A 1280 x 720 frame on a 1024 x 1024 screen: "fit" leaves bands above and below.
    const Case cases[] = {
        {"fill", 0.35, {1000, 1000}, dimmed(red, 0.35)},
        {"fill", 1.0, {1000, 1000}, dimmed(red, 0.9)},
        {"fill", -0.2, {1000, 1000}, red},
        {"fit", 0.35, {1000, 500}, dimmed(red, 0.35)},   // inside the picture
        {"fit", 0.35, {1000, 100}, QColor(0, 0, 0x40)},  // the band: background colour
        {"stretch", 0.5, {1000, 1020}, dimmed(red, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fit.toStdString() << " " << c.dim);
        BreakScreen s;
        bare(s, 1024, 1024);
        s.set_background({picture({1280, 720}, red)}, 30, c.dim, c.fit);
        const QImage img = grab(s);
        expect_color(img, c.probe.x(), c.probe.y(), c.want);
    }
    // No frames: the plain background colour, and no foreground picture is made.
    BreakScreen plain;
    bare(plain, 320, 180);
    expect_color(grab(plain), 310, 170, QColor(0, 0, 0x40), 0);
    EXPECT_FALSE(plain._fg_pm);
}

TEST(BreakPaint, FitDrawsAtHalfPixelOffsetsAndKeepsTransparency) {
    // A half-transparent still picture is premultiplied and shows the background through.
    BreakScreen s;
    bare(s, 200, 100);
    s.set_background({picture({200, 100}, QColor(255, 255, 255, 0))}, 1, 0.0, "fill");
    expect_color(grab(s), 190, 90, QColor(0, 0, 0x40));
    ASSERT_TRUE(s._bg_img);
    EXPECT_EQ(s._bg_img->format(), QImage::Format_ARGB32_Premultiplied);
    // A JPEG frame is decoded straight at its drawn size.
    s.set_background({picture({1280, 720}, Qt::green, "JPG")}, 1, 0.0, "fit");
    s.resize(1366, 768);
    grab(s);
    EXPECT_EQ(s._bg_img->size(), QSize(1365, 768));
}

TEST(BreakPaint, FramesPlayInOrderAndBadFramesShowTheBackground) {
    const QColor a(200, 0, 0), b(0, 200, 0), c(0, 0, 200);
    BreakScreen s;
    bare(s, 160, 90);
    s.set_background({picture({16, 9}, a), "no picture", picture({16, 9}, b), picture({16, 9}, c)}, 30, 0.0);
    const QColor want[] = {a, QColor(0, 0, 0x40), b, c, a, QColor(0, 0, 0x40)};
    for (const QColor& w : want) {
        expect_color(grab(s), 150, 80, w);
        s.bg_next();
    }
}

TEST(BreakPaint, FrameClockInterval) {
    struct Case {
        double fps;
        int ms;
    };
    const Case cases[] = {{30, 33}, {0, 33}, {60, 33}, {25, 40}, {24, 41}, {23.976, 41}, {20, 50},
                          {15, 66}, {12, 83}, {10, 100}, {5, 200}, {2, 200}, {1, 200}, {-5, 200}};
    BreakScreen s;
    for (const Case& c : cases) {
        s.set_background({"a", "b"}, c.fps);
        EXPECT_EQ(s._bg_timer.interval(), c.ms) << c.fps;
        EXPECT_FALSE(s._bg_timer.isActive());  // hidden
    }
}

TEST(BreakPaint, ForegroundDrawnOncePerVersionSizeAndFrames) {
    BreakScreen s;
    bare(s, 320, 180);
    s.set_singers({QStringLiteral("Ann")});
    s.set_background({picture({16, 9}, Qt::red), picture({16, 9}, Qt::blue)}, 30, 0.35);
    grab(s);
    ASSERT_TRUE(s._fg_pm);
    const qint64 first = s._fg_pm->cacheKey();
    EXPECT_EQ(s._fg_pm->size(), QSize(320, 180));
    s.bg_next();
    grab(s);
    EXPECT_EQ(s._fg_pm->cacheKey(), first);  // a new frame reuses the foreground
    s.set_countdown(QStringLiteral("Next in 2:00"));
    grab(s);
    const qint64 second = s._fg_pm->cacheKey();
    EXPECT_NE(second, first);
    s.resize(400, 200);
    grab(s);
    EXPECT_NE(s._fg_pm->cacheKey(), second);
    EXPECT_EQ(s._fg_key->width, 400);
    EXPECT_EQ(s._fg_key->version, s._fg_ver);
}

// What the foreground draws: the title in its colour, the tip band, the code on its side.
TEST(BreakPaint, ForegroundElements) {
    BreakScreen s;
    s.resize(960, 540);
    s.configure(QStringLiteral("████"), QString(), QStringLiteral("https://example.org"), QStringLiteral("Scan"),
                QString(), ui::BreakColors{}, 1.0, QString(), QStringLiteral("left"));
    s.set_tips({{QStringLiteral("Venmo"), QStringLiteral("@jane")}});
    s.set_singers({QStringLiteral("Ann")});
    const QImage img = grab(s);
    // The QR column on the left: its quiet border is white.
    expect_color(img, 66, 150, Qt::white, 0);
    // The tip band darkens the background colour in the full width at the bottom.
    const QColor bg(0x0b, 0x0d, 0x12);
    const QColor band = img.pixelColor(3, 535);
    EXPECT_LT(band.blue(), bg.blue());
    // The title ("█" blocks) sits in the text column in the title colour.
    expect_color(img, 430, 27 + 32, QColor(0xf0, 0xa0, 0x20), 10);
}

// A copied outlined text matches the text drawn in place, on a picture and over a band of colour
// alike, at a place between pixels; Next Singer draws only the name lines again.
TEST(BreakPaint, OutlinedTextsAreDrawnOnceAndCopiedAsDrawn) {
    BreakScreen s;
    s.resize(960, 540);
    s.bg_frames = {"a", "b"};
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "strong" : "soft");
        const QRectF rect(40.35, 60.6, 500, 90);
        const QString text = QStringLiteral("Ann ▶ Brîan and the longest name that runs past its box");
        const auto draw = [&](QImage& img, QPoint shift) {
            QPainter p(&img);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
            QFont f;
            f.setPixelSize(48);
            f.setBold(true);
            p.setFont(f);
            // An integer shift is no identity transform: the text is drawn in place.
            p.translate(shift);
            s.draw_text(p, rect.translated(-shift), Qt::AlignLeft | Qt::AlignVCenter, text, QStringLiteral("#ffd54f"), strong);
        };
        for (const QColor& under : {QColor(Qt::transparent), QColor(20, 60, 120)}) {
            QImage copied(600, 220, QImage::Format_ARGB32_Premultiplied);
            copied.fill(under);
            QImage in_place = copied;
            const int drawn = s._text_pms_drawn;
            draw(copied, {});
            draw(copied, {});  // the second time only copies
            EXPECT_LE(s._text_pms_drawn, drawn + 1);
            draw(in_place, {1, 1});
            draw(in_place, {1, 1});
            int worst = 0;
            for (int y = 0; y < copied.height(); ++y)
                for (int x = 0; x < copied.width(); ++x) {
                    const QRgb a = copied.pixel(x, y), b = in_place.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                }
            // Only rounding: the outline's copies are blended on the picture before it is copied.
            EXPECT_LE(worst, 4);
        }
    }

    BreakScreen screen;
    screen.resize(960, 540);
    screen.configure(QString(), QStringLiteral("Sign up at the bar"), QStringLiteral("https://example.org"),
                     QStringLiteral("Scan"), QString(), ui::BreakColors{});
    screen.set_tips({{QStringLiteral("Venmo"), QStringLiteral("@jane")}});
    QStringList names{QStringLiteral("Ann"), QStringLiteral("Ben"), QStringLiteral("Cleo"), QStringLiteral("Dee")};
    screen.set_singers(names);
    screen.set_background({picture({16, 9}, Qt::red), picture({16, 9}, Qt::blue)}, 30, 0.35);
    grab(screen);
    const int first = screen._text_pms_drawn;
    EXPECT_GE(first, 7);  // title, four names, tip line, message, caption
    names.append(names.takeFirst());
    screen.set_singers(names);
    grab(screen);
    // Only the four name lines are drawn again; the title, tip line, message and caption are copied.
    EXPECT_GE(screen._text_pms_drawn - first, 2);
    EXPECT_LE(screen._text_pms_drawn - first, 4);
    EXPECT_EQ(screen._text_pms.size(), first);  // the pictures of the old lines went
}

// The plain page (no moving background) keeps its scaled logo and QR picture: painted again it
// scales nothing and shows the same pixels, and after a change of size or logo it shows what a
// new screen shows.
TEST(BreakPaint, PlainPageScalesItsPicturesOnlyWhenTheyChange) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Fine detail, so a picture scaled to another size or a stale one shows in the pixels.
    const auto save = [&](const char* name, QSize size, QColor a, QColor b) {
        QImage img(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) img.setPixelColor(x, y, ((x / 3 + y / 5) % 2) ? a : b);
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(img.save(path));
        return path;
    };
    const QString logo = save("logo.png", {420, 180}, Qt::yellow, Qt::darkRed);
    const QString other_logo = save("other.png", {300, 200}, Qt::cyan, Qt::darkGreen);
    const QString qr = save("qr.png", {333, 333}, Qt::white, Qt::black);
    const auto page = [&](BreakScreen& s, const QString& logo_path, QSize size) {
        s.configure(QString(), QStringLiteral("Sign up at the bar"), QString(), QStringLiteral("Scan to sign up"),
                    logo_path, ui::BreakColors{}, 1.0, qr);
        // No singers: the next singer's marker comes from a fallback font, and its place differs
        // between a screen's first paint and the next ones.
        s.resize(size);
    };
    const auto fresh = [&](const QString& logo_path, QSize size) {
        BreakScreen s;
        page(s, logo_path, size);
        return grab(s);
    };

    BreakScreen s;
    page(s, logo, {1280, 720});
    ASSERT_TRUE(s.logo && s.qr_pm);
    const QImage first = grab(s);
    EXPECT_EQ(s._scaled_count, 2);
    EXPECT_EQ(grab(s), first);
    EXPECT_EQ(s._scaled_count, 2);

    s.resize(1920, 1080);
    EXPECT_EQ(grab(s), fresh(logo, {1920, 1080}));
    EXPECT_EQ(s._scaled_count, 4);
    s.resize(1280, 720);
    EXPECT_EQ(grab(s), first);

    page(s, other_logo, {1280, 720});
    EXPECT_EQ(grab(s), fresh(other_logo, {1280, 720}));
    EXPECT_NE(grab(s), first);
}
}  // namespace VELMORA_UNITY_ID

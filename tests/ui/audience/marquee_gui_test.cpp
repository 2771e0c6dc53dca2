// The ticker on injected clocks: where the text is after each step, when a new text waits for
// the end of the pass, its font and picture, and what is drawn.

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/ui/audience/marquee.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "tests/support/outside_text.h"
#include "tests/support/profile.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MarqueeWidget;

namespace {

struct FakeTime {
    double counter = 1000.0;
    double ticks = 5000.0;
    double cpu = 2.0;
};

ui::MarqueeClocks fake_clocks(const std::shared_ptr<FakeTime>& t) {
    return {[t] { return t->counter; }, [t] { return t->ticks; }, [t] { return t->cpu; }, nullptr};
}

QImage draw(MarqueeWidget& w) {
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    w.render(&img);
    return img;
}

// Columns holding a pixel of the colour (exact match).
int columns_with(const QImage& img, QRgb colour) {
    int n = 0;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) == colour) {
                ++n;
                break;
            }
    return n;
}

class TickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        log_from = test::read_log().size();
        w = std::make_unique<MarqueeWidget>(nullptr, fake_clocks(t));
        w->timer->stop();  // every step in these tests is made by hand
        w->resize(1920, 108);
        w->show();
        w->timer->stop();
    }
    void TearDown() override {
        w.reset();
        log::shutdown_logging();
    }
    QString new_log() const { return test::read_log().mid(log_from); }
    // Takes the running text to the end of its pass: the next step restarts it.
    void to_pass_end() {
        w->offset = -double(w->measure()) + 12.0;
        t->counter += 0.5;
        w->advance_text();
        ASSERT_DOUBLE_EQ(w->offset, -double(w->measure()));
    }

    std::shared_ptr<FakeTime> t = std::make_shared<FakeTime>();
    std::unique_ptr<MarqueeWidget> w;
    qsizetype log_from = 0;
};

}  // namespace

TEST_F(TickerTest, TextMovesWithTheClockOnePassAtATime) {
    w->set_text(QStringLiteral("Singers: 3 in line"));
    EXPECT_TRUE(w->_fresh);
    w->advance_text();  // the first step: 1/60 s from the right edge
    EXPECT_DOUBLE_EQ(w->offset, 1918.0);
    EXPECT_FALSE(w->_fresh);

    // Half a second later, 12 px further (a step never covers more than 0.1 s) and the whole
    // gap is reported as one late frame: logged at once, with the CPU used meanwhile.
    t->counter += 0.5;
    t->cpu += 0.3;
    w->advance_text();
    EXPECT_DOUBLE_EQ(w->offset, 1906.0);
    EXPECT_TRUE(new_log().contains(QStringLiteral(
        "INFO [MainThread] velmora.ui.widgets: Marquee hitch: 1 late frame(s), worst 500 ms; Host used 60% CPU "
        "meanwhile (Host was busy)\n")))
        << new_log().toStdString();

    // The end of the pass is strict: at exactly minus the text's width the pass goes on.
    to_pass_end();
    t->counter += 0.5;
    w->advance_text();
    EXPECT_DOUBLE_EQ(w->offset, 1920.0);

    // Speed 0 stands still.
    w->speed = 0.0;
    t->counter += 0.05;
    w->advance_text();
    EXPECT_DOUBLE_EQ(w->offset, 1920.0);
}

TEST_F(TickerTest, OnlyANumberChangeWaitsForThePassToEnd) {
    struct Case {
        const char* what;
        QStringList sets;           // after "Singers: 9" runs
        QString now;                // the text right after
        bool restarted;             // the new text starts afresh at once
        QString after_pass;         // the text of the next pass
    };
    const QString nine = QStringLiteral("Singers: 9");
    const Case cases[] = {
        {"number only", {QStringLiteral("Singers: 10")}, nine, false, QStringLiteral("Singers: 10")},
        {"words too", {QStringLiteral("Singers: 10 (2 new)")}, QStringLiteral("Singers: 10 (2 new)"), true,
         QStringLiteral("Singers: 10 (2 new)")},
        {"two waiting", {QStringLiteral("Singers: 10"), QStringLiteral("Singers: 11")}, nine, false,
         QStringLiteral("Singers: 11")},
        {"waiting, then another shape", {QStringLiteral("Singers: 10"), QStringLiteral("Up next: Ann")},
         QStringLiteral("Up next: Ann"), true, QStringLiteral("Up next: Ann")},
        {"waiting, then the current text", {QStringLiteral("Singers: 10"), nine}, nine, false, nine},
        {"blank", {QString()}, QString(), true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->set_text(QString());
        w->set_text(nine);
        w->advance_text();
        t->counter += 0.5;
        w->advance_text();
        for (const QString& s : c.sets) w->set_text(s);
        EXPECT_EQ(w->text, c.now);
        EXPECT_EQ(w->_fresh, c.restarted);
        if (c.now.isEmpty()) continue;
        if (c.restarted) w->advance_text();
        to_pass_end();
        t->counter += 0.5;
        w->advance_text();
        EXPECT_EQ(w->text, c.after_pass);
        EXPECT_FALSE(w->_pending.has_value());
        EXPECT_DOUBLE_EQ(w->offset, 1920.0);
    }
}

TEST(TickerShape, RunsOfDigitsOfAnyScriptBecomeOneMark) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Singers: 12 in line, next in 3 min"), QStringLiteral("Singers: # in line, next in # min")},
        {QStringLiteral("1.5"), QStringLiteral("#.#")},
        {QString::fromUtf8("Singers: \u0663\u0664"), QStringLiteral("Singers: #")},       // Arabic-Indic
        {QString::fromUtf8("Tip \uff12\uff10\uff10 or 5"), QStringLiteral("Tip # or #")},  // full width
        {QString::fromUtf8("\U0001D7D8\U0001D7D9x"), QStringLiteral("#x")},               // outside the basic plane
        {QString::fromUtf8("\u00b2 \u2167"), QString::fromUtf8("\u00b2 \u2167")},          // not decimal digits
        {QString(), QString()},
    };
    for (const auto& [text, shape] : cases) EXPECT_EQ(MarqueeWidget::text_shape(text), shape) << text.toStdString();
}

TEST_F(TickerTest, HiddenOrBlankTickerForgetsItsLastStepOnly) {
    w->set_text(QStringLiteral("Singers: 4"));
    w->advance_text();
    t->counter += 0.5;
    w->advance_text();
    ASSERT_DOUBLE_EQ(w->offset, 1906.0);
    w->hide();
    t->counter += 5.0;
    w->advance_text();
    EXPECT_FALSE(w->_last.has_value());
    EXPECT_DOUBLE_EQ(w->offset, 1906.0);
    w->show();
    w->timer->stop();
    const qsizetype before = new_log().size();
    t->counter += 5.0;
    w->advance_text();  // resumes where it stopped with a 1/60 s step, and no late frame
    EXPECT_DOUBLE_EQ(w->offset, 1904.0);
    EXPECT_EQ(new_log().size(), before);
}

TEST_F(TickerTest, DrawsTheBackgroundThenThePictureWhereTheTextIs) {
    const QRgb black = qRgb(0, 0, 0), amber = qRgb(0xff, 0xd5, 0x4f);
    QImage all_black(w->size(), QImage::Format_RGB32);
    all_black.fill(black);
    EXPECT_EQ(draw(*w), all_black);  // a new ticker shows its background only

    w->set_text(QStringLiteral("Singers: 12 in line"));
    EXPECT_EQ(draw(*w), all_black);  // fresh: placed beyond the right edge
    w->advance_text();
    w->offset = 100.0;
    QImage img = draw(*w);
    EXPECT_GT(columns_with(img, amber), 100);
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) == amber) {
                if (first < 0) first = x;
                last = x;
            }
    ASSERT_GE(first, 100);
    EXPECT_LE(first, 110);
    EXPECT_LE(last, 100 + w->measure() + 1);

    w->set_colors(QStringLiteral("#123456"), QStringLiteral("#ffffff"));
    EXPECT_EQ(w->bg.name(), QStringLiteral("#123456"));
    EXPECT_EQ(draw(*w).pixel(1900, 5), qRgb(0x12, 0x34, 0x56));
}

TEST_F(TickerTest, FontFollowsTheHeight) {
    const std::pair<int, int> cases[] = {{18, 12}, {10, 12}, {22, 13}, {40, 24}, {108, 66}, {216, 133}};
    for (const auto& [height, pixels] : cases) {
        w->resize(1920, height);
        EXPECT_EQ(w->text_font().pixelSize(), pixels) << height;
        EXPECT_TRUE(w->text_font().bold());
    }
}

TEST(TickerPicture, SizeRatioAndBaseline) {
    const ui::MarqueePictureKey key{QStringLiteral("x"), QStringLiteral("#ffd54f"), QStringLiteral("#000000"), 40, 1.5};
    const ui::MarqueePicture pm(key, QFont(), 800, 30);
    EXPECT_EQ(pm.width(), 804);
    EXPECT_EQ(QSize(pm.device_width(), pm.device_height()), QSize(1206, 60));
    EXPECT_EQ(pm.tile_count(), 3);  // of 512 device pixels
    const QPixmap tile = pm.tile(0);
    EXPECT_EQ(tile.size(), QSize(ui::MarqueePicture::TILE_PX + 2 * ui::MarqueePicture::MARGIN_PX, 60));
    EXPECT_DOUBLE_EQ(tile.devicePixelRatio(), 1.5);
    const ui::MarqueePicture tiny({QString(), QStringLiteral("#ffd54f"), QStringLiteral("#000000"), 0, 1.0}, QFont(), 0, 4);
    EXPECT_EQ(QSize(tiny.device_width(), tiny.device_height()), QSize(4, 1));
    EXPECT_EQ(tiny.tile_count(), 1);

    struct Case {
        int height, ascent, descent, baseline;
    };
    for (const Case& c : {Case{40, 29, 8, 30}, Case{108, 66, 17, 78}, Case{18, 12, 3, 13}, Case{0, 12, 3, 4}})
        EXPECT_EQ(MarqueeWidget::baseline(c.height, c.ascent, c.descent), c.baseline) << c.height;
}

TEST_F(TickerTest, PictureIsKeptWhenOnlyTheWidthChanges) {
    w->set_text(QStringLiteral("Singers: 5"));
    w->kept_picture();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool redrawn;
    };
    const Case cases[] = {
        {"width", [&] { w->resize(1280, 108); }, false},
        {"nothing", [] {}, false},
        {"same colours again", [&] { w->set_colors(QStringLiteral("#000000"), QStringLiteral("#FFD54F")); }, false},
        {"text colour", [&] { w->set_colors(QStringLiteral("#000000"), QStringLiteral("#ffffff")); }, true},
        {"height", [&] { w->resize(1280, 60); }, true},
        {"text", [&] { w->set_text(QStringLiteral("Next: Bo")); }, true},
    };
    int made = w->_pm_made;
    for (const Case& c : cases) {
        c.change();
        w->kept_picture();
        EXPECT_EQ(w->_pm_made != made, c.redrawn) << c.what;
        made = w->_pm_made;
    }
    EXPECT_EQ(w->_pm_key->height, 60);
}

// A rotation line of `n` singers, Hebrew, Arabic and Latin names in turn, each name isolated
// as the marquee's text has it, with an emoji now and then.
QString rotation_line(int n) {
    const QString names[] = {QString::fromUtf8("שרה לוי"), QStringLiteral("Jenny Alvarez"),
                             QString::fromUtf8("محمد علي"),
                             QString::fromUtf8("DJ Mike 🎤🔥")};
    QStringList entries;
    for (int i = 0; i < n; ++i)
        entries << QStringLiteral("%1. ⁨%2⁩ - (about %3 minutes)").arg(i + 1).arg(names[i % 4]).arg(4 * i);
    return QStringLiteral("Up next:   ") + entries.join(QStringLiteral("   •   "));
}

// The frame a ticker shows with its picture's left edge at x, drawn as one picture of the whole
// text would draw it: the text in one go, then that picture at x, smoothly.
QImage whole_text_frame(const ui::MarqueePictureKey& key, const QFont& font, int view_w, double x) {
    const QFontMetrics fm(font);
    const int text_w = fm.horizontalAdvance(key.text);
    QPixmap pm(int((text_w + 4) * key.dpr), int(key.height * key.dpr));
    pm.setDevicePixelRatio(key.dpr);
    pm.fill(QColor(key.bg));
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(QColor(key.fg));
    p.drawText(0, MarqueeWidget::baseline(key.height, fm.ascent(), fm.descent()), key.text);
    p.end();
    QImage frame(int(view_w * key.dpr), int(key.height * key.dpr), QImage::Format_RGB32);
    frame.setDevicePixelRatio(key.dpr);
    QPainter q(&frame);
    q.fillRect(QRectF(0, 0, view_w, key.height), QColor(key.bg));
    q.setRenderHint(QPainter::SmoothPixmapTransform);
    q.drawPixmap(QPointF(x, 0.0), pm);
    return frame;
}

QImage tiled_frame(ui::MarqueePicture& pic, int view_w, double x) {
    const ui::MarqueePictureKey& key = pic.key();
    QImage frame(int(view_w * key.dpr), int(key.height * key.dpr), QImage::Format_RGB32);
    frame.setDevicePixelRatio(key.dpr);
    QPainter q(&frame);
    q.fillRect(QRectF(0, 0, view_w, key.height), QColor(key.bg));
    q.setRenderHint(QPainter::SmoothPixmapTransform);
    pic.draw(q, x, view_w);
    return frame;
}

// Pixels of two frames whose colours differ at all, and by more than a trace.
std::pair<int, int> differing(const QImage& a, const QImage& b) {
    int any = 0, much = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            any += d > 0;
            much += d > 16;
        }
    return {any, much};
}

TEST(TickerPicture, TilesShowWhatOnePictureOfTheWholeTextShows) {
    // Letters from the glyph cache (a 37 px font) and filled as outlines (66 px), and a screen
    // at 1.5 device pixels a pixel; places on whole pixels and between them, over tile edges.
    // The longer lines are asked for their glyph runs in several stretches.
    struct Case {
        int height;
        qreal dpr;
        int singers;
    };
    for (const Case c : {Case{60, 1.0, 30}, Case{108, 1.0, 8}, Case{40, 1.5, 30}}) {
        SCOPED_TRACE(c.height);
        const QString text = rotation_line(c.singers);
        QFont font;
        font.setBold(true);
        font.setPixelSize(std::max(12, int(c.height * 0.62)));
        const QFontMetrics fm(font);
        const int text_w = fm.horizontalAdvance(text);
        ASSERT_GT(text_w, 3 * 1280);
        const ui::MarqueePictureKey key{text, QStringLiteral("#ffd54f"), QStringLiteral("#101820"), c.height, c.dpr};
        ui::MarqueePicture pic(key, font, text_w, MarqueeWidget::baseline(c.height, fm.ascent(), fm.descent()));
        const int view_w = 1280;
        for (const double x : {1279.0, 700.25, -511.5, -1234.75, -double(text_w) / 2 + 0.25, -double(text_w) + 900.5,
                               -double(text_w) - 10.0}) {
            SCOPED_TRACE(x);
            const QImage want = whole_text_frame(key, font, view_w, x);
            const QImage got = tiled_frame(pic, view_w, x);
            const auto [any, much] = differing(want, got);
            EXPECT_EQ(much, 0);
            EXPECT_LE(any, want.width() * want.height() / 2000);
            // Only the tiles on screen are kept.
            EXPECT_LE(pic.tiles_kept(), int(view_w * c.dpr) / ui::MarqueePicture::TILE_PX + 2);
        }
    }
}

TEST_F(TickerTest, ANewTextDrawsOnlyWhatComesOnScreen) {
    // A hundred singers on a 4K strip: a text of hundreds of thousands of pixels, whose letters
    // are filled as outlines. A tile is drawn when it comes on screen, once, and goes once it
    // has left; the ticker is never drawn whole.
    w->resize(3840, 216);
    w->set_text(rotation_line(100));
    EXPECT_EQ(draw(*w).pixel(100, 100), qRgb(0, 0, 0));  // fresh: nothing on screen yet
    w->advance_text();
    ui::MarqueePicture& pic = w->kept_picture();
    ASSERT_GT(pic.tile_count(), 200);
    const int on_screen = 3840 / ui::MarqueePicture::TILE_PX + 1;
    w->offset = 0.0;
    draw(*w);
    EXPECT_LE(pic.tiles_drawn(), on_screen + 1);
    const int drawn = pic.tiles_drawn();
    w->offset = -4.0;
    draw(*w);
    EXPECT_LE(pic.tiles_drawn(), drawn + 1);
    w->offset = -100000.25;
    draw(*w);
    EXPECT_LE(pic.tiles_kept(), on_screen + 1);
    EXPECT_EQ(&w->kept_picture(), &pic);
}

// Whether the entries of a rotation line read in turn order where the ticker lays the line out
// (one left-to-right line): each number left of its name, each name left of the next number.
bool reads_in_turn_order(const QString& line, const QStringList& names) {
    QFont font;
    font.setBold(true);
    font.setPixelSize(40);
    QTextLayout layout(line, font);
    const QTextLine l = ui::MarqueePicture::lay_out(layout);
    // Where the text between two characters is drawn, inside a number or a name: no edge of a
    // run, where the place depends on the side it is seen from.
    QList<std::pair<double, double>> spans;  // number, then name, for each entry
    qsizetype from = 0;
    for (int i = 0; i < names.size(); ++i) {
        const qsizetype number = line.indexOf(QStringLiteral("%1.").arg(i + 1), from);
        const qsizetype name = line.indexOf(names[i], number);
        if (number < 0 || name < 0) return false;
        spans.append({l.cursorToX(int(number) + 1), l.cursorToX(int(number) + 1)});
        double lo = 1e9, hi = -1e9;
        for (qsizetype k = name + 1; k < name + names[i].size(); ++k) {
            lo = std::min(lo, l.cursorToX(int(k)));
            hi = std::max(hi, l.cursorToX(int(k)));
        }
        spans.append({lo, hi});
        from = name + names[i].size();
    }
    for (qsizetype k = 1; k < spans.size(); ++k)
        if (spans[k - 1].second >= spans[k].first) return false;
    return true;
}

TEST(TickerText, HebrewArabicAndLatinNamesKeepTheTurnOrder) {
    // Sara and David in Hebrew, Mohammed in Arabic, then Bob; wait times off.
    const QStringList names{QString::fromUtf8("\u05e9\u05e8\u05d4"), QString::fromUtf8("\u05d3\u05d5\u05d3"),
                            QString::fromUtf8("\u0645\u062d\u0645\u062f"), QStringLiteral("Bob")};
    ui::host_logic::MarqueeInputs in;
    in.prefix = QStringLiteral("SINGER ROTATION:");
    for (const QString& n : names) in.waiting.push_back({n, std::nullopt});
    const QString line = ui::host_logic::marquee_text(in);
    EXPECT_EQ(line, test::isolated("SINGER ROTATION:   1. {\u05e9\u05e8\u05d4}   \u2022   2. {\u05d3\u05d5\u05d3}   "
                                   "\u2022   3. {\u0645\u062d\u0645\u062f}   \u2022   4. {Bob}"));
    EXPECT_TRUE(reads_in_turn_order(line, names));
    // Without the isolates the Hebrew and Arabic names take the numbers into their own
    // direction: "1. 4. Mohammed 3. David 2. Sara Bob".
    QString bare = line;
    bare.remove(QChar(0x2068)).remove(QChar(0x2069));
    EXPECT_FALSE(reads_in_turn_order(bare, names));
}
}  // namespace VELMORA_UNITY_ID

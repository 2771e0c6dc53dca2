// The UP NEXT screen's state: what configure keeps of what it is given, where the QR code comes
// from, which changes step the foreground version and ask for a repaint, and the frame clock
// across show and hide.

#include "velmora/ui/audience/break_screen.h"
#include "tests/support/profile.h"
#include "tests/support/paint_counter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::BreakColors;
using ui::BreakScreen;
using ui::TipEntry;

namespace {

using test::PaintCounter;

const QString LINK = QStringLiteral("https://example.org/signup");

// Fixes the message, the caption text and the colours, so a test names only the argument it
// varies. The defaults give a valid link with no picture and no logo, which makes a plain
// configure(s) leave one generated code on the screen.
void configure(BreakScreen& s, const QString& title = QString(), double scale = 1.0, const QString& qr_image = QString(),
               const QString& side = QStringLiteral("right"), double qr_size = 1.0,
               const QString& caption_color = QStringLiteral("#e3262f"), const QString& url = LINK,
               const QString& logo = QString()) {
    s.configure(title, QStringLiteral("Sign up at the bar"), url, QStringLiteral("Scan to sign up"), logo,
                BreakColors{}, scale, qr_image, side, qr_size, caption_color);
}

}  // namespace

// These values hold before any configure call. Title, side and caption colour are also what
// configure falls back to when it is given empty strings, as the next test shows.
TEST(BreakScreen, StartsAsAnEmptyUpNextPage) {
    BreakScreen s;
    EXPECT_EQ(s.title, "UP NEXT");
    EXPECT_EQ(s._fg_ver, 0);
    EXPECT_FALSE(s._bg_timer.isActive());
    const BreakColors want{QStringLiteral("#0b0d12"), QStringLiteral("#f0a020"), QStringLiteral("#ffffff"),
                           QStringLiteral("#ffd54f")};
    EXPECT_EQ(s.colors, want);
    EXPECT_TRUE(s.singers.isEmpty());
    EXPECT_TRUE(s.qr.empty());
    EXPECT_TRUE(s.slides.isEmpty());
    EXPECT_FALSE(s.qr_pm || s.logo);
    EXPECT_EQ(s.qr_caption_color, "#e3262f");
    EXPECT_EQ(s.qr_side, "right");
}

// Sizes are clamped, not refused: scale to 0.5 through 2.5 (3.0 becomes 2.5, 0.1 becomes 0.5) and
// qr_size to 0.4 through 1.0 (1.5 becomes 1.0, 0.2 becomes 0.4). The side is compared exactly, so
// "Left", "LEFT" and " left" all end up as "right". Only an empty title is replaced; a single
// space is kept, as nothing is trimmed.
TEST(BreakScreen, ConfigureCleansWhatItIsGiven) {
    struct Case {
        QString title;
        double scale;
        QString side;
        double qr_size;
        QString caption_color;
        QString want_title;
        double want_scale;
        QString want_side;
        double want_qr_size;
        QString want_caption_color;
    };
    const Case cases[] = {
        {"", 1.0, "right", 1.0, "#e3262f", "UP NEXT", 1.0, "right", 1.0, "#e3262f"},
        {"NOW SINGING", 3.0, "left", 1.5, "", "NOW SINGING", 2.5, "left", 1.0, "#e3262f"},
        {"Coming up", 0.1, "Left", 0.2, "#00ff00", "Coming up", 0.5, "right", 0.4, "#00ff00"},
        {" ", 1.7, "", 0.75, "white", " ", 1.7, "right", 0.75, "white"},
        {"UP NEXT", 0.5, " left", 0.4, "#123456", "UP NEXT", 0.5, "right", 0.4, "#123456"},
        {"UP NEXT", 2.5, "LEFT", 1.0, "#123456", "UP NEXT", 2.5, "right", 1.0, "#123456"},
    };
    // One screen takes all the rows, so each call must overwrite the row before: after "left" in
    // the second row, the unknown "Left" has to return to "right" instead of leaving the old side
    // in place.
    BreakScreen s;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.title + "/" + c.side).toStdString());
        configure(s, c.title, c.scale, QString(), c.side, c.qr_size, c.caption_color);
        EXPECT_EQ(s.title, c.want_title);
        EXPECT_DOUBLE_EQ(s.scale, c.want_scale);
        EXPECT_EQ(s.qr_side, c.want_side);
        EXPECT_DOUBLE_EQ(s.qr_size, c.want_qr_size);
        EXPECT_EQ(s.qr_caption_color, c.want_caption_color);
        EXPECT_EQ(s.message, "Sign up at the bar");
        EXPECT_EQ(s.slide_i, 0);
    }
}

TEST(BreakScreen, OwnQrPictureBeatsTheLinkAndTheCaptionNeedsACode) {
    const QString dir = test::make_temp_dir(QStringLiteral("break"));
    const QString picture = dir + QStringLiteral("/qr.png");
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(picture));
    // This file exists but does not decode, while the next path has no file at all. Both count as
    // no picture, so the link gets its code if there is one.
    const QString not_picture = test::write_file(dir + QStringLiteral("/broken.png"), "not a picture");
    const QString missing = dir + QStringLiteral("/missing.png");
    // A link this long gets no code. Its row expects the same as an empty link: no matrix, no
    // slide and an empty caption.
    const QString too_long(2332, QLatin1Char('a'));

    struct Case {
        QString qr_image;
        QString url;
        bool want_picture;
        bool want_code;
    };
    const Case cases[] = {
        {QString(), LINK, false, true},
        {picture, LINK, true, false},
        {picture, QString(), true, false},
        {not_picture, QString(), false, false},
        {missing, LINK, false, true},
        {QString(), QString(), false, false},
        {QString(), too_long, false, false},
        {not_picture, LINK, false, true},
    };
    BreakScreen s;  // one screen throughout: nothing may stay behind from the case before
    for (const Case& c : cases) {
        SCOPED_TRACE((c.qr_image.section('/', -1) + " " + c.url.left(30)).toStdString());
        // The picture path goes in as the logo too, which is why the logo is expected exactly when
        // the QR picture is.
        configure(s, QString(), 1.0, c.qr_image, QStringLiteral("right"), 1.0, QStringLiteral("#ff0000"), c.url,
                  c.qr_image);
        EXPECT_EQ(s.qr_pm.has_value(), c.want_picture);
        // Picture and matrix exclude each other: in the second row the link is valid, yet the
        // matrix stays empty because the picture wins.
        EXPECT_EQ(!s.qr.empty(), c.want_code);
        EXPECT_EQ(s.logo.has_value(), c.want_picture);  // the logo loads by the same rule
        if (c.want_picture) {
            EXPECT_EQ(s.qr_pm->size(), QSize(40, 40));
        }
        const bool any = c.want_picture || c.want_code;
        // The caption text is passed in every row but kept only when there is a picture or a code
        // to stand beside.
        EXPECT_EQ(s.qr_caption, any ? QStringLiteral("Scan to sign up") : QString());
        ASSERT_EQ(s.slides.size(), any ? 1 : 0);
        if (any) {
            EXPECT_EQ(s.slides[0].picture.has_value(), c.want_picture);
            EXPECT_EQ(s.slides[0].matrix, s.qr);
            EXPECT_EQ(s.slides[0].caption, "Scan to sign up");
            EXPECT_EQ(s.slides[0].caption_color, "#ff0000");
        }
        EXPECT_EQ(s.slide_i, 0);
    }
}

// configure and set_tips step the version on every call, even with equal values, while set_singers
// and set_countdown compare first and do nothing when nothing changed. Order counts as a change
// for the singers.
TEST(BreakScreen, OnlyChangesOfWhatItShowsStepTheVersionAndRepaint) {
    BreakScreen s;
    s.resize(320, 180);
    s.show();
    PaintCounter counter;
    s.installEventFilter(&counter);
    const QList<TipEntry> tips{{QStringLiteral("Venmo"), QStringLiteral("@jane")}};
    struct Step {
        const char* what;
        std::function<void()> run;
        int steps;
    };
    // The steps build on each other: each "same" row repeats the value set by the row before it,
    // so the rows can't be reordered freely.
    const Step steps[] = {
        {"configure", [&] { configure(s); }, 1},
        {"configure again, same values", [&] { configure(s); }, 1},
        {"singers", [&] { s.set_singers({"Ana", "Ben"}); }, 1},
        {"same singers", [&] { s.set_singers({"Ana", "Ben"}); }, 0},
        {"singers reordered", [&] { s.set_singers({"Ben", "Ana"}); }, 1},
        {"no singers", [&] { s.set_singers({}); }, 1},
        {"countdown", [&] { s.set_countdown(QStringLiteral("Starting in 10")); }, 1},
        {"same countdown", [&] { s.set_countdown(QStringLiteral("Starting in 10")); }, 0},
        {"countdown cancelled", [&] { s.set_countdown(QString()); }, 1},
        {"tips", [&] { s.set_tips(tips); }, 1},
        {"same tips", [&] { s.set_tips(tips); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Delivers paints still pending from show() or the previous step before the counter is
        // cleared, so that only this step's repaint is counted.
        QCoreApplication::processEvents();
        const int ver = s._fg_ver;
        counter.paints = 0;
        step.run();
        EXPECT_EQ(s._fg_ver, ver + step.steps);
        QCoreApplication::processEvents();
        // Only whether a paint came is compared, not how many, since Qt may merge several update
        // requests into one paint.
        EXPECT_EQ(counter.paints > 0, step.steps > 0);
    }
    EXPECT_EQ(s.singers, QStringList());
    EXPECT_EQ(s.tip_text, "TIP YOUR KJ:  Venmo @jane");
}

TEST(BreakScreen, SetTipsIgnoresShowQrAndKeepsTheSignupSlide) {
    const QList<TipEntry> tips{{QStringLiteral("Cash App"), QStringLiteral("$jane")}};
    BreakScreen with, without;
    // Pointers, because widgets can't be copied into the list.
    for (BreakScreen* s : {&with, &without}) configure(*s);
    with.set_tips(tips, true);
    without.set_tips(tips, false);
    EXPECT_EQ(with.tip_text, "TIP YOUR KJ:  Cash App $jane");
    EXPECT_EQ(without.tip_text, with.tip_text);
    EXPECT_EQ(without._fg_ver, with._fg_ver);
    ASSERT_EQ(with.slides.size(), 1);  // tip services get no code of their own
    ASSERT_EQ(without.slides.size(), 1);
    EXPECT_EQ(without.slides[0].matrix, with.slides[0].matrix);
    EXPECT_EQ(without.slide_i, 0);

    // No tips means an empty line, without the "TIP YOUR KJ:" prefix left standing alone.
    with.set_tips({});
    EXPECT_TRUE(with.tip_text.isEmpty());
}

TEST(BreakScreen, FrameClockRunsOnlyWhileShownWithSeveralFrames) {
    struct Case {
        int frames;
        bool runs_when_shown;
    };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, true}}) {
        SCOPED_TRACE(c.frames);
        BreakScreen s;
        // A minute is long enough that no tick arrives while a case runs.
        s._bg_timer.setInterval(60000);
        // The frames go straight into the list, so no other call can start the clock before
        // show(). They are single bytes, not pictures; only their number matters here.
        for (int i = 0; i < c.frames; ++i) s.bg_frames.append(QByteArray(1, char('a' + i)));
        s.show();
        EXPECT_EQ(s._bg_timer.isActive(), c.runs_when_shown);
        s.hide();
        EXPECT_FALSE(s._bg_timer.isActive());
        // Hiding must not end the loop for good: a second show() has to start the clock again
        // under the same condition.
        s.show();
        EXPECT_EQ(s._bg_timer.isActive(), c.runs_when_shown);
    }
}

TEST(BreakScreen, EachTickMovesToTheNextFrameAndWrapsAround) {
    BreakScreen s;
    s.bg_frames = {"a", "b", "c"};
    // Stands in for a decoded frame, so the test can see that a tick drops it; otherwise the old
    // picture would stay up after bg_i moved on.
    s._bg_img = QImage(4, 4, QImage::Format_RGB32);
    const int ver = s._fg_ver;
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        // Fires the timer's signal by hand, which tests its connection to the screen without
        // waiting for real time.
        ASSERT_TRUE(QMetaObject::invokeMethod(&s._bg_timer, "timeout"));
        seen << s.bg_i;
    }
    // From index 0 with three frames: 1, 2, back to 0, then 1 again, so the loop goes on after
    // wrapping.
    EXPECT_EQ(seen, (QList<int>{1, 2, 0, 1}));
    EXPECT_FALSE(s._bg_img.has_value());
    EXPECT_EQ(s._fg_ver, ver);  // the cached foreground stays

    // Started by hand because the screen is never shown here. With the frames gone there is no
    // next index to move to, and bg_next itself must stop the clock.
    s._bg_timer.start(60000);
    s.bg_frames.clear();
    s.bg_next();
    EXPECT_FALSE(s._bg_timer.isActive());
}
}  // namespace VELMORA_UNITY_ID

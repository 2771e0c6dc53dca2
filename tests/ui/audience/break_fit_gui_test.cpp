// The UP NEXT and NOW SINGING lines fitted in the program's own font at the audience's sizes:
// names whole wherever they fit at their size or smaller down to their floor, shortened only
// below it, and the countdown's count always there. The screens as a show has them: UP NEXT at
// the default text scale (130 %) with the sign-up code, its caption and the host's message;
// NOW SINGING with the singer on stage alone.

#include "velmora/base/text.h"
#include "velmora/cdg/renderer.h"
#include "velmora/ui/audience/break_layout.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/marquee.h"
#include "velmora/ui/audience/marquee_strip.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "tests/support/wait.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui;

namespace {

// What the screen measures with: the application's font at a pixel size.
double measure(const QString& text, int px, bool bold) {
    QFont f;
    f.setPixelSize(px);
    f.setBold(bold);
    return QFontMetrics(f).horizontalAdvance(text);
}

const QSize SIZES[] = {{1280, 720}, {1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}};

// Names of 13, 20, 32 and 40 characters, and one with emoji.
const QString NAMES[] = {QStringLiteral("Jenny Alvarez"), QStringLiteral("Sofia Lindqvist-Berg"),
                         QStringLiteral("Maria-Guadalupe Hernandez Castro"),
                         QStringLiteral("Maria-Guadalupe Hernandez Castro de Leon"),
                         QString::fromUtf8("DJ Mike \U0001F3A4\U0001F525")};

BreakLayoutInput up_next(QSize size, const QStringList& singers) {
    BreakLayoutInput in;
    in.W = size.width();
    in.H = size.height();
    in.has_matrix = true;
    in.caption = QStringLiteral("Scan to sign up!");
    in.singers = singers;
    in.scale = 1.3;
    in.has_message = true;
    return in;
}

BreakLayoutInput now_singing(QSize size, const QString& name) {
    BreakLayoutInput in;
    in.W = size.width();
    in.H = size.height();
    in.singers = {name};
    return in;
}

// Every line: whole wherever it fits at its size or smaller down to its floor (and then at the
// largest size that fits), shortened only at the floor, and never wider than the column.
void expect_fitted(const BreakLayout& L, const QStringList& singers, const char* what) {
    for (size_t i = 0; i < L.names.size(); ++i) {
        SCOPED_TRACE(testing::Message() << what << ", line " << i);
        const NameLine& n = L.names[i];
        QString whole = (n.first ? QStringLiteral("\u25B6  ") : QString()) + text::isolate(singers[qsizetype(i)]);
        if (L.names_cut && i + 1 == L.names.size()) whole += QStringLiteral(" \u2026");
        const double room = L.elide_width;
        ASSERT_GE(n.px, n.floor_px);
        ASSERT_LE(n.px, n.full_px);
        EXPECT_LE(measure(n.text, n.px, n.first), room) << n.text.toStdString();
        if (measure(whole, n.floor_px, n.first) <= room) {
            EXPECT_EQ(n.text, whole);
            if (n.px < n.full_px) {
                EXPECT_GT(measure(whole, n.px + 1, n.first), room);
            }
        } else {
            EXPECT_EQ(n.px, n.floor_px);
            EXPECT_NE(n.text, whole);
            EXPECT_TRUE(n.text.contains(QChar(0x2026)));
        }
    }
}

}  // namespace

TEST(BreakFit, NamesAreWholeWhereverTheyFitAndCutOnlyBelowTheirFloor) {
    for (const QSize size : SIZES) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        for (const QString& name : NAMES) {
            SCOPED_TRACE(name.toStdString());
            // The name first, then second in the list, on UP NEXT; alone on NOW SINGING.
            const QStringList first{name, QStringLiteral("Bo"), QStringLiteral("Cy")};
            const QStringList second{QStringLiteral("Bo"), name, QStringLiteral("Cy")};
            expect_fitted(break_layout(up_next(size, first), measure), first, "UP NEXT, first");
            expect_fitted(break_layout(up_next(size, second), measure), second, "UP NEXT, second");
            expect_fitted(break_layout(now_singing(size, name), measure), {name}, "NOW SINGING");
        }
        // What was cut although there was room: the first line's 13-character name and the one
        // with emoji, and the 32-character name on the NOW SINGING page.
        for (const QString& name : {NAMES[0], NAMES[4]})
            EXPECT_EQ(break_layout(up_next(size, {name}), measure).names[0].text,
                      QStringLiteral("\u25B6  ") + text::isolate(name));
        EXPECT_EQ(break_layout(now_singing(size, NAMES[2]), measure).names[0].text,
                  QStringLiteral("\u25B6  ") + text::isolate(NAMES[2]));
    }
}

TEST(BreakFit, TheCountdownKeepsItsNumberWithAFortyCharacterName) {
    for (const QSize size : SIZES) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        BreakLayoutInput in = up_next(size, {NAMES[3]});
        in.countdown = text::isolate(NAMES[3]) + QStringLiteral(" starts in 10...");
        const BreakLayout L = break_layout(in, measure);
        ASSERT_TRUE(L.countdown);
        EXPECT_TRUE(L.countdown_text.endsWith(QChar(text::PDI) + QStringLiteral(" starts in 10...")))
            << L.countdown_text.toStdString();
        EXPECT_LE(measure(L.countdown_text, L.countdown->px, true), L.elide_width);
        EXPECT_TRUE(L.countdown_text.startsWith(QChar(text::FSI) + QStringLiteral("Maria-Guadalupe")));
    }
}

// The screen draws what its layout fitted: a long name's line stays inside the text column.
TEST(BreakFit, TheScreenDrawsTheFittedLines) {
    BreakScreen s;
    s.resize(1920, 1080);
    s.configure(QString(), QString(), QStringLiteral("https://example.org/signup"), QStringLiteral("Scan"), QString(),
                BreakColors{}, 1.3);
    s.colors.bg = QStringLiteral("#000000");
    s.set_singers({NAMES[3], NAMES[3]});
    s.set_countdown(text::isolate(NAMES[3]) + QStringLiteral(" starts in 10..."));
    const QImage img = s.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The QR column starts at W - 2 pad - 0.38 W: between the text column and the code's quiet
    // border nothing of the names is drawn.
    const int column_end = int(1920 - 2 * 54 - 0.38 * 1920);
    for (int y = 200; y < 800; ++y)
        for (int x = column_end + 2; x < column_end + 50; ++x)
            ASSERT_EQ(img.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
}


// Pictures to look at: an audience window at the audience's sizes showing UP NEXT and NOW
// SINGING with long names, emoji and a Hebrew and an Arabic name, its marquee on screen. Run by
// hand, under an X server: VELMORA_AUDIENCE_SHOTS=<folder> xvfb-run -a ui_audience_gui_tests
// --gtest_filter='AudienceByHand.*'
TEST(AudienceByHand, UpNextAndNowSinging) {
    const QString dir = qEnvironmentVariable("VELMORA_AUDIENCE_SHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "set VELMORA_AUDIENCE_SHOTS to a folder to take pictures";
    cdg::CdgRenderer renderer;
    OutputWindow w(0, renderer, QStringLiteral("mpv"), QStringLiteral("auto-safe"));
    const QString hebrew = QString::fromUtf8("\u05e9\u05e8\u05d4 \u05dc\u05d5\u05d9");
    const QString arabic = QString::fromUtf8("\u0645\u062d\u0645\u062f \u0639\u0644\u064a");
    struct Shot {
        const char* name;
        QStringList singers;  // the first four are UP NEXT's
        QString on_stage;
        double at;  // where the marquee's text starts, as a share of its width
    };
    const Shot shots[] = {
        {"long", {NAMES[3], NAMES[4], hebrew, arabic, NAMES[0]}, NAMES[2], 0.0},
        {"scripts", {NAMES[0], hebrew, arabic, NAMES[4], NAMES[1]}, NAMES[4], 0.35},
    };
    for (const Shot& shot : shots) {
        host_logic::MarqueeInputs in;
        in.prefix = QStringLiteral("SINGER ROTATION:");
        for (const QString& n : shot.singers) in.waiting.push_back({n, QStringLiteral("about 5 minutes")});
        in.message = QStringLiteral("Request slips at the KJ booth");
        w.break_screen->configure(QString(), QStringLiteral("Request slips at the KJ booth"),
                                  QStringLiteral("https://example.org/signup"), QStringLiteral("Scan to sign up!"),
                                  QString(), BreakColors{}, 1.3);
        w.break_screen->set_tips({{QStringLiteral("Venmo"), QStringLiteral("@jane-kj")}});
        w.break_screen->set_singers(shot.singers.mid(0, 4));
        w.break_screen->set_countdown(text::isolate(shot.singers[0]) + QStringLiteral(" starts in 10..."));
        w.audio_screen->configure(QStringLiteral("NOW SINGING"), QString(), QString(), QString(), QString(), BreakColors{});
        w.audio_screen->set_singers({shot.on_stage});
        for (const QSize size : {QSize(1280, 720), QSize(1366, 768), QSize(1920, 1080), QSize(3840, 2160)}) {
            for (const int page : {host_logic::kPageBreak, host_logic::kPageAudio}) {
                w.resize(size);
                w.set_base_page(page);
                w.set_marquee(host_logic::marquee_text(in), true, {QStringLiteral("#000000"), QStringLiteral("#ffd54f")},
                              2.0, 10.0, 8.0);
                w.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
                ASSERT_TRUE(test::wait_for_zero_timers());
                MarqueeWidget* ticker = w.marquee->ticker();
                ASSERT_NE(ticker, nullptr);
                ticker->advance_text();
                ticker->offset = 24.0 - shot.at * ticker->measure();
                const QString file = dir + QStringLiteral("/%1-%2x%3-%4.png")
                                               .arg(QString::fromLatin1(shot.name))
                                               .arg(size.width())
                                               .arg(size.height())
                                               .arg(page == host_logic::kPageBreak ? QStringLiteral("up-next")
                                                                                   : QStringLiteral("now-singing"));
                EXPECT_TRUE(w.grab().save(file));
            }
        }
    }
}
}  // namespace VELMORA_UNITY_ID

// One frame of the lanes, probed by pixel: the state table (singer overlay, start label, guide,
// drop hints), the grid and centre line, unusable zooms, what a hover switch repaints, and the
// lanes drawn from a real song's analysis.

#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "velmora/bgm/analysis.h"
#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/palette.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::bgm_window::ZoomWaves;
namespace bw = velmora::ui::bgm_window;

namespace {

bgm::Peaks peaks_of(double seconds, float level) {
    return std::make_shared<const std::vector<float>>(static_cast<size_t>(seconds * bgm::PEAKS_PER_SEC), level);
}

bool near(const QColor& a, const QColor& b, int tol) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

QImage frame(ZoomWaves& z) {
    QImage img(z.size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    z.render(&img);
    return img;
}

// 700 x 150: the lanes split at y 90; the upper wave covers rows 33 to 56, the lower 100 to 139.
struct Frame {
    ZoomWaves z;
    Frame() {
        bw::reset_palette();
        z.resize(700, 150);
        z.now_peaks = peaks_of(240, 0.3f);
        z.next_peaks = peaks_of(240, 0.8f);
        z.pos = 100.0;
        z.next_lead = 10.0;
    }
};

// Counts the paints a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

TEST(ZoomWavesPaint, StateTable) {
    const bw::Palette& pal = bw::palette();
    const QColor bg(pal.WAVE_BG), gold(pal.GOLD), blue(pal.BLUE);
    struct Case {
        const char* name;
        std::function<void(ZoomWaves&)> set;
        bool overlay, label, guide_up, guide_down, hint_up, hint_down;
    };
    const std::vector<Case> cases = {
        {"plain", [](ZoomWaves&) {}, false, false, false, false, false, false},
        {"cued", [](ZoomWaves& z) { z.next_cued = true; }, false, true, false, false, false, false},
        {"cued, singer on",
         [](ZoomWaves& z) {
             z.next_cued = true;
             z.singer_on = true;
         },
         true, true, false, false, false, false},
        {"singer on, not cued", [](ZoomWaves& z) { z.singer_on = true; }, false, false, false, false, false, false},
        {"cued, no next wave",
         [](ZoomWaves& z) {
             z.next_cued = true;
             z.singer_on = true;
             z.next_peaks = bgm::empty_peaks();
         },
         false, false, false, false, false, false},
        {"guide up", [](ZoomWaves& z) { z._guide_x = 510.0; }, false, false, true, false, false, false},
        {"guide down",
         [](ZoomWaves& z) {
             z._guide_x = 510.0;
             z._guide_next = true;
         },
         false, false, false, true, false, false},
        {"guide during a press",
         [](ZoomWaves& z) {
             z._guide_x = 510.0;
             z._drag = std::make_pair(300.0, 100.0);
         },
         false, false, false, false, false, false},
        {"songs over the upper lane",
         [](ZoomWaves& z) {
             z._guide_x = 510.0;
             z._hover = true;
         },
         false, false, false, false, true, false},
        {"songs over the lower lane", [](ZoomWaves& z) { z._hover = false; }, false, false, false, false, false, true},
    };
    for (const Case& k : cases) {
        Frame f;
        k.set(f.z);
        const QImage img = frame(f.z);
        const auto at = [&](int x, int y) { return img.pixelColor(x, y); };
        EXPECT_EQ(at(630, 45) != gold, k.overlay) << k.name;
        // The start label's box hides the lower wave beside the centre; its text is blue.
        bool blue_text = false;
        for (int y = 94; y < 107; ++y)
            for (int x = 362; x < 460; ++x) blue_text = blue_text || near(at(x, y), blue, 40);
        EXPECT_EQ(blue_text, k.label) << k.name;
        if (!f.z.next_peaks->empty()) {
            EXPECT_EQ(at(357, 102) == bg, k.label) << k.name;
        }
        EXPECT_EQ(at(510, 10) == gold, k.guide_up) << k.name;
        EXPECT_EQ(at(510, 145) == blue, k.guide_down) << k.name;
        EXPECT_EQ(at(630, 10) != bg, k.hint_up) << k.name;
        EXPECT_EQ(at(630, 145) != bg, k.hint_down) << k.name;
        // Always: grid lines on whole seconds of the upper lane (100 s at 350, 50 px a second),
        // the centre line over everything, the played half shaded.
        if (!k.hint_up && !k.overlay) {
            EXPECT_EQ(at(650, 1), QColor(QStringLiteral("#1d2026"))) << k.name;
            EXPECT_EQ(at(640, 1), bg) << k.name;
        }
        EXPECT_EQ(at(350, 1), QColor(pal.CURSOR)) << k.name;
        EXPECT_EQ(at(350, 148), QColor(pal.CURSOR)) << k.name;
        if (!k.overlay && !k.hint_up) {
            EXPECT_NE(at(200, 45), gold) << k.name;
        }
    }
}

TEST(ZoomWavesPaint, CacheEntriesCentreLineAndUnusableZooms) {
    Frame f;
    frame(f.z);
    ASSERT_TRUE(f.z._cache.has_value());
    EXPECT_EQ(f.z._cache->size(), 2);
    EXPECT_TRUE(f.z._cache->contains(QStringLiteral("now")));
    EXPECT_TRUE(f.z._cache->contains(QStringLiteral("next")));
    Frame lone;
    lone.z.next_peaks = bgm::empty_peaks();
    frame(lone.z);
    EXPECT_EQ(lone.z._cache->keys(), QStringList{QStringLiteral("now")});

    // The centre line stands at W div 2 for an odd width too.
    const auto cursor_columns = [](int w) {
        Frame g;
        g.z.resize(w, 150);
        const QImage img = frame(g.z);
        std::set<int> xs;
        for (int x = 0; x < w; ++x)
            if (img.pixelColor(x, 120) == QColor(bw::palette().CURSOR)) xs.insert(x);
        return xs;
    };
    const auto even = cursor_columns(700);
    EXPECT_FALSE(even.empty());
    EXPECT_TRUE(even.count(350) || even.count(349));
    EXPECT_EQ(cursor_columns(701), even);

    // Zooms the wheel never makes paint as 14 s and the paint ends.
    const QImage want = frame(f.z);
    for (double s : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        f.z.SECONDS = s;
        EXPECT_EQ(frame(f.z), want) << s;
    }
}

TEST(ZoomWavesPaint, AHoverSwitchRepaintsOnce) {
    Frame f;
    PaintCounter count;
    f.z.installEventFilter(&count);
    f.z.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.z));
    QMimeData md;
    md.setUrls({QUrl::fromLocalFile("/m/a.mp3")});
    // The paints an event asked for: its update requests are delivered before counting.
    const auto settle = [&] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const int n = count.paints;
        count.paints = 0;
        return n;
    };
    settle();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.z, &enter);
    EXPECT_EQ(settle(), 1);
    struct Step {
        int y;
        int paints;
    };
    // 0.6 x 150 = 90 is the first row of the lower lane.
    for (const Step s : {Step{40, 0}, Step{89, 0}, Step{90, 1}, Step{140, 0}, Step{20, 1}}) {
        QDragMoveEvent move(QPoint(10, s.y), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f.z, &move);
        EXPECT_EQ(settle(), s.paints) << s.y;
    }
    QDragLeaveEvent leave;
    QApplication::sendEvent(&f.z, &leave);
    EXPECT_EQ(settle(), 1);
    EXPECT_FALSE(f.z._hover.has_value());
}

TEST(ZoomWavesPaint, ARealSongOnTheLanes) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(ffmpeg.isEmpty());
    const QString dir = test::make_temp_dir(QStringLiteral("lanes_song"));
    // 2 s of silence, then a tone swelling and fading every few seconds with a faster pulse.
    const auto song = [&](const QString& name, double freq) {
        const QString path = dir + QLatin1Char('/') + name;
        const QString expr = QStringLiteral("if(lt(t,2),0,(0.15+0.85*abs(sin(2*PI*0.11*t)))*(0.65+0.35*sin(2*PI*1.7*t))"
                                            "*sin(2*PI*%1*t))")
                                 .arg(freq);
        EXPECT_TRUE(test::run_ffmpeg({"-f", "lavfi", "-i", QStringLiteral("aevalsrc='%1':s=22050:d=50").arg(expr),
                                      "-c:a", "libmp3lame", "-b:a", "64k", path}));
        return path;
    };
    const auto now_rec = bgm::analyze(ffmpeg, song(QStringLiteral("Now Song.mp3"), 220));
    const auto next_rec = bgm::analyze(ffmpeg, song(QStringLiteral("Next Song.mp3"), 330));
    ASSERT_NE(now_rec, nullptr);
    ASSERT_NE(next_rec, nullptr);
    EXPECT_NEAR(next_rec->lead, 2.0, 0.15);

    bw::reset_palette();
    ZoomWaves z;
    z.setMinimumHeight(84);  // as the window holds it
    z.resize(1920, 110);
    ASSERT_EQ(z.height(), 110);
    z.now_peaks = bw::_drawn(*now_rec);
    z.next_peaks = bw::_drawn(*next_rec);
    z.pos = 24.0;
    z.next_lead = next_rec->lead;
    z.next_cued = true;
    z.now_spans = std::make_shared<const std::vector<std::pair<double, double>>>(
        std::vector<std::pair<double, double>>{{27.5, 36.0}, {40.0, 46.0}});
    z.next_spans = std::make_shared<const std::vector<std::pair<double, double>>>(
        std::vector<std::pair<double, double>>{{6.0, 14.0}});
    z.now_lyrics = std::make_shared<const std::vector<std::pair<double, QString>>>(
        std::vector<std::pair<double, QString>>{{18.0, "Under the lights we came in from the rain"},
                                                {27.5, "Sing it again, sing it again"},
                                                {31.0, "Every face in the room turns round"}});
    z.next_lyrics = std::make_shared<const std::vector<std::pair<double, QString>>>(
        std::vector<std::pair<double, QString>>{{6.0, "Morning comes slow on the river road"}});
    z._guide_x = 1500.0;

    frame(z);
    // The strips follow the songs: the height of each column's line (in the strips' own
    // pictures, free of labels) against the song time of that column.
    const auto heights = [&](const QString& key) {
        const bw::LaneStrip& st = *z._cache->constFind(key);
        const QImage pm = st.pm.toImage();
        std::vector<std::pair<double, int>> out;
        for (int x = 0; x < pm.width(); ++x) {
            int rows = 0;
            for (int y = 0; y < pm.height(); ++y) rows += pm.pixelColor(x, y).alpha() > 0;
            out.emplace_back(st.t0 + x / st.pps, rows);
        }
        return out;
    };
    const auto range = [](const std::vector<std::pair<double, int>>& hs, double from, double to) {
        int lo = 1000, hi = 0;
        for (const auto& [t, rows] : hs)
            if (t >= from && t < to) {
                lo = std::min(lo, rows);
                hi = std::max(hi, rows);
            }
        return std::make_pair(lo, hi);
    };
    // The playing song swells and fades: short and tall lines in the view around 24 s.
    const auto now_h = range(heights(QStringLiteral("now")), 17.0, 31.0);
    EXPECT_GT(now_h.second - now_h.first, 15) << now_h.first << " " << now_h.second;
    // The next song's 2 s of silence are a dot a column; its sound after them is not.
    const auto next_hs = heights(QStringLiteral("next"));
    EXPECT_LE(range(next_hs, 0.0, 1.9).second, 2);
    EXPECT_GE(range(next_hs, 2.2, 9.0).second, 12);

    // Shown on a screen when asked (a screenshot of the lanes).
    const int hold = qEnvironmentVariableIntValue("VELMORA_LANES_SHOW_MS");
    if (hold > 0) {
        z.move(0, 0);
        z.show();
        QTest::qWait(hold);  // real time for a person or a screenshot tool to look
    }
}
}  // namespace VELMORA_UNITY_ID

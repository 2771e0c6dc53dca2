// Texts of the break screen: plain over a plain background; over a moving background a
// translucent black halo (soft) or a solid black outline (strong) first, at radii that follow
// the screen's height, and the text itself last, in its own colour.

#include "velmora/ui/audience/break_screen.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::BreakScreen;

namespace {

// A paint device that records every text item drawn on it: where, with which pen, what.
class TextRecorder : public QPaintDevice {
public:
    struct Draw {
        QPointF at;
        QColor pen;
        QString text;
    };
    QList<Draw> draws;

    QPaintEngine* paintEngine() const override { return &_engine; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return 1920;
        case PdmHeight: return 1080;
        case PdmWidthMM: return 508;
        case PdmHeightMM: return 286;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Qt 6.8 asks for the ratio as two halves of a double: its own encoding of the ratio above.
        case PdmDevicePixelRatioF_EncodedA: case PdmDevicePixelRatioF_EncodedB: return QPaintDevice::metric(m);
#endif
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder& owner) : QPaintEngine(QPaintEngine::AllFeatures), _owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& st) override {
            if (st.state() & QPaintEngine::DirtyPen) _pen = st.pen();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            _owner.draws.append({p, _pen.color(), item.text()});
        }
        Type type() const override { return User; }

    private:
        TextRecorder& _owner;
        QPen _pen;
    };
    mutable Engine _engine{*const_cast<TextRecorder*>(this)};
};

class OutlinedTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        _old_font = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    }
    void TearDown() override { QApplication::setFont(_old_font); }

    static QFont text_font() {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(64);
        return f;
    }

    // The text items one `_text` call draws on a screen of the given height.
    static QList<TextRecorder::Draw> record(int height, bool frames, bool strong) {
        BreakScreen s;
        s.resize(1920, height);
        if (frames) s.bg_frames = {"a", "b"};
        TextRecorder device;
        QPainter p(&device);
        p.setFont(text_font());
        s.draw_text(p, QRectF(100, 200, 800, 120), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ana"),
                QStringLiteral("#ffd54f"), strong);
        p.end();
        return device.draws;
    }

private:
    QFont _old_font;
};

}  // namespace

TEST_F(OutlinedTextTest, CopiesLieOnRingsThatFollowTheScreenHeight) {
    struct Case {
        int height;
        bool frames;
        bool strong;
        int alpha;
        double radius;  // of the outer ring; the strong outline adds a ring at half of it
    };
    const Case cases[] = {
        {1080, false, true, 0, 0},  // no moving background: the text alone, whatever `strong` says
        {1080, false, false, 0, 0},
        {1080, true, false, 150, 2.7},
        {1080, true, true, 235, 3.78},
        {720, true, false, 150, 1.8},
        {720, true, true, 235, 2.52},
        {300, true, false, 150, 1.0},  // 0.75 computed: the smallest radius holds
        {300, true, true, 235, 1.05},
        {240, true, true, 235, 1.0},
    };
    const QList<TextRecorder::Draw> plain = record(1080, false, false);
    ASSERT_EQ(plain.size(), 1);
    const QPointF base = plain[0].at;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << (c.frames ? " frames" : "") << (c.strong ? " strong" : ""));
        const QList<TextRecorder::Draw> draws = record(c.height, c.frames, c.strong);
        const int copies = !c.frames ? 0 : c.strong ? 32 : 7;
        ASSERT_EQ(draws.size(), copies + 1);
        for (const TextRecorder::Draw& d : draws) EXPECT_EQ(d.text, "Ana");
        const int per_ring = c.strong ? 16 : 7;
        for (int i = 0; i < copies; ++i) {
            const double r = i < per_ring ? c.radius : c.radius / 2;
            const double a = 2 * std::numbers::pi * (i % per_ring) / per_ring;
            EXPECT_EQ(draws[i].pen, QColor(0, 0, 0, c.alpha)) << "copy " << i;
            // Text positions are kept in 1/64 pixel.
            EXPECT_NEAR(draws[i].at.x() - base.x(), r * std::cos(a), 0.02) << "copy " << i;
            EXPECT_NEAR(draws[i].at.y() - base.y(), r * std::sin(a), 0.02) << "copy " << i;
        }
        EXPECT_EQ(draws.last().pen, QColor(QStringLiteral("#ffd54f")));
        EXPECT_EQ(draws.last().at, base);
    }
}

TEST_F(OutlinedTextTest, ImageShowsTheTextColourOverTranslucentBlack) {
    struct Case {
        bool frames;
        bool strong;
        int alpha;  // of a single black copy; 0: no black at all
    };
    for (const Case& c : {Case{false, true, 0}, Case{true, false, 150}, Case{true, true, 235}}) {
        SCOPED_TRACE(testing::Message() << (c.frames ? "frames" : "plain") << (c.strong ? " strong" : ""));
        BreakScreen s;
        s.resize(1920, 1080);
        if (c.frames) s.bg_frames = {"a", "b"};
        QImage img(400, 120, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        QFont f = text_font();
        f.setStyleStrategy(QFont::NoAntialias);  // whole pixels: each is the text, a copy or empty
        p.setFont(f);
        const QBrush brush(Qt::blue, Qt::Dense4Pattern);
        p.setBrush(brush);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPainter::RenderHints hints = p.renderHints();
        p.translate(3, 4);
        s.draw_text(p, QRectF(10, 10, 380, 100), Qt::AlignCenter, QStringLiteral("UP NEXT"), QStringLiteral("#f0a020"),
                c.strong);
        // The pen is the text colour; the rest of the painter is as it was.
        EXPECT_EQ(p.pen().color(), QColor(QStringLiteral("#f0a020")));
        EXPECT_EQ(p.brush(), brush);
        EXPECT_EQ(p.font(), f);
        EXPECT_EQ(p.renderHints(), hints);
        EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_SourceOver);
        EXPECT_EQ(p.transform(), QTransform::fromTranslate(3, 4));
        p.end();

        const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
        int text = 0, single = 0, other_black = 0, wrong = 0;
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb px = argb.pixel(x, y);
                if (qAlpha(px) == 0) continue;
                if ((px & 0x00FFFFFF) == 0x00F0A020 && qAlpha(px) >= 254) ++text;
                else if ((px & 0x00FFFFFF) == 0 && qAlpha(px) == c.alpha) ++single;
                else if ((px & 0x00FFFFFF) == 0 && qAlpha(px) > c.alpha && c.alpha) ++other_black;
                else ++wrong;
            }
        EXPECT_GT(text, 500);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(single > 0, c.frames);
        if (!c.frames) {
            EXPECT_EQ(other_black, 0);
        }
    }
}
}  // namespace VELMORA_UNITY_ID

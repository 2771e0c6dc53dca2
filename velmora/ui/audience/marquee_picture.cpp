#include "velmora/ui/audience/marquee_picture.h"

#include <QPainter>
#include <QRawFont>
#include <QRectF>
#include <QTextLayout>
#include <QTextOption>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::ui {
namespace {

// The one line of the ticker: a break in the text is no new line.
QString one_line(QString text) {
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

// Characters of text asked for its glyph runs at a time (about).
constexpr qsizetype RUNS_STRETCH = 256;

// A 1024th of a device pixel: exact in a double, and never seen.
constexpr double TIE_NUDGE = 1.0 / 1024.0;

}  // namespace

QTextLine MarqueePicture::lay_out(QTextLayout& layout) {
    layout.setText(one_line(layout.text()));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(std::numeric_limits<int>::max() / 128);
    layout.endLayout();
    return line;
}

MarqueePicture::MarqueePicture(MarqueePictureKey key, const QFont& font, int text_w, int baseline)
    : _key(std::move(key)), _fg(_key.fg), _bg(_key.bg), _text_w(text_w), _baseline(baseline) {
    QTextLayout layout(_key.text, font);
    const QTextLine line = lay_out(layout);
    if (!line.isValid()) return;
    _line_ascent = line.ascent();
    // The runs are asked for a stretch of text at a time: asked for the whole line, Qt joins
    // the runs of one font by copying what it has joined so far again for every item, which a
    // rotation of many names (each its own item) makes cost as the square of its length. A
    // stretch ends at a blank, never inside a letter and its marks.
    const QString& laid = layout.text();
    for (qsizetype from = 0; from < laid.size();) {
        qsizetype to = laid.indexOf(QLatin1Char(' '), std::min(laid.size(), from + RUNS_STRETCH));
        if (to < 0) to = laid.size();
        _runs += layout.glyphRuns(int(from), int(to - from));
        from = to;
    }
    for (const QGlyphRun& run : _runs) _reach = std::max(_reach, run.rawFont().maxCharWidth());
    _reach += font.pixelSize();
}

int MarqueePicture::device_width() const { return std::max(1, int(width() * _key.dpr)); }

int MarqueePicture::device_height() const { return std::max(1, int(_key.height * _key.dpr)); }

int MarqueePicture::tile_count() const { return (device_width() + TILE_PX - 1) / TILE_PX; }

QPixmap MarqueePicture::tile(int i) const {
    const double r = _key.dpr;
    // Drawn in device pixels, moved by a whole number of them: every letter lands on the
    // device exactly where it lands in the whole picture, to the fraction of a pixel.
    const int first_px = i * TILE_PX - MARGIN_PX;
    QPixmap pm(TILE_PX + 2 * MARGIN_PX, device_height());
    pm.fill(_bg);
    const double left = first_px / r;  // in the picture's logical pixels
    const double right = left + double(TILE_PX + 2 * MARGIN_PX) / r;
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(_fg);
    p.setTransform(QTransform::fromTranslate(-first_px, 0.0).scale(r, r));
    const QPointF at(0.0, _baseline - _line_ascent);
    for (const QGlyphRun& run : _runs) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QList<quint32> some;
        QList<QPointF> where;
        for (qsizetype g = 0; g < glyphs.size(); ++g) {
            const double gx = positions[g].x();
            if (gx < left - _reach || gx > right + _reach) continue;
            some.append(glyphs[g]);
            where.append(positions[g]);
        }
        if (some.isEmpty()) continue;
        QGlyphRun part = run;
        part.setGlyphIndexes(some);
        part.setPositions(where);
        p.drawGlyphRun(at, part);
    }
    p.end();
    pm.setDevicePixelRatio(r);
    return pm;
}

void MarqueePicture::draw(QPainter& p, double x, int view_w) {
    const double r = _key.dpr;
    // The picture's left edge on the device. Where the painter puts a picture on a whole pixel
    // (no scaling: it rounds the place, halves away from zero), every tile must round the same
    // way as the whole would: a place half-way between two pixels is moved a trace that way.
    double dx = x * r;
    if (dx - std::floor(dx) == 0.5) dx += dx < 0 ? -TIE_NUDGE : TIE_NUDGE;
    // The tiles that the device's columns, sampled at their centres, fall in.
    const int first = std::max(0, int(std::floor((0.5 - dx) / TILE_PX)));
    const int last = std::min(tile_count() - 1, int(std::floor((view_w * r - 0.5 - dx) / TILE_PX)));
    std::erase_if(_tiles, [&](const auto& t) { return t.first < first || t.first > last; });
    if (last < first) return;
    // A device column belongs to the tile its centre falls in, so each is drawn once; the
    // margins hold what smooth drawing reads on either side of that.
    const auto edge = [&](int i) { return std::ceil(dx + double(i) * TILE_PX - 0.5); };
    const double h = double(device_height()) / r;
    for (int i = first; i <= last; ++i) {
        auto it = _tiles.find(i);
        if (it == _tiles.end()) {
            it = _tiles.emplace(i, tile(i)).first;
            ++_drawn;
        }
        const double from = edge(i);
        p.setClipRect(QRectF(from / r, 0.0, (edge(i + 1) - from) / r, h));
        p.drawPixmap(QPointF((dx + double(i * TILE_PX - MARGIN_PX)) / r, 0.0), it->second);
    }
    p.setClipping(false);
}

}  // namespace velmora::ui

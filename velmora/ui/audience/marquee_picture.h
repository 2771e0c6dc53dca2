#pragma once
// The picture of a ticker's whole text, drawn a tile at a time as the text passes.
//
// A rotation of a hundred singers in a 4K strip's font is hundreds of thousands of pixels wide,
// and Qt's raster engine fills letters above about 64 px as outlines, at a cost that grows with
// the width of what it fills in one go: the whole text in one picture took seconds. Here the
// text is laid out once (its shaping and right-to-left runs as one line), and a tile of it is
// drawn when it first comes on screen and dropped once it has left, so a new text costs its
// layout and the tiles on screen, a few milliseconds at any length. What is drawn is the same
// as one picture of the whole text: every tile is cut at a whole device pixel of that picture,
// with a margin that smooth drawing at a fraction of a pixel reads beyond it.
//
// GUI thread of the process that shows the ticker.

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QTextLayout>

#include <map>

class QPainter;

namespace velmora::ui {

// What the picture of the text depends on; the width is not part of it.
struct MarqueePictureKey {
    QString text;
    QString fg;  // "#rrggbb"
    QString bg;
    int height = 0;
    qreal dpr = 1.0;
    bool operator==(const MarqueePictureKey&) const = default;
};

class MarqueePicture {
public:
    // Device pixels of the picture in one tile, and on each side the margin drawn beyond it.
    inline static constexpr int TILE_PX = 512;
    inline static constexpr int MARGIN_PX = 4;

    // Lays the key's text out in `font` as one left-to-right line with its baseline at
    // `baseline` (logical pixels from the top); `text_w` is its advance width. Draws nothing.
    MarqueePicture(MarqueePictureKey key, const QFont& font, int text_w, int baseline);

    const MarqueePictureKey& key() const { return _key; }
    // In logical pixels: 4 wider than the text, as high as the strip.
    int width() const { return _text_w + 4; }
    // In device pixels, each side at least 1.
    int device_width() const;
    int device_height() const;
    int tile_count() const;

    // Draws the picture with its left edge at `x` (logical, a fraction kept) on a painter whose
    // device is `view_w` logical pixels wide: the tiles on screen, each made when first needed;
    // the tiles that are not on screen go. The painter's own hints apply; it is left unclipped.
    void draw(QPainter& p, double x, int view_w);
    // Tile `i`: device columns i × TILE_PX − MARGIN_PX up to (i + 1) × TILE_PX + MARGIN_PX of the
    // picture, filled with the background and carrying every letter that reaches into it.
    QPixmap tile(int i) const;

    // Lays out the layout's text as the ticker does: one left-to-right line, whatever its
    // breaks; returns that line.
    static QTextLine lay_out(QTextLayout& layout);

    int tiles_drawn() const { return _drawn; }
    int tiles_kept() const { return int(_tiles.size()); }

private:
    MarqueePictureKey _key;
    QColor _fg, _bg;
    int _text_w = 0;
    int _baseline = 0;
    double _line_ascent = 0.0;
    double _reach = 0.0;  // how far a letter's ink may lie from its pen position, logical
    QList<QGlyphRun> _runs;
    std::map<int, QPixmap> _tiles;
    int _drawn = 0;
};

}  // namespace velmora::ui

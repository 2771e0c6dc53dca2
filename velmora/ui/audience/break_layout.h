#pragma once
// Where everything of the UP NEXT screen's foreground goes on a W x H screen: the QR column
// and the text column, the logo, title, names (or the sign-up prompt), tip band, message,
// countdown, QR panel and caption, with their font pixel sizes. Every position is a fraction
// of the screen's height (the column split also of its width); the only fixed values are the
// 8 px font floor and the 2 px shrinking steps that stop at 12 px.
//
// A name is shown whole wherever the screen has room for it: a name line too wide for the text
// column is drawn smaller, down to the size of the lines below it (the first name to the other
// names' size, the others to the countdown's), and only below that shortened, the name's end
// giving way to "…". The countdown line keeps its count: only the name in it is shortened.
// Every name is kept apart from the text beside it (text::isolate).
//
// A pure function: no painting, no fonts. Text widths come from the caller's `measure`.

#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velmora::ui {

// What the foreground shows, as far as it decides where things go.
struct BreakLayoutInput {
    int W = 0;
    int H = 0;
    bool has_picture = false;  // the current slide carries the host's own QR picture
    int picture_w = 0;
    int picture_h = 0;
    bool has_matrix = false;  // else: the current slide's matrix is not empty
    QString caption;          // the current slide's caption
    QString tip_text;
    bool has_logo = false;
    QStringList singers;
    double scale = 1.0;
    QString qr_side = QStringLiteral("right");
    double qr_size = 1.0;
    bool has_message = false;
    QString countdown;  // the countdown line, its name isolated; empty: none
};

// The horizontal advance of `text` in the default font at `pixel_size`, bold or not.
using TextMeasure = std::function<double(const QString& text, int pixel_size, bool bold)>;

struct TextBox {
    QRectF rect;
    int px = 8;  // font pixel size
};

// One coming singer's line; the first carries the "next" marker and is bold. `px` is the size
// it is drawn at, `full_px` the size its place on the screen was made for.
struct NameLine {
    QRectF rect;
    int px = 8;
    bool first = false;
    int full_px = 8;
    int floor_px = 8;   // the smallest it is drawn at before it is shortened
    QString text;       // what is drawn: marker, name, the " …" of a cut list; shortened to fit
};

// A line that shrinks in 2 px steps (down to 12, or 11 from an odd start) while too wide.
struct ShrunkLine {
    QRectF rect;
    int start_px = 8;
    int px = 8;
    double limit = 0.0;  // the width it was fitted to
};

struct BreakLayout {
    double pad = 0, cap_h = 0, tip_h = 0, Hb = 0;
    double pw = 0, ph = 0, panel_w = 0, px = 0, py = 0;
    std::optional<QRectF> panel;  // where the QR picture or code goes; none without a code
    double tx = 0, tr = 0, tw = 0;
    // The logo: scaled to `logo_h` pixels high, top-left at `logo_pos`.
    std::optional<QPointF> logo_pos;
    int logo_h = 0;
    TextBox title;
    std::optional<TextBox> signup;  // "Sign up to sing!" when nobody is coming
    std::vector<NameLine> names;    // at most four
    bool names_cut = false;         // names were left out to keep clear of the bottom lines
    int elide_width = 0;            // names and the countdown are fitted to this many pixels
    std::optional<QRectF> tip_band;
    std::optional<ShrunkLine> tip;
    double bottom = 0;  // the bottom line's lower edge, before the message or countdown
    std::optional<TextBox> message;
    std::optional<TextBox> countdown;
    QString countdown_text;  // the countdown line, its name shortened where the line is too wide
    double cx0 = 0, cx1 = 0, cw = 0;
    std::optional<ShrunkLine> caption;
};

// The font pixel size for a wanted size: its whole part, at least 8.
int break_font_px(double px);

BreakLayout break_layout(const BreakLayoutInput& in, const TextMeasure& measure);

// `text` shortened until `width` of it is at most `room`: the part between its first FSI and
// PDI (a name) loses whole characters at its end for a "…" (one character and "…" at least),
// the rest stays; a text without an isolated part loses its end the same way. `text` itself
// when it fits.
QString shorten_name(const QString& text, double room, const std::function<double(const QString&)>& width);

}  // namespace velmora::ui

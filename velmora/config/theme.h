#pragma once
// Colour arithmetic on "#rrggbb" texts and the application style sheet built from a colour
// theme (an object of the 21 colours of DEFAULT_THEME) and a base text size.

#include "velmora/base/json.h"

#include <QList>
#include <QString>

namespace velmora::config {

// Red, green and blue, each 0..255.
struct Rgb {
    int r = 136;
    int g = 136;
    int b = 136;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour of a text such as "#f0a020", "f0a020" or "#abc". Never fails: a text that
// cannot be read gives the grey (136, 136, 136).
Rgb _rgb(const QString& c);

// `a` blended toward `b` by the fraction `f` (0 gives `a`, 1 gives `b`), as "#rrggbb";
// each channel is rounded half to even.
QString _mix(const QString& a, const Rgb& b, double f);

// The colour `key` of the colours in use, as its text: the theme's own when it holds a text
// there that is not empty; else `fallback` when given, else the built-in theme's colour
// (DEFAULT_THEME), else "". The one reader of a theme's colours outside the style sheet.
QString theme_colour(const json::Json& theme, const char* key, const char* fallback = nullptr);

// The graded hover rules of push buttons (dynamic property "hl" from 1 to `steps`), one
// rule a line; empty when `steps` is below 1. Missing colours fall back to built-in ones.
QString hover_qss(const json::Json& t, int steps = 4);

// The whole style sheet: the hover rules, then the main sheet. Throws ValueError when the
// theme lacks one of the colours the sheet uses.
QString build_qss(const json::Json& t, int font_pt = 10);

// WCAG 2 contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrast_ratio(const QString& a, const QString& b);

// `fg` as it is when it reads on `bg` at `ratio` or better; otherwise `fg` blended toward black
// (on a light background) or white (on a dark one) by the least step of 5% that reaches it.
QString readable_on(const QString& fg, const QString& bg, double ratio = 4.5);

// The least contrast of the focus mark with the grounds around it.
inline constexpr double FOCUS_CONTRAST = 3.0;

// The colour of the mark around the control that holds the keyboard: the theme's accent when it
// stands out at FOCUS_CONTRAST or better on the window, the panels and the boxes (window_bg,
// panel_bg, input_bg), else the accent moved toward white (dark grounds) or black (light ones),
// or the other way when that fails, by the least step of 5% that does; on grounds too far apart
// for any, the step that comes nearest.
QString focus_colour(const json::Json& t);

// A text colour and the background it is drawn on, by theme key (or a fixed "#rrggbb" text
// colour), and where the host sees it.
struct ContrastPair {
    const char* text;
    const char* background;
    const char* where;
};

// The pairs the style sheet, the lists and the audience screens draw.
const QList<ContrastPair>& CONTRAST_PAIRS();

struct ContrastRow {
    QString theme, text, background, where;
    double ratio = 0;
};

// Every theme of `presets` (name -> colours) against every pair, in the presets' order.
QList<ContrastRow> contrast_table(const json::Json& presets);

}  // namespace velmora::config

/*
 * Turns a theme, a JSON object of colour strings, into Qt style sheet text and measures how well
 * its colours stand out from each other. build_qss joins the filled main sheet to the rules of
 * hover_qss. Colour arithmetic goes through _rgb, which falls back instead of failing, and _mix,
 * which writes the result back as text; focus_colour and readable_on mix in small steps until
 * contrast_ratio is high enough. Missing keys mostly get a fallback, but one the main sheet names
 * makes build_qss throw. Nothing here changes shared state, so the calls need no order.
 */
#include "velmora/config/theme.h"

#include "velmora/base/errors.h"
#include "velmora/base/text.h"
#include "velmora/config/defaults.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace velmora::config {
namespace {

using json::Json;

// The main sheet. $(key) stands for the theme's colour under that key, $(focus) for the
// colour of the focus mark (focus_colour), $(pt) for the base text size and $(pt+n) for that
// size plus n points. Near the end, two rules give the spin boxes' arrows room to be drawn and
// outline an empty tick box (the style's own outline is a shade darker than the window: unseen
// on a dark theme; a ticked box keeps the style's tick); the last one colours the focus mark
// (ui/widgets/focus_ring.h), which is drawn only around the control that holds the keyboard.
constexpr char16_t MAIN_SHEET[] = uR"(
* { font-size: $(pt)pt; }
QWidget { background: $(window_bg); color: $(text); }
QFrame#panel, QGroupBox { background: $(panel_bg); border: 1px solid $(selection); border-radius: 6px; }
QGroupBox { margin-top: 14px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; color: $(accent); font-weight: bold; }
QLabel { background: transparent; }
QFrame#vdiv { background: $(selection); border: none; }
QLabel#muted { color: $(muted_text); }
QLabel#time { font-size: $(pt+8)pt; font-weight: bold; color: $(accent); font-family: Consolas, 'DejaVu Sans Mono', monospace; }
QLabel#nowPlaying { font-size: $(pt+2)pt; font-weight: bold; }
QLabel#nextUp { background: $(panel_bg); border: 1px solid $(next_singer); border-radius: 6px; padding: 6px; }
QLineEdit, QSpinBox, QComboBox, QDoubleSpinBox { background: $(input_bg); border: 1px solid $(selection);
    border-radius: 4px; padding: 4px; color: $(text);
    selection-background-color: $(accent); selection-color: $(accent_text); }
QLineEdit:focus, QComboBox:focus { border: 1px solid $(accent); }
QLineEdit#search { font-size: $(pt+3)pt; padding: 6px; }
QPushButton, QToolButton { background: $(input_bg); border: 1px solid $(selection);
    border-radius: 5px; padding: 5px 10px; color: $(text); }
QPushButton:hover, QToolButton:hover { border: 1px solid $(accent); }
QPushButton:pressed, QToolButton:pressed { background: $(accent); color: $(accent_text); }
QPushButton:checked { background: $(accent); color: $(accent_text); font-weight: bold; }
QPushButton#transport { font-size: $(pt+2)pt; font-weight: bold; min-width: 70px; padding: 8px 10px; }
QPushButton#play { font-size: $(pt+2)pt; font-weight: bold; min-width: 90px; padding: 8px 10px; }
QPushButton#showbtn { font-weight: bold; padding: 5px 10px; }
QPushButton#pad { min-height: 34px; font-weight: bold; }
QPushButton#meme { min-height: 28px; }
QTableView, QListWidget, QTreeWidget, QTableWidget { background: $(panel_bg); alternate-background-color: $(input_bg);
    border: 1px solid $(selection); gridline-color: $(selection);
    selection-background-color: $(selection); selection-color: $(text); }
QListWidget::item { padding: 5px 4px; }
QHeaderView::section { background: $(input_bg); color: $(muted_text); border: none;
    border-right: 1px solid $(selection); padding: 4px; font-weight: bold; }
QSlider::groove:horizontal { height: 6px; background: $(input_bg); border-radius: 3px; }
QSlider::sub-page:horizontal { background: $(accent); border-radius: 3px; }
QSlider::handle:horizontal { background: $(text); width: 14px; margin: -5px 0; border-radius: 7px; }
QSlider::groove:vertical { width: 6px; background: $(input_bg); border-radius: 3px; }
QSlider::add-page:vertical { background: $(accent); border-radius: 3px; }
QSlider::handle:vertical { background: $(text); height: 14px; margin: 0 -5px; border-radius: 7px; }
QDockWidget::title { background: $(panel_bg); color: $(muted_text); padding: 4px 8px; border-bottom: 1px solid $(selection); }
QMainWindow::separator { background: $(selection); width: 5px; height: 5px; }
QMainWindow::separator:hover { background: $(accent); }
QSplitter::handle { background: $(selection); }
QSplitter::handle:horizontal { width: 4px; }
QSplitter::handle:vertical { height: 4px; }
QMenu { background: $(panel_bg); border: 1px solid $(selection); }
QMenu::item { padding: 5px 20px; }
QMenu::item:selected { background: $(accent); color: $(accent_text); }
QMenuBar { background: $(window_bg); }
QMenuBar::item:selected { background: $(selection); }
QTabWidget::pane { border: 1px solid $(selection); }
QTabBar::tab { background: $(input_bg); padding: 6px 12px; border: 1px solid $(selection); }
QTabBar::tab:selected { background: $(accent); color: $(accent_text); }
QTabBar QToolButton { padding: 0px; }
QStatusBar { color: $(muted_text); }
QScrollBar:vertical { background: $(panel_bg); width: 12px; }
QScrollBar::handle:vertical { background: $(selection); min-height: 30px; border-radius: 5px; }
QScrollBar:horizontal { background: $(panel_bg); height: 12px; }
QScrollBar::handle:horizontal { background: $(selection); min-width: 30px; border-radius: 5px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QToolTip { background: $(panel_bg); color: $(text); border: 1px solid $(accent); }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: 22px; }
QCheckBox::indicator:unchecked, QAbstractItemView::indicator:unchecked { background: $(input_bg);
    border: 1px solid $(muted_text); border-radius: 3px; }
QWidget#focusRing { background: transparent; color: $(focus); }
)";

// A theme value as the text that goes into the sheet.
QString value_text(const Json& v) {
    // A string goes in bare, since dumps would put quotes round it and break the rule it lands in;
    // a number such as 12 goes in as its digits.
    return v.is_string() ? json::to_qstring(v) : QString::fromStdString(json::dumps(v));
}

// "%02x" of a channel.
QString hex2(long long v) {
    // The digits are taken from the magnitude and the sign is put back after, so 5 gives "05", 255
    // gives "ff" and -5 gives "-5". Longer results are not cut, so a six-digit colour needs
    // channels within 0 to 255.
    QString digits = QString::number(v < 0 ? -v : v, 16);
    if (v < 0) digits.prepend(QLatin1Char('-'));
    return digits.rightJustified(2, QLatin1Char('0'));
}

// One of the theme's colours, or the fallback when the theme has no such key.
QString colour_or(const Json& t, const char* key, const char* fallback) {
    // The key only has to be present: an empty string or a value of another type is returned as it
    // is and the fallback stays unused. theme_colour is stricter about this.
    if (t.is_object() && t.contains(key)) return value_text(t[key]);
    return QString::fromLatin1(fallback);
}

// Works in one pass from left to right. Values put in are not scanned again, so a theme value that
// itself contains "$(" is left alone. Each marker in the sheet must have its closing bracket,
// because the search for it is not checked.
QString fill_sheet(const Json& t, int font_pt) {
    const QString src = QString::fromUtf16(MAIN_SHEET);
    QString out;
    out.reserve(src.size() + src.size() / 4);
    qsizetype pos = 0;
    while (true) {
        qsizetype at = src.indexOf(QStringLiteral("$("), pos);
        if (at < 0) break;
        qsizetype end = src.indexOf(QLatin1Char(')'), at);
        out += QStringView(src).mid(pos, at - pos);
        QString name = src.mid(at + 2, end - at - 2);
        // "pt", "focus" and names starting with "pt+" are tested before the theme is asked, so a
        // theme key with such a name would have no effect here.
        if (name == QStringLiteral("pt")) {
            out += QString::number(font_pt);
        } else if (name == QStringLiteral("focus")) {
            out += focus_colour(t);
        } else if (name.startsWith(QStringLiteral("pt+"))) {
            // With a base size of 10, "$(pt+8)" leaves "8" after the first three characters and
            // writes 18.
            out += QString::number(font_pt + name.mid(3).toInt());
        } else {
            std::string key = name.toStdString();
            // A missing colour stops the whole sheet, where a raw marker left in the text would
            // make the style sheet invalid.
            if (!t.is_object() || !t.contains(key))
                throw ValueError(QStringLiteral("The colour theme has no colour '%1'").arg(name));
            out += value_text(t[key]);
        }
        pos = end + 1;
    }
    out += QStringView(src).mid(pos);
    return out;
}

}  // namespace

// Empty text counts as mid grey, leading hash signs are optional, and three digits are doubled:
// "#fa0" becomes "ffaa00", then 255, 170, 0. Characters after the sixth are ignored. A missing or
// non-hex piece gives the default Rgb{} for the whole colour.
Rgb _rgb(const QString& c) {
    QString s = c.isEmpty() ? QStringLiteral("#888888") : c;
    qsizetype hashes = 0;
    while (hashes < s.size() && s[hashes] == QLatin1Char('#')) ++hashes;
    s = s.mid(hashes);
    if (s.size() == 3) s = QString(s[0]) + s[0] + s[1] + s[1] + s[2] + s[2];
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        QString piece = s.mid(2 * i, 2);
        bool ok = !piece.isEmpty();
        // The range test comes first because isxdigit is only defined for values that fit an
        // unsigned char. Checking each character also rejects pieces such as "+5", which toInt
        // would accept.
        for (QChar ch : piece) ok = ok && ch.unicode() < 0x80 && std::isxdigit(ch.unicode());
        if (!ok) return Rgb{};
        parts[i] = piece.toInt(nullptr, 16);
    }
    return Rgb{parts[0], parts[1], parts[2]};
}

// Moves each channel the fraction f of the way from a to b: 0 keeps a, 1 gives b. Black mixed with
// white at 0.5 gives 127.5 per channel, rounded to 128, hence "#808080". Keep f within 0 to 1, or
// channels can leave the range hex2 writes in two digits.
QString _mix(const QString& a, const Rgb& b, double f) {
    Rgb x = _rgb(a);
    auto channel = [f](int from, int to) { return text::round_half_even_int(from + (to - from) * f); };
    return QLatin1Char('#') + hex2(channel(x.r, b.r)) + hex2(channel(x.g, b.g)) + hex2(channel(x.b, b.b));
}

// Builds one rule per highlight level, matched by the button's "hl" property from 1 to steps. With
// steps at zero or below the loop never runs, so nothing is divided by zero and the result has no
// rules.
QString hover_qss(const json::Json& t, int steps) {
    const QString accent = colour_or(t, "accent", "#f0b429");
    const Rgb acc = _rgb(accent);
    // The lower end of the gradient leans toward a darker accent: the fallback #f0b429 (240, 180,
    // 41) becomes 132, 99, 23.
    auto dark_of = [](int v) { return int(text::round_half_even_int(v * 0.55)); };
    const Rgb dark{dark_of(acc.r), dark_of(acc.g), dark_of(acc.b)};
    const QString base = colour_or(t, "input_bg", "#2a2d35");
    QStringList rules;
    for (int i = 1; i <= steps; ++i) {
        double f = double(i) / steps;
        // At the last level f is 1, so the top is 55% of the way from the button's background to
        // the accent and the bottom 45% of the way to the dark accent. Checked, pressed and
        // disabled buttons are left out, so they keep the look the main sheet gives them.
        rules << QStringLiteral("QPushButton[hl=\"%1\"]:!checked:!pressed:enabled { background: qlineargradient("
                                "x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3); border: 1px solid %4; }")
                     .arg(QString::number(i), _mix(base, acc, 0.55 * f), _mix(base, dark, 0.45 * f), accent);
    }
    return rules.join(QLatin1Char('\n'));
}

// The hover rules win over the plain QPushButton rules although they come first, because their
// property and three states make their selectors more specific. A ValueError from fill_sheet
// passes through to the caller.
QString build_qss(const json::Json& t, int font_pt) {
    QString sheet = fill_sheet(t, font_pt);
    return hover_qss(t) + QLatin1Char('\n') + sheet;
}

namespace {

// The sRGB decoding curve: a channel of 0 to 255 becomes linear light from 0 to 1, with a straight
// segment near black. Channel 128 gives about 0.216, not one half.
double linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1, with green counting most.
double luminance(const Rgb& c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

}  // namespace

// The order of the two colours does not matter. The result runs from 1 for equal colours to 21 for
// black on white (1.05 / 0.05), and the added 0.05 keeps the divisor above zero.
double contrast_ratio(const QString& a, const QString& b) {
    const double la = luminance(_rgb(a));
    const double lb = luminance(_rgb(b));
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString readable_on(const QString& fg, const QString& bg, double ratio) {
    if (contrast_ratio(fg, bg) >= ratio) return fg;
    // Near a luminance of 0.18 black and white contrast about equally with the ground, roughly 4.6
    // to 1, so this picks the end that can go further. Ratios up to 4.5 are therefore reached by
    // the last step at the latest.
    const bool light = luminance(_rgb(bg)) > 0.18;
    const Rgb toward = light ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    for (int step = 1; step <= 20; ++step) {
        const QString c = _mix(fg, toward, step * 0.05);
        if (contrast_ratio(c, bg) >= ratio) return c;
    }
    // Reached only when even pure black or white misses the ratio; that extreme is returned, so a
    // caller asking for a high ratio may get less.
    return _mix(fg, toward, 1.0);
}

QString focus_colour(const json::Json& t) {
    const QString accent = colour_or(t, "accent", "#f0a020");
    const QString grounds[] = {colour_or(t, "window_bg", "#15171c"), colour_or(t, "panel_bg", "#1d2028"),
                               colour_or(t, "input_bg", "#262a35")};
    // Scores a colour by its worst ground, since the mark may be drawn over any of the three. 21
    // is the highest possible contrast, so it is a neutral start for the minimum.
    const auto least = [&grounds](const QString& c) {
        double low = 21.0;
        for (const QString& g : grounds) low = std::min(low, contrast_ratio(c, g));
        return low;
    };
    if (least(accent) >= FOCUS_CONTRAST) return accent;
    // Toward white first on mostly dark grounds, toward black first on light ones, by the least
    // step of 5% that reaches the ratio on all three.
    int dark = 0;
    // Three votes of plus or minus one cannot tie: two dark grounds and a light one give 1, so
    // white is tried first.
    for (const QString& g : grounds) dark += luminance(_rgb(g)) <= 0.18 ? 1 : -1;
    const Rgb white{255, 255, 255}, black{0, 0, 0};
    QString best = accent;
    // The second direction is tried only after all twenty steps of the first have failed.
    for (const Rgb& toward : dark > 0 ? std::array{white, black} : std::array{black, white}) {
        for (int step = 1; step <= 20; ++step) {
            const QString c = _mix(accent, toward, step * 0.05);
            if (least(c) >= FOCUS_CONTRAST) return c;
            // Best starts as the accent and is replaced only by a strictly better colour, so a tie
            // keeps the earlier one. It carries over from the first direction to the second.
            if (least(c) > least(best)) best = c;
        }
    }
    return best;  // no colour reaches it on grounds this far apart: the one that comes nearest
}

// Built on the first call and kept until the program ends, so the reference stays valid. Only the
// first member may be a fixed colour; contrast_table looks the second up as a theme key. The order
// here is the order of its rows.
const QList<ContrastPair>& CONTRAST_PAIRS() {
    static const QList<ContrastPair> pairs = {
        {"text", "window_bg", "window text"},
        {"text", "panel_bg", "lists and panels"},
        {"text", "input_bg", "boxes and buttons"},
        {"text", "selection", "selected row"},
        {"#ffffff", "current_singer", "singer on stage (rotation row, white text)"},
        {"#ffffff", "next_singer", "next singer (rotation row, white text)"},
        {"muted_text", "window_bg", "quiet labels"},
        {"muted_text", "panel_bg", "dock titles, rows on break"},
        {"muted_text", "input_bg", "column headers"},
        {"accent", "window_bg", "time, accent labels"},
        {"accent", "panel_bg", "group titles"},
        {"accent_text", "accent", "selected tab, checked button, menu highlight"},
        {"long_song", "panel_bg", "long songs in the lists"},
        {"marquee_text", "marquee_bg", "marquee"},
        {"break_title", "break_bg", "UP NEXT title"},
        {"break_text", "break_bg", "UP NEXT names"},
        {"break_next", "break_bg", "UP NEXT next singer"},
    };
    return pairs;
}

// Rows come grouped by preset, then in pair order. A key the preset lacks is measured as #888888,
// so a pair with both keys missing shows a ratio of 1 and does not raise an error.
QList<ContrastRow> contrast_table(const json::Json& presets) {
    QList<ContrastRow> rows;
    for (const auto& [name, colours] : presets.items()) {
        for (const ContrastPair& p : CONTRAST_PAIRS()) {
            // A pair may name a fixed colour ("#ffffff") in place of a theme key.
            const QString fg = p.text[0] == '#' ? QString::fromLatin1(p.text) : colour_or(colours, p.text, "#888888");
            const QString bg = colour_or(colours, p.background, "#888888");
            // The row keeps the names from the pair, not the colours they stood for in this
            // preset.
            rows.append({QString::fromStdString(name), QString::fromLatin1(p.text), QString::fromLatin1(p.background),
                         QString::fromLatin1(p.where), contrast_ratio(fg, bg)});
        }
    }
    return rows;
}

// Tries the theme, then the caller's fallback, then the built-in theme. A null, a number or an
// empty string in the theme counts as no colour, so it cannot hide the next source.
QString theme_colour(const json::Json& theme, const char* key, const char* fallback) {
    if (theme.is_object()) {
        const auto it = theme.find(key);
        if (it != theme.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            return json::to_qstring(*it);
    }
    // A fallback that is given ends the search, so the built-in theme is consulted only when the
    // caller passes a null pointer.
    if (fallback) return QString::fromUtf8(fallback);
    const json::Json& builtin = DEFAULT_THEME();
    const auto it = builtin.find(key);
    return it != builtin.end() && it->is_string() ? json::to_qstring(*it) : QString(QLatin1String(""));
}

}  // namespace velmora::config

#include "velmora/ui/audience/break_layout.h"

#include "velmora/base/text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace velmora::ui {
namespace {

constexpr int MAX_NAMES = 4;
constexpr int SHRINK_STOP_PX = 12;
constexpr int SHRINK_STEP_PX = 2;
const QString NEXT_MARK = QStringLiteral("\u25B6  ");
const QString CUT_MARK = QStringLiteral(" \u2026");  // after the last name shown of a cut list
const QChar ELLIPSIS(0x2026);

// The largest size from `floor_px` to `full_px` at which `text` is at most `room` wide; the
// floor when none is.
int fitting_px(const QString& text, int full_px, int floor_px, bool bold, double room, const TextMeasure& measure) {
    const double full = measure(text, full_px, bold);
    if (full <= room || floor_px >= full_px) return full_px;
    // Widths grow about in step with the size: start from that guess, then walk to the answer.
    int px = std::clamp(int(full_px * room / std::max(full, 1.0)), floor_px, full_px - 1);
    while (px > floor_px && measure(text, px, bold) > room) --px;
    while (px + 1 < full_px && measure(text, px + 1, bold) <= room) ++px;
    return px;
}

// Lowers a bold font's size in steps while the text is wider than `limit`.
int shrink(const QString& text, int start_px, double limit, const TextMeasure& measure) {
    int px = start_px;
    while (px > SHRINK_STOP_PX && measure(text, px, true) > limit) px -= SHRINK_STEP_PX;
    return px;
}

}  // namespace

int break_font_px(double px) { return std::max(8, int(px)); }

BreakLayout break_layout(const BreakLayoutInput& in, const TextMeasure& measure) {
    BreakLayout L;
    const double W = in.W;
    const double H = in.H;
    L.pad = H * 0.05;
    L.cap_h = in.caption.isEmpty() ? 0.0 : H * 0.11;
    L.tip_h = in.tip_text.isEmpty() ? 0.0 : H * 0.11;
    L.Hb = H - L.tip_h;

    // The QR panel and its column.
    if (in.has_picture) {
        const double aspect = double(in.picture_w) / std::max(1, in.picture_h);
        L.ph = (L.Hb - L.pad * 2 - L.cap_h) * in.qr_size;
        L.pw = L.ph * aspect;
        if (L.pw > W * 0.45) {
            L.pw = W * 0.45;
            L.ph = L.pw / aspect;
        }
        L.panel_w = L.pw;
    } else if (in.has_matrix) {
        L.pw = L.ph = std::min(W * 0.38 - L.pad * 1.5, L.Hb * 0.62) * (in.qr_size < 1 ? in.qr_size : 1.0);
        L.panel_w = W * 0.38;  // the code is centred in a column wider than itself
    }
    if (L.panel_w != 0.0) {
        if (in.qr_side == QLatin1String("left")) {
            L.px = L.pad + (L.panel_w - L.pw) / 2;
            L.tx = L.pad * 2 + L.panel_w;
            L.tr = W - L.pad;
        } else {
            L.px = W - L.pad - L.panel_w + (L.panel_w - L.pw) / 2;
            L.tx = L.pad;
            L.tr = W - L.pad * 2 - L.panel_w;
        }
        L.py = (L.Hb - L.ph - L.cap_h) / 2;  // code and caption centred as one block
        L.panel = QRectF(L.px, L.py, L.pw, L.ph);
    } else {
        L.tx = L.pad;
        L.tr = W - L.pad;
    }
    L.tw = L.tr - L.tx;

    // The text column from the top down.
    double y = L.pad;
    if (in.has_logo) {
        const double lh = H * 0.12;
        L.logo_h = int(lh);
        L.logo_pos = QPointF(int(L.tx), int(L.pad));
        y += lh + H * 0.02;
    }
    L.title = {QRectF(L.tx, y, L.tw, H * 0.12), break_font_px(H * 0.09)};
    y += H * 0.14;
    if (in.singers.isEmpty()) L.signup = TextBox{QRectF(L.tx, y, L.tw, H * 0.1), break_font_px(H * 0.06)};
    L.elide_width = int(L.tw);
    const double names_top = y;

    // The tip band across the whole width.
    if (!in.tip_text.isEmpty()) {
        const QRectF band(0, H - L.tip_h, W, L.tip_h);
        L.tip_band = band;
        const int start = break_font_px(H * 0.055);
        const double limit = W - L.pad * 2;
        L.tip = ShrunkLine{band.adjusted(L.pad, 0, -L.pad, 0), start, shrink(in.tip_text, start, limit, measure), limit};
    }

    // The bottom lines from the bottom up: the message, then the countdown above it.
    L.bottom = in.tip_text.isEmpty() ? L.Hb - L.pad : L.Hb - L.pad * 0.6;
    double bottom = L.bottom;
    if (in.has_message) {
        L.message = TextBox{QRectF(L.tx, bottom - H * 0.08, L.tw, H * 0.08), break_font_px(H * 0.045)};
        bottom -= H * 0.09;
    }
    if (!in.countdown.isEmpty()) {
        L.countdown = TextBox{QRectF(L.tx, bottom - H * 0.08, L.tw, H * 0.08), break_font_px(H * 0.05)};
        const int px = L.countdown->px;
        L.countdown_text = shorten_name(in.countdown, L.elide_width,
                                        [&](const QString& t) { return measure(t, px, true); });
    }

    // Names end above 0.86 H and above the bottom lines: a name that would reach them is left
    // out, and the last one shown says so (names_cut).
    double limit = H * 0.86;
    if (L.countdown) limit = std::min(limit, L.countdown->rect.top());
    if (L.message) limit = std::min(limit, L.message->rect.top());
    y = names_top;
    const int wanted = std::min(MAX_NAMES, int(in.singers.size()));
    for (int i = 0; i < wanted; ++i) {
        const double size = (i == 0 ? H * 0.11 : H * 0.065) * in.scale;
        if (y + size * 1.3 > limit) break;
        // The size of the lines below: the other names under the first, the countdown under those.
        const double floor = std::min(size, i == 0 ? H * 0.065 * in.scale : H * 0.05);
        const int px = break_font_px(size);
        L.names.push_back({QRectF(L.tx, y, L.tw, size * 1.3), px, i == 0, px, break_font_px(floor),
                           (i == 0 ? NEXT_MARK : QString()) + text::isolate(in.singers[i])});
        y += size * 1.35;
        if (i == 0) y += H * 0.02;
    }
    L.names_cut = !L.names.empty() && int(L.names.size()) < wanted;
    if (L.names_cut) L.names.back().text += CUT_MARK;
    for (NameLine& line : L.names) {
        line.px = fitting_px(line.text, line.full_px, line.floor_px, line.first, L.elide_width, measure);
        const int px = line.px;
        const bool bold = line.first;
        line.text = shorten_name(line.text, L.elide_width, [&](const QString& t) { return measure(t, px, bold); });
    }

    // The caption may reach 2 pad beyond the code on each side, never within pad / 2 of an edge.
    if (L.panel && !in.caption.isEmpty()) {
        L.cx0 = std::max(L.pad * 0.5, L.panel->x() - L.pad * 2);
        L.cx1 = std::min(W - L.pad * 0.5, L.panel->right() + L.pad * 2);
        L.cw = L.cx1 - L.cx0;
        const int start = break_font_px(H * 0.07);
        L.caption = ShrunkLine{QRectF(L.cx0, L.panel->bottom() + H * 0.015, L.cw, H * 0.1), start,
                               shrink(in.caption, start, L.cw, measure), L.cw};
    }
    return L;
}

QString shorten_name(const QString& text, double room, const std::function<double(const QString&)>& width) {
    if (width(text) <= room) return text;
    qsizetype from = text.indexOf(QChar(text::FSI));
    qsizetype to = from < 0 ? -1 : text.indexOf(QChar(text::PDI), from + 1);
    if (from < 0 || to < 0) {
        from = -1;
        to = text.size();
    }
    const QString name = text.mid(from + 1, to - from - 1);
    // Where the name may be cut: between its characters as the reader sees them (an emoji of
    // several code points, a letter with its marks stays whole).
    QList<qsizetype> cuts;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    for (qsizetype at = graphemes.toNextBoundary(); at > 0 && at < name.size(); at = graphemes.toNextBoundary())
        cuts.append(at);
    if (cuts.isEmpty()) return text;
    // The blanks bared at the cut go: "Maria…", not "Maria …".
    const auto cut = [&](qsizetype n) { return text.left(from + 1) + text::rstrip(name.left(n)) + ELLIPSIS + text.mid(to); };
    // Shorter starts are never wider: the longest that fits, or the first character alone.
    qsizetype lo = 0, hi = cuts.size() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (width(cut(cuts[mid])) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return cut(cuts[lo]);
}

}  // namespace velmora::ui

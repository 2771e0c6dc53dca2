#include "velmora/ui/audience/break_layout.h"

#include <algorithm>

namespace velmora::ui {
namespace {

constexpr int MAX_NAMES = 4;
constexpr int SHRINK_STOP_PX = 12;
constexpr int SHRINK_STEP_PX = 2;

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
    if (in.has_countdown) L.countdown = TextBox{QRectF(L.tx, bottom - H * 0.08, L.tw, H * 0.08), break_font_px(H * 0.05)};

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
        L.names.push_back({QRectF(L.tx, y, L.tw, size * 1.3), break_font_px(size), i == 0});
        y += size * 1.35;
        if (i == 0) y += H * 0.02;
    }
    L.names_cut = !L.names.empty() && int(L.names.size()) < wanted;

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

}  // namespace velmora::ui

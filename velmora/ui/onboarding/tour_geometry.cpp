#include "velmora/ui/onboarding/tour_geometry.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace velmora::ui::onboarding {

namespace {

int floor_half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

QPoint card_position(int W, int H, int cw, int ch, const QRect& hole, const QRect& in_sight) {
    if (hole.isNull()) return {floor_half(W - cw), floor_half(H - ch)};
    // The maximum wins when the overlay is too small for the card and both margins.
    const auto cx = [&](int v) { return std::max(CARD_MARGIN, std::min(v, W - cw - CARD_MARGIN)); };
    const auto cy = [&](int v) { return std::max(CARD_MARGIN, std::min(v, H - ch - CARD_MARGIN)); };
    const auto at = [&](const QPoint& p) { return QPoint(cx(p.x()), cy(p.y())); };
    const auto covers = [&](const QPoint& p, const QRect& r) { return !r.isNull() && QRect(p, QSize(cw, ch)).intersects(r); };
    const QPoint sides[] = {
        {hole.left(), hole.bottom() + CARD_GAP},             // below
        {hole.right() - cw + 1, hole.bottom() + CARD_GAP},   // below, at the hole's end
        {hole.left(), hole.top() - CARD_GAP - ch},           // above
        {hole.right() - cw + 1, hole.top() - CARD_GAP - ch}, // above, at the hole's end
        {hole.right() + CARD_GAP, hole.top()},               // right
        {hole.right() + CARD_GAP, hole.bottom() - ch + 1},   // right, at the hole's bottom
        {hole.left() - CARD_GAP - cw, hole.top()},           // left
        {hole.left() - CARD_GAP - cw, hole.bottom() - ch + 1},  // left, at the hole's bottom
    };
    for (const QPoint& p : sides)
        if (!covers(at(p), hole) && !covers(at(p), in_sight)) return at(p);
    // No side is free of both: anywhere that is, nearest the hole (the card then lies over some
    // other part of the window, which the step does not need).
    if (!in_sight.isNull()) {
        std::optional<QPoint> best;
        long long best_d = 0;
        const auto gap = [](int a0, int a1, int b0, int b1) { return std::max({0, b0 - a1, a0 - b1}); };
        for (int y = CARD_MARGIN; y <= H - ch - CARD_MARGIN; y += SCAN_STEP)
            for (int x = CARD_MARGIN; x <= W - cw - CARD_MARGIN; x += SCAN_STEP) {
                const QPoint p(x, y);
                if (covers(p, hole) || covers(p, in_sight)) continue;
                const long long dx = gap(x, x + cw - 1, hole.left(), hole.right());
                const long long dy = gap(y, y + ch - 1, hole.top(), hole.bottom());
                const long long d = dx * dx + dy * dy;
                if (!best || d < best_d) {
                    best = p;
                    best_d = d;
                }
            }
        if (best) return *best;
    }
    // Only the sides at the hole's start, as the card has always been laid without a target.
    for (int k = 0; k < int(std::size(sides)); k += 2)
        if (!covers(at(sides[k]), hole)) return at(sides[k]);
    const QPoint corners[] = {
        {hole.right() - cw - CARD_INSET, hole.bottom() - ch - CARD_INSET},
        {hole.left() + CARD_INSET, hole.bottom() - ch - CARD_INSET},
        {hole.right() - cw - CARD_INSET, hole.top() + CARD_INSET},
        {hole.left() + CARD_INSET, hole.top() + CARD_INSET},
    };
    for (const QPoint& p : corners)
        if (!covers(at(p), in_sight)) return at(p);
    return at(corners[0]);
}

}  // namespace velmora::ui::onboarding

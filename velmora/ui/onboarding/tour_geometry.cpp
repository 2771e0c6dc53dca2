#include "velmora/ui/onboarding/tour_geometry.h"

#include <algorithm>

namespace velmora::ui::onboarding {

namespace {

int floor_half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

QPoint card_position(int W, int H, int cw, int ch, const QRect& hole) {
    if (hole.isNull()) return {floor_half(W - cw), floor_half(H - ch)};
    // The maximum wins when the overlay is too small for the card and both margins.
    const auto cx = [&](int v) { return std::max(CARD_MARGIN, std::min(v, W - cw - CARD_MARGIN)); };
    const auto cy = [&](int v) { return std::max(CARD_MARGIN, std::min(v, H - ch - CARD_MARGIN)); };
    const QPoint sides[] = {
        {hole.left(), hole.bottom() + CARD_GAP},        // below
        {hole.left(), hole.top() - CARD_GAP - ch},      // above
        {hole.right() + CARD_GAP, hole.top()},          // right
        {hole.left() - CARD_GAP - cw, hole.top()},      // left
    };
    for (const QPoint& p : sides) {
        const QPoint at(cx(p.x()), cy(p.y()));
        if (!QRect(at, QSize(cw, ch)).intersects(hole)) return at;
    }
    return {cx(hole.right() - cw - CARD_INSET), cy(hole.bottom() - ch - CARD_INSET)};
}

}  // namespace velmora::ui::onboarding

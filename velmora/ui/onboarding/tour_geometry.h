#pragma once
// Where the tour card goes beside the spotlight hole (no widgets involved).

#include <QPoint>
#include <QRect>

namespace velmora::ui::onboarding {

// Gap between the hole and the card, margin kept from the overlay's edges, and how far the card
// sits inside the hole's bottom-right corner when no side of the hole is free.
inline constexpr int CARD_GAP = 14;
inline constexpr int CARD_MARGIN = 10;
inline constexpr int CARD_INSET = 24;

// The card's top-left corner on a W x H overlay for a cw x ch card. No hole: centred (floor
// division, not clamped). Else the first of below, above, right and left of the hole that, once
// clamped inside the margins, does not touch the hole; when every side does, the card lies over
// the hole's bottom-right corner.
QPoint card_position(int W, int H, int cw, int ch, const QRect& hole);

}  // namespace velmora::ui::onboarding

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
// The spacing of the places tried for a card that no side of the hole can take.
inline constexpr int SCAN_STEP = 8;

// The card's top-left corner on a W x H overlay for a cw x ch card. No hole: centred (floor
// division, not clamped). Else the first of below, above, right and left of the hole (each at
// the hole's start, then at its end) that, once clamped inside the margins, touches neither the
// hole nor `in_sight` (the widget the step sends the host to; null: none); then, with such a
// widget, the place nearest the hole (tried every SCAN_STEP px) that touches neither; then the
// first side that leaves the hole alone; when every side touches the hole, the card lies inside the hole at the
// first of its corners (bottom-right, bottom-left, top-right, top-left) that leaves `in_sight`
// clear, else at the bottom-right.
QPoint card_position(int W, int H, int cw, int ch, const QRect& hole, const QRect& in_sight = QRect());

}  // namespace velmora::ui::onboarding

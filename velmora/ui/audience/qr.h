#pragma once
// QR codes for the audience screens: a text becomes a square matrix of modules (level M, the
// smallest version that holds it, a light border of 2 modules included), and a matrix is drawn
// into any box with a painter.
//
// Free functions without state; the break screen calls them on the GUI thread.

#include <QString>
#include <vector>

class QPainter;
class QRectF;

namespace velmora::ui {

// Rows from top to bottom, entries from left to right, true for a dark module. N rows of N
// entries with N = 4 x version + 21 (25 to 181); empty means there is no code to show.
using QrMatrix = std::vector<std::vector<bool>>;

// The code for `text`, encoded as its UTF-8 bytes unchanged (no trimming, no ECI designator).
// Empty for an empty text; a text too long for version 40 logs one error line
// "QR generation failed" and gives the empty matrix. Never throws.
QrMatrix qr_matrix(const QString& text);

// Fills the largest square that fits in `rect`, centred along its longer side, with white and
// then each dark module with black (one fill each, 0.6 wider and taller so that no light seam
// shows between neighbours). Real arithmetic throughout; nothing is snapped to pixels. Sets
// nothing on the painter. Draws nothing at all for the empty matrix.
void paint_qr(QPainter& p, const QRectF& rect, const QrMatrix& matrix);

}  // namespace velmora::ui

#include "velmora/ui/audience/qr.h"

#include "velmora/base/log.h"

#include <qrcodegen.hpp>

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cstdint>
#include <string>

namespace velmora::ui {
namespace {

VELMORA_LOGGER(lcWidgets, "velmora.ui.widgets")

constexpr int QR_BORDER = 2;
// Dark modules reach this far (in painter units) into their right and lower neighbours.
constexpr double SEAM_OVERLAP = 0.6;

std::vector<qrcodegen::QrSegment> segments_for(const std::string& utf8) {
    // The segment splitter reads a C string: a text holding a zero byte goes in whole, as bytes.
    if (utf8.find('\0') != std::string::npos)
        return {qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(utf8.begin(), utf8.end()))};
    return qrcodegen::QrSegment::makeSegments(utf8.c_str());
}

}  // namespace

QrMatrix qr_matrix(const QString& text) {
    if (text.isEmpty()) return {};
    try {
        const std::string utf8 = text.toStdString();
        // Level M exactly (no boost of the level), any version from 1 to 40, automatic mask.
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
            segments_for(utf8), qrcodegen::QrCode::Ecc::MEDIUM, qrcodegen::QrCode::MIN_VERSION,
            qrcodegen::QrCode::MAX_VERSION, -1, false);
        const int size = code.getSize();
        const int n = size + 2 * QR_BORDER;
        QrMatrix m(size_t(n), std::vector<bool>(size_t(n), false));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                m[size_t(y + QR_BORDER)][size_t(x + QR_BORDER)] = code.getModule(x, y);
        return m;
    } catch (...) {
        log::exception(lcWidgets(), QStringLiteral("QR generation failed"));
        return {};
    }
}

void paint_qr(QPainter& p, const QRectF& rect, const QrMatrix& matrix) {
    if (matrix.empty()) return;
    const double n = double(matrix.size());
    const double side = std::min(rect.width(), rect.height());
    const double cell = side / n;
    const double x0 = rect.x() + (rect.width() - side) / 2;
    const double y0 = rect.y() + (rect.height() - side) / 2;
    p.fillRect(QRectF(x0, y0, side, side), QColor(QStringLiteral("white")));
    const QColor black(QStringLiteral("black"));
    for (size_t r = 0; r < matrix.size(); ++r) {
        const std::vector<bool>& row = matrix[r];
        for (size_t c = 0; c < row.size(); ++c)
            if (row[c])
                p.fillRect(QRectF(x0 + double(c) * cell, y0 + double(r) * cell, cell + SEAM_OVERLAP,
                                  cell + SEAM_OVERLAP),
                           black);
    }
}

}  // namespace velmora::ui

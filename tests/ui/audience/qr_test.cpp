// QR matrices from the real encoder (shape, borders, length limit), paint_qr's geometry read
// back from the pixels, and codes drawn at awkward sizes decoded by a real scanner.

#include "velmora/ui/audience/qr.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "tests/support/profile.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::QrMatrix;

namespace {

class QrTest : public ::testing::Test {
protected:
    void SetUp() override { log::setup_logging(config::LOG_DIR()); }
    void TearDown() override { log::shutdown_logging(); }
    static int failures() { return int(test::read_log().count(QStringLiteral("QR generation failed"))); }
};

bool all_light(const QrMatrix& m, bool rows, size_t i) {
    for (size_t j = 0; j < m.size(); ++j)
        if (rows ? m[i][j] : m[j][i]) return false;
    return true;
}

// The error-correction level in the format information beside the upper-left finder
// (0 = M, 1 = L, 2 = H, 3 = Q), read from a matrix that carries the border of 2.
int ecc_level(const QrMatrix& m) {
    const auto at = [&](int x, int y) { return int(m[size_t(y + 2)][size_t(x + 2)]); };
    int bits = 0;
    for (int i = 0; i <= 5; ++i) bits |= at(8, i) << i;
    bits |= at(8, 7) << 6 | at(8, 8) << 7 | at(7, 8) << 8;
    for (int i = 9; i < 15; ++i) bits |= at(14 - i, 8) << i;
    return (bits ^ 0x5412) >> 13;
}

// A matrix of n light rows with the given modules dark.
QrMatrix matrix_with(int n, std::initializer_list<std::pair<int, int>> dark) {
    QrMatrix m(size_t(n), std::vector<bool>(size_t(n), false));
    for (auto [r, c] : dark) m[size_t(r)][size_t(c)] = true;
    return m;
}

// Area of `r` inside the pixel at (x, y).
double coverage(const QRectF& r, int x, int y) {
    const QRectF px(x, y, 1, 1);
    const QRectF in = r.intersected(px);
    return in.isEmpty() ? 0.0 : in.width() * in.height();
}

}  // namespace

TEST_F(QrTest, MatrixIsTheSymbolWithALightBorderOfTwo) {
    struct Case {
        QString text;
        size_t rows;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), 25},
        {QString(2331, QLatin1Char('a')), 181},  // the most bytes version 40 holds at level M
        {QStringLiteral("https://example.org/signup?night=1"), 33},
        {QStringLiteral("a\u0000b"), 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        const QrMatrix m = ui::qr_matrix(c.text);
        ASSERT_EQ(m.size(), c.rows);
        for (const auto& row : m) ASSERT_EQ(row.size(), c.rows);
        for (size_t i : {size_t(0), size_t(1), c.rows - 2, c.rows - 1}) {
            EXPECT_TRUE(all_light(m, true, i)) << "row " << i;
            EXPECT_TRUE(all_light(m, false, i)) << "column " << i;
        }
        for (size_t col = 2; col <= 8; ++col) EXPECT_TRUE(m[2][col]) << "finder top edge, column " << col;
        EXPECT_EQ(ecc_level(m), 0) << "level M, never raised";
    }
    // A zero byte does not end the data.
    EXPECT_NE(ui::qr_matrix(QStringLiteral("a\u0000b")), ui::qr_matrix(QStringLiteral("a")));
    EXPECT_EQ(failures(), 0);
}

TEST_F(QrTest, NoCodeForAnEmptyTextAndOneErrorLineForATooLongOne) {
    EXPECT_TRUE(ui::qr_matrix(QString()).empty());
    EXPECT_EQ(failures(), 0);
    EXPECT_TRUE(ui::qr_matrix(QString(2332, QLatin1Char('a'))).empty());
    EXPECT_EQ(failures(), 1);
    EXPECT_EQ(test::read_log().count(QStringLiteral("ERROR [MainThread] velmora.ui.widgets: QR generation failed")), 1);
}

TEST(PaintQr, FillsAWhiteSquareAndEachDarkModuleUnsnapped) {
    struct Case {
        QRectF rect;
        int rows;
        QRectF square;  // where the white square must land
        QRectF module;  // the dark module at row 2, column 2
    };
    const double c33 = 100.0 / 33;
    const Case cases[] = {
        {{10, 20, 300, 200}, 25, {60, 20, 200, 200}, {76, 36, 8.6, 8.6}},
        {{0, 0, 100, 100}, 33, {0, 0, 100, 100}, {2 * c33, 2 * c33, c33 + 0.6, c33 + 0.6}},
        {{0, 0, 100, 300}, 25, {0, 100, 100, 100}, {8, 108, 4.6, 4.6}},  // tall: centred vertically
        {{5.5, 7.25, 121, 99}, 29, {16.5, 7.25, 99, 99}, {16.5 + 2 * 99.0 / 29, 7.25 + 2 * 99.0 / 29,
                                                           99.0 / 29 + 0.6, 99.0 / 29 + 0.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        QImage img(330, 420, QImage::Format_ARGB32);
        img.fill(Qt::red);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            ui::paint_qr(p, c.rect, matrix_with(c.rows, {{2, 2}}));
        }
        // Red stays red outside the square; the square's green channel shows its coverage, the
        // module's darkening shows in the red channel, both partial at fractional edges.
        const QRect around = c.square.toAlignedRect().adjusted(-2, -2, 2, 2);
        for (int y = std::max(0, around.top()); y <= around.bottom(); ++y)
            for (int x = std::max(0, around.left()); x <= around.right(); ++x) {
                const double white = coverage(c.square, x, y), dark = coverage(c.module, x, y);
                const QRgb got = img.pixel(x, y);
                ASSERT_NEAR(qGreen(got), 255 * white * (1 - dark), 5) << x << "," << y;
                ASSERT_NEAR(qRed(got), 255 * (1 - dark), 5) << x << "," << y;
            }
    }
}

TEST(PaintQr, EmptyMatrixLeavesTheImageUntouched) {
    QImage img(50, 50, QImage::Format_ARGB32);
    img.fill(qRgba(10, 20, 30, 40));
    const QImage before = img;
    {
        QPainter p(&img);
        ui::paint_qr(p, QRectF(0, 0, 50, 50), QrMatrix());
    }
    EXPECT_EQ(img, before);
}

TEST(PaintQr, ScannerReadsTheLinkBackExactlyAtAwkwardSizes) {
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
    const QString link = QStringLiteral(" https://example.org/sign up?name=Zoë Ångström&lang=日本語 ");
    const QrMatrix m = ui::qr_matrix(link);
    ASSERT_FALSE(m.empty());
    const QString dir = test::make_temp_dir(QStringLiteral("qr"));
    for (double side : {97.0, 163.3, 250.0, 411.7}) {
        SCOPED_TRACE(side);
        QImage img(int(side) + 80, int(side) + 60, QImage::Format_RGB32);
        img.fill(QColor(QStringLiteral("#0b0d12")));  // the break screen's dark ground
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            ui::paint_qr(p, QRectF(30.25, 20.5, side + 10, side), m);
        }
        const QString png = dir + QStringLiteral("/qr-%1.png").arg(side);
        ASSERT_TRUE(img.save(png));
        QProcess scan;
        scan.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        ASSERT_TRUE(scan.waitForFinished(20000));
        QByteArray out = scan.readAllStandardOutput();
        ASSERT_TRUE(out.endsWith('\n')) << out.toStdString();
        out.chop(1);
        EXPECT_EQ(QString::fromUtf8(out), link);
    }
}
}  // namespace VELMORA_UNITY_ID

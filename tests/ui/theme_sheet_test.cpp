// The theme's style sheets as Qt's widgets draw them.

#include "velmora/base/json.h"
#include "velmora/config/defaults.h"
#include "velmora/config/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

TEST(Theme, EveryPresetSheetParsesInQt) {
    // Qt reports a sheet it cannot parse as a warning when a widget is polished.
    static QStringList warnings;
    QtMessageHandler old = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg) warnings << msg;
    });
    const Json& presets = config::THEME_PRESETS();
    for (auto it = presets.begin(); it != presets.end(); ++it) {
        qApp->setStyleSheet(config::build_qss(it.value(), 10));
        QPushButton button(QStringLiteral("Next Singer"));
        button.setObjectName(QStringLiteral("showbtn"));
        button.setProperty("hl", 2);
        button.ensurePolished();
    }
    qApp->setStyleSheet(QString());
    qInstallMessageHandler(old);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(Theme, VerticalSlidersFillWithTheAccent) {
    // The EQ's band sliders: the part below the handle is the accent, as on horizontal sliders.
    qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), 10));
    QSlider slider(Qt::Vertical);
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.resize(40, 200);
    const QImage image = slider.grab().toImage();
    qApp->setStyleSheet(QString());
    EXPECT_EQ(image.pixelColor(20, 170).name(), QStringLiteral("#f0a020"));
    EXPECT_EQ(image.pixelColor(20, 30).name(), QStringLiteral("#262a35"));
}

TEST(Theme, TabBarScrollArrowsAreDrawnAtTheLargestTextSize) {
    // The tool-button padding of the sheet left the tab bar's scroll buttons (Settings at a large
    // text size has more tabs than room) no room for their arrows: two empty boxes.
    const auto arrow_pixels = [](const QString& sheet) {
        qApp->setStyleSheet(sheet);
        QTabBar bar;
        bar.setUsesScrollButtons(true);
        for (int i = 0; i < 9; ++i) bar.addTab(QStringLiteral("Soundboard && Memes"));
        bar.resize(400, bar.sizeHint().height());
        bar.show();
        QToolButton* right = nullptr;
        for (QToolButton* b : bar.findChildren<QToolButton*>())
            if (b->isVisible() && b->arrowType() == Qt::RightArrow) right = b;
        if (!right) return -1;
        // Whatever is neither the button's fill nor its border is the arrow.
        const QImage img = right->grab().toImage();
        const QColor fill(json::to_qstring(config::DEFAULT_THEME()["input_bg"]));
        const QColor line(json::to_qstring(config::DEFAULT_THEME()["selection"]));
        const auto far = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 120;
        };
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (far(img.pixelColor(x, y), fill) && far(img.pixelColor(x, y), line)) ++n;
        return n;
    };
    EXPECT_GT(arrow_pixels(config::build_qss(config::DEFAULT_THEME(), 18)), 4);
    qApp->setStyleSheet(QString());
}

TEST(Theme, SpinBoxArrowsAndEmptyCheckBoxesAreDrawn) {
    // The spin boxes' arrows had no room in their narrow buttons (only the buttons' edges were
    // drawn), and an unchecked box was outlined a shade darker than the window: it was not seen.
    const Json& t = config::DEFAULT_THEME();
    const QColor window(json::to_qstring(t["window_bg"]));
    const QColor fill(json::to_qstring(t["input_bg"]));
    const QColor line(json::to_qstring(t["selection"]));
    const QColor panel(json::to_qstring(t["panel_bg"]));
    const auto far = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 120;
    };
    // Pixels of a picture's right-hand strip (or the whole of it) that are none of the given colours.
    const auto other_pixels = [&far](const QImage& img, int from_x, std::vector<QColor> not_these) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = from_x; x < img.width(); ++x) {
                bool other = true;
                for (const QColor& c : not_these) other = other && far(img.pixelColor(x, y), c);
                if (other) ++n;
            }
        return n;
    };
    for (int pt : {10, 18}) {
        qApp->setStyleSheet(config::build_qss(t, pt));
        QSpinBox spin;
        spin.setRange(0, 99);  // "15": no digit reaches the buttons
        spin.setValue(15);
        spin.resize(200, spin.sizeHint().height());
        spin.show();
        const QImage arrows = spin.grab().toImage();
        EXPECT_GT(other_pixels(arrows, arrows.width() - 22, {fill, line, window}), 4) << pt << " pt";
        QCheckBox box(QStringLiteral("Leave plain audio files out"));
        box.resize(box.sizeHint());
        box.show();
        const QImage img = box.grab().toImage();
        // The box is what stands left of the text.
        QStyleOptionButton opt;
        opt.initFrom(&box);
        const QRect r = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, &box);
        EXPECT_GT(other_pixels(img.copy(r.adjusted(0, 0, 1, 1)), 0, {window}), 8) << pt << " pt";
        // The same box in a list's cell (the singer cleaner's Merge column).
        QTableWidget table(1, 1);
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        table.setItem(0, 0, item);
        table.resize(300, 200);
        table.show();
        const QRect cell = table.visualItemRect(item).adjusted(2, 2, -2, -2);
        const QImage cell_img = table.viewport()->grab(cell).toImage();
        EXPECT_GT(other_pixels(cell_img, 0, {panel, fill, line}), 8) << pt << " pt";
    }
    qApp->setStyleSheet(QString());
}
}  // namespace VELMORA_UNITY_ID

#include "velmora/ui/audience/marquee_strip.h"

#include "velmora/base/threads.h"
#include "velmora/ui/audience/marquee.h"

#include <QCoreApplication>
#include <QPalette>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::ui {

MarqueeStrip::MarqueeStrip(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(_bg));
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _ticker = new MarqueeWidget(this);
    _ticker->set_colors(_bg, _fg);
    _ticker->speed = _speed;
    layout->addWidget(_ticker);

    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, threads::guard([this](auto&&...) { _shutdown(); }));
}

MarqueeStrip::~MarqueeStrip() = default;

void MarqueeStrip::set_text(const QString& new_text) {
    if (new_text == text) return;
    text = new_text;
    if (_ticker) _ticker->set_text(text);
}

void MarqueeStrip::set_colors(const QString& bg_name, const QString& fg_name) {
    if (bg_name == _bg && fg_name == _fg) return;
    _bg = bg_name;
    _fg = fg_name;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(_bg));
    setPalette(pal);
    if (_ticker) _ticker->set_colors(_bg, _fg);
    update();
}

void MarqueeStrip::set_speed(double value) {
    if (std::abs(value - _speed) <= 1e-6) return;
    _speed = value;
    if (_ticker) _ticker->speed = _speed;
}

void MarqueeStrip::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (_ticker) _ticker->setGeometry(rect());
}

void MarqueeStrip::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (_ticker) _ticker->show();
}

void MarqueeStrip::hideEvent(QHideEvent* e) {
    if (_ticker) _ticker->hide();
    QWidget::hideEvent(e);
}

void MarqueeStrip::_shutdown() {
    delete _ticker;
    _ticker = nullptr;
}

}  // namespace velmora::ui

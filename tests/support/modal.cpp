#include "tests/support/modal.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

void answer_modal_widget(std::function<bool(QWidget*)> answer, int timeout_ms) {
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, answer = std::move(answer), timeout_ms] {
        QList<QWidget*> candidates;
        if (QWidget* modal = QApplication::activeModalWidget()) candidates << modal;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal() && !candidates.contains(w)) candidates << w;
        for (QWidget* w : candidates) {
            if (answer(w)) {
                timer->stop();
                timer->deleteLater();
                return;
            }
        }
        if (clock->elapsed() > timeout_ms) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal box to answer appeared";
        }
    });
    timer->start();
}

}  // namespace velmora::test

#include "tests/support/modal.h"

#include <QLineEdit>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/support/wait.h"

#include <algorithm>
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
            // Stopped while the answer runs: an answer that waits (a nested event loop) must not
            // be entered again by this timer for the same box.
            timer->stop();
            if (answer(w)) {
                timer->deleteLater();
                return;
            }
            timer->start();
        }
        if (clock->elapsed() > timeout_ms) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal box to answer appeared";
        }
    });
    timer->start();
}


QString caption(const QString& text) {
    QString s = text;
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(QLatin1Char('&'));
    s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return s;
}

ModalAnswer::ModalAnswer(QString button, std::function<void(QWidget*)> fill, int timeout_ms)
    : _button(std::move(button)), _fill(std::move(fill)), _left_ms(timeout_ms) {
    _timer.setInterval(15);
    connect(&_timer, &QTimer::timeout, this, &ModalAnswer::_poll);
    _timer.start();
}

void ModalAnswer::_poll() {
    _left_ms -= _timer.interval();
    if (_left_ms <= 0) {
        _timer.stop();
        return;
    }
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    // A modal progress window is not the box being waited for: a long job shows one until its
    // result box opens, and rejecting it would cancel the job. Nor is a file dialog, which its own
    // answerer may still be working through on a loaded machine. Passed over unless it has the button.
    if (qobject_cast<QProgressDialog*>(w) || qobject_cast<QFileDialog*>(w)) {
        bool has = false;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) has = has || caption(b->text()) == _button;
        if (!has) {
            ++_passed_over;
            return;
        }
    }
    _timer.stop();
    _seen.kind = QString::fromLatin1(w->metaObject()->className());
    _seen.title = w->windowTitle();
    QList<QAbstractButton*> buttons;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        _seen.text = box->text();
        _seen.informative = box->informativeText();
        if (box->defaultButton()) _seen.default_button = caption(box->defaultButton()->text());
    }
    if (auto* bb = w->findChild<QDialogButtonBox*>()) {
        buttons = bb->buttons();
        // Layout order, as the host sees them.
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
    } else {
        buttons = w->findChildren<QAbstractButton*>();
    }
    for (QAbstractButton* b : buttons) {
        _seen.buttons << caption(b->text());
        auto* pb = qobject_cast<QPushButton*>(b);
        if (_seen.default_button.isEmpty() && pb && pb->isDefault()) _seen.default_button = caption(pb->text());
    }
    if (_fill) _fill(w);
    for (QAbstractButton* b : buttons) {
        if (caption(b->text()) == _button) {
            _answered = true;
            b->click();
            return;
        }
    }
    // No such button: close the box so the test fails on its checks instead of hanging.
    if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
    else
        w->close();
}

ModalAnswers::ModalAnswers(QStringList buttons, std::function<void(QWidget*)> fill, int timeout_ms)
    : _buttons(std::move(buttons)), _fill(std::move(fill)), _timeout_ms(timeout_ms) {
    _timer.setInterval(10);
    connect(&_timer, &QTimer::timeout, this, &ModalAnswers::_next);
    _next();
    _timer.start();
}

ModalAnswers::~ModalAnswers() { qDeleteAll(_answers); }

void ModalAnswers::_next() {
    if (!_answers.isEmpty() && !_answers.back()->answered()) return;
    if (_answers.size() == _buttons.size()) {
        _timer.stop();
        return;
    }
    _answers << new ModalAnswer(_buttons[_answers.size()], _fill, _timeout_ms);
}

int ModalAnswers::answered() const {
    int n = 0;
    for (const ModalAnswer* a : _answers) n += a->answered() ? 1 : 0;
    return n;
}

QList<ModalSeen> ModalAnswers::seen() const {
    QList<ModalSeen> out;
    for (const ModalAnswer* a : _answers)
        if (a->answered()) out << a->seen();
    return out;
}

bool choose_in_file_dialog(QFileDialog* dialog, const QString& path, int timeout_ms) {
    const bool folder = QFileInfo(path).isDir();
    const bool chosen = wait_until(
        [&] {
            if (dialog->selectedFiles() == QStringList{path}) return true;
            if (folder) {
                dialog->setDirectory(path);
            } else {
                dialog->selectFile(path);
                // selectFile leaves the name box alone while it has the keyboard focus.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name && dialog->selectedFiles() != QStringList{path}) {
                    dialog->setDirectory(QFileInfo(path).absolutePath());
                    name->setText(QFileInfo(path).fileName());
                }
            }
            return dialog->selectedFiles() == QStringList{path};
        },
        timeout_ms);
    if (chosen) static_cast<QDialog*>(dialog)->accept();
    if (dialog->isVisible()) {
        static_cast<QDialog*>(dialog)->reject();
        return false;
    }
    return chosen;
}

}  // namespace velmora::test

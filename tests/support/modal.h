#pragma once
// Answers a modal box that the code under test opens with exec(): call before the code runs;
// a timer watches the top-level widgets and hands the first visible modal box of the wanted
// kind to `answer` (which accepts or rejects it). A box that never shows is a test failure.

#include <QApplication>
#include <QWidget>

#include <functional>

namespace velmora::test {

// `answer` gets each visible modal top-level widget and returns true once it has handled one.
void answer_modal_widget(std::function<bool(QWidget*)> answer, int timeout_ms = 30000);

// The same for a box of type W (a QInputDialog, a QFileDialog, a QMessageBox...).
template <class W>
void answer_modal(std::function<void(W*)> answer, int timeout_ms = 30000) {
    answer_modal_widget(
        [answer = std::move(answer)](QWidget* w) {
            auto* box = qobject_cast<W*>(w);
            if (!box) return false;
            answer(box);
            return true;
        },
        timeout_ms);
}

}  // namespace velmora::test

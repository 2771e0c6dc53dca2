#pragma once
// Answering the modal boxes that the code under test opens with exec(). Call before the code runs.
//
// answer_modal<W>(fn): a timer watches the top-level widgets and hands the first visible modal
// box of type W to `fn` (which accepts or rejects it); a box that never shows is a test failure.
//
// ModalAnswer: clicks the button with the given caption on the next modal box and records what
// the box showed:
//
//   test::ModalAnswer answer(QStringLiteral("Yes"));
//   window.close();                      // asks "Quit anyway?" and returns once answered
//   EXPECT_EQ(answer.seen().text, ...);

#include <QApplication>
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace velmora::test {

// `answer` gets each visible modal top-level widget and returns true once it has handled one.
void answer_modal_widget(std::function<bool(QWidget*)> answer, int timeout_ms = 30000);

// Chooses `path` in an open file dialog and accepts it. The dialog lists folders in the
// background and a late listing can move its selection, so the choice is made again on every
// look until the dialog reports exactly `path` (a folder is entered, a file selected); only then
// is it accepted, in the same turn. A dialog that never reports it, or that refuses the choice
// on accept, is closed and false returned, so a test fails instead of waiting forever.
bool choose_in_file_dialog(QFileDialog* dialog, const QString& path, int timeout_ms = 20000);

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


// What a modal box showed.
struct ModalSeen {
    QString kind;            // the widget's class name ("QMessageBox", "QInputDialog", ...)
    QString title;           // window title
    QString text;            // a message box's text, else empty
    QString informative;     // a message box's informative text, else empty
    QStringList buttons;     // button captions in layout order, '&' access marks removed
    QString default_button;  // caption of the default button, empty when none
};

class ModalAnswer : public QObject {
    Q_OBJECT
public:
    // Clicks the button whose caption (without '&') is `button` on the next modal widget;
    // `fill` runs first on that widget (to type into a field, pick an entry). Gives up after
    // `timeout_ms`. A modal progress window or file dialog without that button is passed over: the box
    // waited for is the one that follows it.
    explicit ModalAnswer(QString button, std::function<void(QWidget*)> fill = {}, int timeout_ms = 20000);

    bool answered() const { return _answered; }
    const ModalSeen& seen() const { return _seen; }
    // How many looks found a modal progress window or file dialog and passed over it.
    int passed_over() const { return _passed_over; }

private:
    void _poll();

    QString _button;
    std::function<void(QWidget*)> _fill;
    QTimer _timer;
    int _left_ms;
    bool _answered = false;
    int _passed_over = 0;
    ModalSeen _seen;
};

// Answers several modal boxes in turn: the first box gets the first caption, the box that
// opens after it the second, and so on; `fill` runs first on each box. Records what each box
// showed.
class ModalAnswers : public QObject {
    Q_OBJECT
public:
    explicit ModalAnswers(QStringList buttons, std::function<void(QWidget*)> fill = {}, int timeout_ms = 20000);
    ~ModalAnswers() override;

    // How many boxes were answered so far.
    int answered() const;
    // What each answered box showed, in order.
    QList<ModalSeen> seen() const;

private:
    void _next();

    QStringList _buttons;
    std::function<void(QWidget*)> _fill;
    int _timeout_ms;
    QList<ModalAnswer*> _answers;
    QTimer _timer;
};

// A button's caption without its '&' access marks.
QString caption(const QString& text);

}  // namespace velmora::test

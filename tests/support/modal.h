#pragma once
// Answers the next modal box a test's code opens: it waits (on the event loop the box runs) for
// a modal widget to appear, records what the box showed, optionally lets the test fill it in,
// then clicks the button with the given text.
//
//   test::ModalAnswer answer(QStringLiteral("Yes"));
//   window.close();                      // asks "Quit anyway?" and returns once answered
//   EXPECT_EQ(answer.seen().text, ...);

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

namespace velmora::test {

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
    // `timeout_ms`.
    explicit ModalAnswer(QString button, std::function<void(QWidget*)> fill = {}, int timeout_ms = 20000);

    bool answered() const { return _answered; }
    const ModalSeen& seen() const { return _seen; }

private:
    void _poll();

    QString _button;
    std::function<void(QWidget*)> _fill;
    QTimer _timer;
    int _left_ms;
    bool _answered = false;
    ModalSeen _seen;
};

// A button's caption without its '&' access marks.
QString caption(const QString& text);

}  // namespace velmora::test

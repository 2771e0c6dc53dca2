#include "velmora/ui/widgets/elided_text.h"

#include "velmora/ui/widgets/tooltip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace velmora::ui {

namespace {

// Keeps the whole text of its label and fits it to the label's width; a child of the label.
class Elider : public QObject {
    Q_OBJECT
public:
    explicit Elider(QLabel* label) : QObject(label), _label(label), _own_tip(label->toolTip()) {
        setObjectName(QStringLiteral("elider"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
        label->installEventFilter(this);
    }

    void set(const QString& text) {
        if (_given && text == _full) return;  // the window's tick gives the same text ten times a second
        _given = true;
        _full = text;
        fit();
    }
    const QString& full() const { return _full; }

    bool eventFilter(QObject*, QEvent* ev) override {
        switch (ev->type()) {
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Show: fit(); break;
        default: break;
        }
        return false;
    }

private:
    void fit() {
        // A label not on the screen has no width of its own yet: it holds the whole text until
        // it is shown, when it is fitted.
        if (!_label->isVisible()) {
            if (_label->text() != _full) _label->setText(_full);
            if (_label->toolTip() != _own_tip) _label->setToolTip(_own_tip);
            return;
        }
        const int room = _label->contentsRect().width() - 2 * _label->margin();
        const QString shown = _label->fontMetrics().elidedText(_full, Qt::ElideRight, std::max(room, 0));
        if (shown != _label->text()) _label->setText(shown);
        // A label's own tooltip says more than its text: it stays.
        const QString tip = shown == _full || !_own_tip.isEmpty() ? _own_tip : plain_tooltip(_full);
        if (tip != _label->toolTip()) _label->setToolTip(tip);
    }

    QLabel* _label;
    QString _own_tip;
    QString _full;
    bool _given = false;
};

Elider* elider_of(const QLabel* label) {
    return label->findChild<Elider*>(QStringLiteral("elider"), Qt::FindDirectChildrenOnly);
}

}  // namespace

void set_elided_text(QLabel* label, const QString& text) {
    Elider* e = elider_of(label);
    if (!e) e = new Elider(label);
    e->set(text);
}

QString elided_full_text(const QLabel* label) {
    const Elider* e = elider_of(label);
    return e ? e->full() : label->text();
}

}  // namespace velmora::ui

#include "elided_text.moc"

// A soundboard or meme pad button whose text goes onto two lines when its bank's columns are too
// narrow for one: the key on the first line, the name on the second. text() keeps the one-line text; only
// the drawing and the size hint follow the width. A name still too wide for the second line is
// cut with an ellipsis (the tool tip holds the whole path).

#pragma once

#include "velmora/ui/main_window/probe.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace velmora::ui {

class PadButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // The room the text takes as drawn (two lines when narrow), with the style's padding.
    QSize sizeHint() const override { return hint_for(shown_text()); }

    // The height of the text's own lines as drawn: two lines may use the style's vertical padding,
    // so the button needs this plus its frame, not its full size hint.
    int text_height() const {
        const QString shown = shown_text();  // (checks the font and style first)
        if (!_height.valid || _height.text != shown) _height = {true, shown, fontMetrics().size(0, shown).height()};
        return _height.height;
    }

protected:
    bool event(QEvent* e) override {
        // What the sizes were worked out with: the font, the style and the style sheet's rules.
        switch (e->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Polish:
        case QEvent::LayoutDirectionChange:
            forget_sizes();
            break;
        default:
            break;
        }
        return QPushButton::event(e);
    }

    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = shown_text();
        if (!option.text.contains(QLatin1Char('\n'))) {
            p.drawControl(QStyle::CE_PushButton, option);
            return;
        }
        // Two lines: the bevel as usual, the text over the full inner height (the vertical padding
        // given up), so neither line is clipped on a low pad.
        p.drawControl(QStyle::CE_PushButtonBevel, option);
        QStyleOptionButton label = option;
        const QRect inner = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        label.rect = QRect(inner.left(), rect().top() + 2, inner.width(), rect().height() - 4);
        p.drawControl(QStyle::CE_PushButtonLabel, label);
    }

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<PadButton>;
    // The text as drawn at the present width: the one-line text, or key and name on two lines.
    QString shown_text() const {
        check_inputs();
        const QString one = text();
        const bool two = two_lines();
        const int w = width();
        if (_shown.valid && _shown.one == one && _shown.two == two && _shown.width == w) return _shown.text;
        _shown = {true, one, two, w, shown_for(one, two, w)};
        return _shown.text;
    }

    // A bank's pads take two lines together, as soon as one of them has no room for one line.
    bool two_lines() const {
        if (hint_for(text()).width() > width()) return true;
        if (!parentWidget()) return false;
        // Every button of the bank's name counts, the plain ones (the stop button) by their own hint.
        for (const QPushButton* b :
             parentWidget()->findChildren<QPushButton*>(objectName(), Qt::FindDirectChildrenOnly)) {
            if (b == this) continue;
            const auto* pad = dynamic_cast<const PadButton*>(b);
            if ((pad ? pad->hint_for(pad->text()) : b->sizeHint()).width() > b->width()) return true;
        }
        return false;
    }
    QString shown_for(const QString& one, bool two, int w) const {
        if (!two) return one;
        const qsizetype cut = one.indexOf(QStringLiteral("  "));
        if (cut < 0) return one;
        const QString key = one.left(cut);
        const QString name = one.mid(cut + 2);
        const QFontMetrics fm = fontMetrics();
        const QString sample(40, QLatin1Char('M'));
        const int frame = hint_for(sample).width() - fm.horizontalAdvance(sample);
        return key + QLatin1Char('\n') + fm.elidedText(name, Qt::ElideRight, std::max(1, w - frame));
    }

    // What QPushButton asks for a text, from the style (padding, frame, the style sheet's rules).
    // A layout pass asks for the same few texts over and over (every pad of a bank looks at its
    // neighbours), so the answers are kept until the font or the style changes.
    QSize hint_for(const QString& t) const {
        check_inputs();
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = t;
        for (const Hint& h : _hints)
            if (h.state == option.state && h.features == option.features && h.text == t) return h.size;
        const QSize text_size = fontMetrics().size(Qt::TextShowMnemonic, t);
        const QSize size = style()->sizeFromContents(QStyle::CT_PushButton, &option, text_size, this);
        if (_hints.size() >= 8) _hints.removeFirst();
        _hints.append({t, option.state, option.features, size});
        return size;
    }

    // The kept sizes hold for the font and style they were worked out with (a change of either
    // also comes as an event, see event()).
    void check_inputs() const {
        ensurePolished();
        if (font() == _hints_font && style() == _hints_style) return;
        forget_sizes();
        _hints_font = font();
        _hints_style = style();
    }

    void forget_sizes() const {
        _hints.clear();
        _shown.valid = false;
        _height.valid = false;
    }

    struct Hint {
        QString text;
        QStyle::State state;
        QStyleOptionButton::ButtonFeatures features;
        QSize size;
    };
    struct Shown {
        bool valid = false;
        QString one;
        bool two = false;
        int width = 0;
        QString text;
    };
    struct Height {
        bool valid = false;
        QString text;
        int height = 0;
    };
    mutable QList<Hint> _hints;
    mutable QFont _hints_font;
    mutable const QStyle* _hints_style = nullptr;
    mutable Shown _shown;
    mutable Height _height;
};

// The height a bank of pads needs: `least` (from the text size), more when a pad's text takes two
// lines (its lines, the frame and 2 px above and below).
inline int pad_bank_height(const QList<QPushButton*>& bank, int least) {
    int h = least;
    for (QPushButton* b : bank)
        if (auto* pad = dynamic_cast<PadButton*>(b)) h = std::max(h, pad->text_height() + 6);
    return h;
}

}  // namespace velmora::ui

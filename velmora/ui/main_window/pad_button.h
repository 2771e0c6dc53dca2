// A soundboard or meme pad button whose text goes onto two lines when its bank's columns are too
// narrow for one: the key on the first line, the name on the second. text() keeps the one-line text; only
// the drawing and the size hint follow the width. A name still too wide for the second line is
// cut with an ellipsis (the tool tip holds the whole path).

#pragma once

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

    // The text as drawn at the present width: the one-line text, or key and name on two lines.
    QString shown_text() const {
        const QString one = text();
        if (!two_lines()) return one;
        const qsizetype cut = one.indexOf(QStringLiteral("  "));
        if (cut < 0) return one;
        const QString key = one.left(cut);
        const QString name = one.mid(cut + 2);
        const QFontMetrics fm = fontMetrics();
        const QString sample(40, QLatin1Char('M'));
        const int frame = hint_for(sample).width() - fm.horizontalAdvance(sample);
        return key + QLatin1Char('\n') + fm.elidedText(name, Qt::ElideRight, std::max(1, width() - frame));
    }

    // The room the text takes as drawn (two lines when narrow), with the style's padding.
    QSize sizeHint() const override { return hint_for(shown_text()); }

    // The height of the text's own lines as drawn: two lines may use the style's vertical padding,
    // so the button needs this plus its frame, not its full size hint.
    int text_height() const { return fontMetrics().size(0, shown_text()).height(); }

protected:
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
    // A bank's pads take two lines together, as soon as one of them has no room for one line.
    bool two_lines() const {
        const auto fits = [](const PadButton* b) { return b->hint_for(b->text()).width() <= b->width(); };
        if (!fits(this)) return true;
        if (!parentWidget()) return false;
        for (const PadButton* b : parentWidget()->findChildren<PadButton*>(objectName(), Qt::FindDirectChildrenOnly))
            if (b != this && !fits(b)) return true;
        return false;
    }
    // What QPushButton asks for a text, from the style (padding, frame, the style sheet's rules).
    QSize hint_for(const QString& t) const {
        ensurePolished();
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = t;
        const QSize text_size = fontMetrics().size(Qt::TextShowMnemonic, t);
        return style()->sizeFromContents(QStyle::CT_PushButton, &option, text_size, this);
    }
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

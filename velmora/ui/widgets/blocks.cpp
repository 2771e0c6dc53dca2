#include "velmora/ui/widgets/blocks.h"

#include "velmora/base/threads.h"
#include "velmora/ui/guard.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace velmora::ui {

QFrame* _panel() {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("panel"));
    return f;
}

void _value_pill(QLabel* v, const QString& widest) {
    v->setFixedWidth(v->fontMetrics().horizontalAdvance(widest) + 16);
    v->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    v->setStyleSheet(PILL_CSS);
    v->setAlignment(Qt::AlignCenter);
}

QFrame* _vdiv(int h) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("vdiv"));
    f->setFixedSize(1, h);
    return f;
}

QPushButton* _small_btn(QObject* context, const QString& text, const QString& tip, std::function<void()> fn, int w) {
    auto* b = new QPushButton(text);
    b->setToolTip(tip);
    b->setFixedWidth(w);
    // The sheet's side padding of push buttons would leave a narrow button no room for its sign
    // at a large text size; everything else about the look still comes from the sheet.
    b->setStyleSheet(QStringLiteral("QPushButton { padding-left: 0px; padding-right: 0px; }"));
    if (fn) window_guard().connect(b, &QPushButton::clicked, context, "fn", [fn = std::move(fn)](bool) { fn(); });
    return b;
}

}  // namespace velmora::ui

#pragma once
// The building blocks that give the host window's blocks and panels a common look: a panel frame,
// the value pills (key, tempo, sync), a vertical divider and a narrow button. Each is made
// without a parent; the layout it goes into takes it.
//
// Main (GUI) thread only.

#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QObject;
class QPushButton;

namespace velmora::ui {

// The look of the small value boxes (key, tempo, sync): a translucent grey box.
inline const QString PILL_CSS =
    QStringLiteral("background: rgba(128,128,128,0.16); border-radius: 4px; padding: 3px 0px;");

// A panel: an empty frame named "panel", which the style sheet draws.
QFrame* _panel();
// Gives a value label the pill look: fixed to the width of `widest` plus 16, centred.
void _value_pill(QLabel* v, const QString& widest);
// A vertical divider, 1 pixel wide and `h` high, named "vdiv".
QFrame* _vdiv(int h = 24);
// A narrow button of width `w` with `tip`; its click runs `fn` guarded while `context` lives
// (without `fn` the caller connects the click).
QPushButton* _small_btn(QObject* context, const QString& text, const QString& tip, std::function<void()> fn,
                        int w = 30);

}  // namespace velmora::ui

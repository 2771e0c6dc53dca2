#pragma once
// The window's small shared pieces that need no window (frame.cpp): the
// video and song file types, the value pills' look and the building
// blocks that give the host window's blocks a common look.

#include "velmora/base/json.h"
#include "velmora/config/theme.h"
#include "velmora/ui/rich_text.h"  // _esc, which the window's texts use throughout

#include <QSet>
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

namespace detail {
// The 13 extensions that count as video (lower case, with the dot).
const QSet<QString>& VIDEO_EXTS();
// Every song file the rotation and queue take when dropped from outside the library: ten audio
// and archive types and every video type, 23 in all.
const QSet<QString>& SONG_FILE_EXTS();
}  // namespace detail

// True when the path's extension, in lower case, is a video type.
bool _is_video(const QString& path);

using config::theme_colour;  // the window's blocks read the colours in use through it

// ---- building blocks (made without a parent; the layout they go into takes them) ----------
// A panel: an empty frame named "panel", which the style sheet draws.
QFrame* _panel();
// Gives a value label the pill look: fixed to the width of `widest` plus 16, centred.
void _value_pill(QLabel* v, const QString& widest);
// A vertical divider, 1 pixel wide and `h` high, named "vdiv".
QFrame* _vdiv(int h = 24);
// A narrow button of width `w` with `tip`; its click runs `fn` guarded while `context` lives.
QPushButton* _small_btn(QObject* context, const QString& text, const QString& tip, std::function<void()> fn,
                        int w = 30);

}  // namespace velmora::ui

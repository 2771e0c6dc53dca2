#pragma once
// The "On the screens" box of the Background Music window (section_tabs.cpp).

#include <QPointer>

class QFrame;
class QLabel;
class QStackedWidget;
class QWidget;

namespace velmora::mpvplayer { class MpvProcess; }

namespace velmora::ui {

class VideoSurface;

// The "On the screens" box of the Background Music window: the host's own video preview while it
// sits there (page 0), or a muted player following the screens' music video (page 1).
struct BgmPreview {
    QPointer<QFrame> box;            // the whole box, "bgmScreens"
    QPointer<VideoSurface> surface;  // page 1: what the preview player draws into
    // The preview player; none until the box is first in view.
    QPointer<mpvplayer::MpvProcess> bgmv;
    // The player was handed to the screens' follower on its last pass.
    bool shown = false;
    QPointer<QStackedWidget> stack;  // 256 x 144: holder, then surface
    QPointer<QWidget> holder;        // page 0: the hint, or the host's preview while it is moved here
    QPointer<QLabel> hint;
    // The host's preview_stack sits in `holder`.
    bool moved = false;
};

}  // namespace velmora::ui

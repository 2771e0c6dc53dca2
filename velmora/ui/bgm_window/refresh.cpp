// The window's redraw from the engine. Least form until the live view is built: it notes that
// the window is up to date and keeps the playlist pane in step (rows, caption, empty hint).

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/playlist_list.h"

#include <QLabel>

namespace velmora::ui::bgm_window {

void BgmWindow::refresh(bool) {
    _dirty = false;
    if (!list) return;
    const QStringList tracks = bgm ? bgm->tracks : QStringList();
    // While the host drags rows they stay as they are; a later refresh catches up.
    if ((!_shown || *_shown != tracks) && !list->dragging) _rebuild();
    const qsizetype n = tracks.size();
    if (bgm && bgm->scanning)
        count_lbl->setText(QStringLiteral("READING FOLDER..."));
    else
        count_lbl->setText(QStringLiteral("PLAYLIST · %1 SONG%2").arg(n).arg(n == 1 ? "" : "S"));
    empty->setVisible(n == 0);
}

}  // namespace velmora::ui::bgm_window

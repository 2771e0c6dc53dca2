// What keeps the window in step with the engine and carries its changes out: the playlist rows,
// the dirty mark, the save and the state-line message.

#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/widgets/tooltip.h"

#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/playlist_list.h"

#include <QLabel>
#include <QListWidgetItem>

namespace velmora::ui::bgm_window {

void BgmWindow::_rebuild() {
    const int row = list->currentRow();
    const int keep = list->keep_row;
    list->clear();
    const QStringList tracks = bgm ? bgm->tracks() : QStringList();
    for (const QString& path : tracks) {
        auto* it = new QListWidgetItem(text::file_stem(path));
        it->setData(ROLE, path);
        it->setToolTip(plain_tooltip(path));
        list->addItem(it);
    }
    // A copy: a later change made in place to the engine's list still differs from it.
    _shown = tracks;
    if (keep >= 0) {
        list->reselect();
        list->keep_row = -1;
    } else if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row);
    }
}

void BgmWindow::save_options() {
    // A copy: the host's writer never holds the engine's own map.
    if (bgm) on_save(json::Json(bgm->opt()));
}

void BgmWindow::_mark() { _dirty = true; }

void BgmWindow::msg(const QString& text) {
    _msg_until = _clock() + 5.0;
    set_plain_text(state, text);
}

}  // namespace velmora::ui::bgm_window

// Building the host window's waveform strip and its soundboard block (the Soundboard makes the
// block's pads, soundboard.cpp).

#include "velmora/ui/main_window/main_window.h"

#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/frame/host_logic_layout.h"
#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/ui/main_window/engines/pad_button.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/main_window/admin/window_close.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/widgets/waveform.h"
#include "velmora/ui/widgets/width_watch.h"

#include <QPushButton>
#include <QTimer>

namespace velmora::ui {

QWidget* MainWindow::_build_pads() {
    _ui.strip.wave = new WaveformWidget;

    _soundboard = std::make_unique<Soundboard>(
        Soundboard::Host{
            .ctx = _ctx,
        },
        nullptr);
    QWidget* pads = _soundboard->build_block();
    // After the resize: the block heights pass gives two-line pads the height their lines need.
    new WidthWatch(pads, [this, pads] {
        _ctx.later(0, pads, "_build_pads", [this, pads] {
            if (_ui.layout.pads_block != pads) return;
            const QList<QPushButton*>& pad_buttons = soundboard().pad_buttons();
            const QList<QPushButton*>& meme_buttons = soundboard().meme_buttons();
            if (pad_buttons.isEmpty() || meme_buttons.isEmpty()) return;
            const host_logic::BlockHeights b = host_logic::block_heights(pads->fontMetrics().height());
            if (pad_bank_height(pad_buttons, b.pad) != pad_buttons[0]->height() ||
                pad_bank_height(meme_buttons, b.meme) != meme_buttons[0]->height())
                _layout->apply_block_heights();
        });
    });
    return pads;
}

}  // namespace velmora::ui

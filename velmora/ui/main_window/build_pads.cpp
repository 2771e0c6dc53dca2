// Building the host window's waveform strip and soundboard block.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/ui/main_window/host_logic_layout.h"
#include "velmora/ui/main_window/pad_button.h"
#include "velmora/ui/widgets/waveform.h"
#include "velmora/ui/widgets/width_watch.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTimer>

namespace velmora::ui {

// Builds the waveform and a grid of two rows of nine buttons, sound pads above and memes below,
// with one Stop button beside both. The waveform stays in its member and isn't part of the
// returned widget. Clicks and right clicks go to the window with the button's number, 0 to 8, and
// a width watch on the returned widget corrects the button heights when two-line labels need more
// room.
QWidget* MainWindow::_build_pads() {
    wave = new WaveformWidget;
    connect(wave, &WaveformWidget::seek_requested, this, [this](double t) { on_wave_seek(t); });

    // Cleared first so that a rebuild doesn't append to the old buttons: the lists are read by
    // position, and index n must be the pad in column n.
    pad_buttons.clear();
    meme_buttons.clear();
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    for (int n = 0; n < 9; ++n) {
        auto* pad = new PadButton;
        pad->setObjectName(QStringLiteral("pad"));
        pad->setContextMenuPolicy(Qt::CustomContextMenu);
        // n is captured by value, since the loop variable is gone by the time a pad is clicked.
        connect(pad, &QPushButton::clicked, this, safe_slot("play_pad", [this, n](bool) { play_pad(n); }));
        connect(pad, &QPushButton::customContextMenuRequested, this,
                [this, n](const QPoint&) { pad_menu(QStringLiteral("soundboard"), n); });
        grid->addWidget(pad, 0, n);
        pad_buttons.append(pad);

        auto* meme = new PadButton;
        meme->setObjectName(QStringLiteral("meme"));
        meme->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(meme, &QPushButton::clicked, this, safe_slot("play_meme", [this, n](bool) { play_meme(n); }));
        connect(meme, &QPushButton::customContextMenuRequested, this,
                [this, n](const QPoint&) { pad_menu(QStringLiteral("memes"), n); });
        grid->addWidget(meme, 1, n);
        meme_buttons.append(meme);
    }
    btn_fx_stop = new QPushButton(QStringLiteral("■ Stop\n(Esc)"));
    btn_fx_stop->setObjectName(QStringLiteral("pad"));
    btn_fx_stop->setToolTip(QStringLiteral("Stop any sound effect or video clip that is playing (Esc)"));
    connect(btn_fx_stop, &QPushButton::clicked, this, [this] { stop_all_effects(); });
    btn_fx_stop->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    btn_fx_stop->setFixedWidth(64);
    // Column 9, just past the pads, across both rows. With nine columns of 70, nine gaps of 4 and
    // this button's 64, the grid needs at least 730 pixels besides its margins.
    grid->addWidget(btn_fx_stop, 0, 9, 2, 1);
    for (QPushButton* b : pad_buttons + meme_buttons) {
        // Ignored leaves the label out of the width, so a long pad name can't widen its column.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setMinimumWidth(70);
    }
    for (int c = 0; c < 9; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 70);
    }
    auto* pads = new QWidget;
    pads->setLayout(grid);
    // After the resize: the block heights pass gives two-line pads the height their lines need.
    new WidthWatch(pads, [this, pads] {
        // The timer belongs to pads, so it is dropped if the widget is deleted before it fires.
        QTimer::singleShot(0, pads, [this, pads] {
            // A strip that has been replaced must not set the heights of the current one.
            if (_pads_w != pads) return;
            if (pad_buttons.isEmpty() || meme_buttons.isEmpty()) return;
            const host_logic::BlockHeights b = host_logic::block_heights(pads->fontMetrics().height());
            // Heights are applied only when one of the two banks needs another height than its
            // first button has, so most width changes cost no new layout.
            if (pad_bank_height(pad_buttons, b.pad) != pad_buttons[0]->height() ||
                pad_bank_height(meme_buttons, b.meme) != meme_buttons[0]->height())
                _apply_block_heights();
        });
    });
    return pads;
}

}  // namespace velmora::ui

// Building the host window: the order of its blocks and of Tab through them, and the controls block
// (transport bar and song controls).

#include "velmora/ui/main_window/main_window.h"

#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/show/library_model.h"

#include "velmora/config/settings.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/admin/sheet_requests.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/main_window/show/transport.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/widgets/blocks.h"
#include "velmora/ui/widgets/elided_text.h"
#include "velmora/ui/widgets/wrap_row.h"
#include "velmora/ui/widgets/one_row_wheel.h"
#include "velmora/ui/widgets/reading_order.h"
#include "velmora/ui/widgets/stepper.h"
#include "velmora/ui/widgets/width_watch.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace velmora::ui {

// Creates the window's blocks and panels in a fixed order, stores them in _ui for docking and
// wiring, and builds the controls block with its transport bar and song controls. The order
// matters because later steps use what earlier ones made: the controls need _music, the rotation
// panel takes in a button made with the controls, and the pad labels need the soundboard. Rows are
// built from small groups that wrap as units, and a width watch asks for new block heights when a
// change of width alters the number of lines. Tab order is refreshed at the moment Tab is pressed.
void MainWindow::_build_ui() {
    _make_music_control();
    // This has to come before _build_rotation_panel(), which places the Requests button that
    // build_controls() creates.
    QWidget* controls = build_controls(_music->enabled());
    _build_library_panel();
    _build_preview_panel();
    _build_rotation_panel();
    _build_queue_panel();
    QWidget* pads = _build_pads();
    // The soundboard object is created inside _build_pads(), so its labels can't be updated any
    // earlier.
    soundboard().update_pad_labels();
    // The blocks the docks will hold, and the central stack with the library first.
    _ui.layout.controls_block = controls;
    // The width watch of the controls block does nothing while pads_block is null, so storing it
    // here is what lets that check go ahead.
    _ui.layout.pads_block = pads;
    _ui.sections.center = new QStackedWidget;
    _ui.sections.center->addWidget(_ui.layout.lib_panel);
    // Both views must exist by now, which is why this follows the library and queue panels.
    _wheels = {new OneRowWheel(_ui.library.lib_view), new OneRowWheel(_ui.queue.queue_list)};
    // The menus' two entries with a state (the menus place and answer them), the scaling one
    // checked as stored; the section tab bar with background music for the run.
    _ui.layout.act_lock = new QAction(QStringLiteral("Lock Layout (no accidental dragging)"), this);
    _ui.layout.act_lock->setCheckable(true);
    _ui.menus.act_dpi = new QAction(QStringLiteral("Fix Clicks Not Lining Up With Buttons (screens set to 125% or 150%)"), this);
    _ui.menus.act_dpi->setCheckable(true);
    // The action was created just above and nothing is connected to it yet, so restoring the
    // stored state does not set off an answer as a user's click would.
    _ui.menus.act_dpi->setChecked(settings.get(config::setting::DpiWholeSteps));
    // Without background music no tab bar is made here, so section_tabs is not assigned.
    if (_music->enabled()) _ui.sections.section_tabs = SectionTabs::make_tab_bar(*this);
    statusBar()->showMessage(QStringLiteral("Ready"));
}

// Qt calls this for Tab (next is true) and Shift+Tab (false). The order is brought up to date
// first, because the base class then walks the focus chain as it stands.
bool MainWindow::focusNextPrevChild(bool next) {
    follow_reading_order(this);
    return QMainWindow::focusNextPrevChild(next);
}

namespace {

// The button has no parent yet; it gets one when the layout it joins belongs to a widget.
QPushButton* make_button(const QString& text, const QString& name, const QString& tip) {
    auto* b = new QPushButton(text);
    // The object name is what "#name" rules in the style sheet select, so an empty one leaves the
    // button with the general button style.
    if (!name.isEmpty()) b->setObjectName(name);
    b->setToolTip(tip);
    return b;
}

}  // namespace

// Returns a block without a parent, which the caller must place. It also fills the _ui fields that
// _wire_widgets() connects later, so it has to run before the wiring. with_bgm decides whether the
// music pill is built at all.
QWidget* MainWindow::build_controls(bool with_bgm) {
    auto* controls = new QWidget;
    auto* outer = new QVBoxLayout(controls);
    outer->setContentsMargins(6, 6, 6, 4);
    outer->setSpacing(6);

    // ---- transport bar ----
    auto* top = new WrapRow(6);
    _ui.transport.btn_restart = make_button(QStringLiteral("⏮ Start Over"), QStringLiteral("transport"),
                              QStringLiteral("Start the song over from the beginning (Ctrl+R)"));
    _ui.song.btn_play = make_button(QStringLiteral("▶ Play"), QStringLiteral("play"),
                           QStringLiteral("Play / Pause. With nothing playing, starts the next singer. (Ctrl+Space)"));
    _ui.transport.btn_stop = make_button(QStringLiteral("■ Stop"), QStringLiteral("transport"),
                           QStringLiteral("Stop the song (Ctrl+S). Between singers it stops the background music. "
                                          "Ctrl+Shift+S stops everything."));
    _ui.song.btn_mute = make_button(QStringLiteral("🔊 Mute"), QStringLiteral("transport"),
                           QStringLiteral("Mute karaoke audio (Ctrl+M)"));
    // A button that isn't checkable never emits toggled, the signal on_mute is connected to.
    _ui.song.btn_mute->setCheckable(true);

    auto* now = new QVBoxLayout;
    now->setSpacing(0);
    auto* cap = new QLabel(QStringLiteral("NOW PLAYING"));
    cap->setObjectName(QStringLiteral("muted"));
    now->addWidget(cap);
    _ui.song.lbl_now = new QLabel;
    _ui.song.lbl_now->setObjectName(QStringLiteral("nowPlaying"));
    // Song titles from tags and file names are shown as they are, a long line cut with an
    // ellipsis (the whole of it in the tooltip).
    set_elided_text(_ui.song.lbl_now, QStringLiteral("-"));
    now->addWidget(_ui.song.lbl_now);
    top->add_layout(now, WrapRow::Stretch);
    top->want_room(now, _ui.song.lbl_now, 24);

    _ui.song.btn_eq = make_button(QStringLiteral("🎚 EQ"), QString(),
                         QStringLiteral("House EQ for every song: low, mid (with its own frequency) and high, plus "
                                        "presets (Ctrl+E)"));
    top->add_widget(_ui.song.btn_eq, WrapRow::Plain, Qt::AlignVCenter);

    // _music is used only in this branch, so the rest of the bar can be built without the pill.
    if (with_bgm) {
        QWidget* pill = _music->build_pill();
        top->add_widget(pill, WrapRow::Plain, Qt::AlignVCenter);
    }

    _ui.song.lbl_time = new QLabel(QStringLiteral("0:00 / 0:00"));
    _ui.song.lbl_time->setObjectName(QStringLiteral("time"));
    _ui.song.lbl_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fixed holds the label to the width its text asks for, so it is neither stretched nor
    // squeezed by its row.
    _ui.song.lbl_time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    _ui.song.lbl_time->setToolTip(QStringLiteral("Elapsed / total (remaining). Shows the next song's length before you press Play."));
    // The clock and the four transport buttons are blocks of their own; a wrapped line keeps
    // them at the right end, where they stand on one line.
    auto* clock = new QHBoxLayout;
    // The gap sits inside the group, so it moves along when the group wraps to another line.
    clock->addSpacing(14);
    clock->addWidget(_ui.song.lbl_time);
    top->add_layout(clock, WrapRow::KeepRight);
    auto* transport = new QHBoxLayout;
    transport->addSpacing(10);
    for (QPushButton* b : {_ui.transport.btn_restart, _ui.song.btn_play, _ui.transport.btn_stop, _ui.song.btn_mute}) transport->addWidget(b);
    top->add_layout(transport, WrapRow::KeepRight);
    outer->addLayout(top);

    // ---- song controls ----
    auto* live_row = new WrapRow(6);
    auto* volume = new QHBoxLayout;
    auto* vol_cap = new QLabel(QStringLiteral("🎤 Karaoke vol"));
    vol_cap->setToolTip(QStringLiteral("Volume of the karaoke song the singer is singing. Background music has its "
                                       "own volume, next to the 🎵 BGM button."));
    volume->addWidget(vol_cap);
    // The range is 0 to 100 and the starting value is read from the engine, which must therefore
    // exist before the controls are built. valueChanged is not connected yet, so setting the start
    // sends nothing back.
    _ui.song.vol = new StepVolume(0, 100, engine->volume(), 2);
    _ui.song.vol->set_name(QStringLiteral("Karaoke volume"));
    _ui.song.vol->setToolTip(QStringLiteral("Karaoke volume (the singer's song). Background music has its own, next to the "
                                   "🎵 BGM button."));
    volume->addWidget(_ui.song.vol);
    live_row->add_layout(volume);

    // Each step button is named for a screen reader ("Key down"): its sign alone says nothing.
    struct Group {
        const char* caption;
        const char* name;
        // These point at the _ui fields themselves, so the loop below can create each widget and
        // store it where the rest of the window finds it.
        QPushButton** minus;
        QPushButton** plus;
        QLabel** pill;
        // The longest text the value is expected to show, used to size the pill.
        QString widest;
        QString tip;
    };
    // The first row, for example, fills btn_key_down, lbl_key and btn_key_up, shows the caption
    // "KEY" and names its buttons "Key down" and "Key up". A new row gets the same treatment but
    // needs its own three fields in _ui.
    const Group groups[] = {
        {"KEY", "Key", &_ui.song.btn_key_down, &_ui.song.btn_key_up, &_ui.song.lbl_key, QStringLiteral("-12"),
         QStringLiteral("Key change in half-steps for the song playing now (saved for this singer + song)")},
        {"TEMPO", "Tempo", &_ui.song.btn_tempo_down, &_ui.song.btn_tempo_up, &_ui.song.lbl_tempo, QStringLiteral("150%"),
         QStringLiteral("Playback speed (saved for this singer + song)")},
        {"SYNC", "Lyric sync", &_ui.song.btn_sync_down, &_ui.song.btn_sync_up, &_ui.song.lbl_sync, QStringLiteral("-1250ms"),
         QStringLiteral("Lyric timing offset. + shows lyrics earlier, - later. (Ctrl+[ / Ctrl+])")},
    };
    for (const Group& g : groups) {
        auto* block = new QHBoxLayout;
        block->addSpacing(8);
        // The divider belongs to the group it precedes, so on a wrapped row it goes to the next
        // line with its caption and buttons.
        block->addWidget(_vdiv());
        block->addSpacing(8);
        auto* box = new QHBoxLayout;
        box->setSpacing(3);
        auto* caption = new QLabel(QString::fromUtf8(g.caption));
        caption->setObjectName(QStringLiteral("muted"));
        box->addWidget(caption);
        box->addSpacing(3);
        *g.minus = _small_btn(this, QStringLiteral("−"), g.tip, {});
        (*g.minus)->setAccessibleName(QString::fromUtf8(g.name) + QStringLiteral(" down"));
        box->addWidget(*g.minus);
        auto* pill = new QLabel(QStringLiteral("0"));
        // Sizing for the widest text, "-1250ms" in the sync group, keeps the neighbouring buttons
        // from shifting as the value changes.
        _value_pill(pill, g.widest);
        pill->setToolTip(g.tip);
        *g.pill = pill;
        box->addWidget(pill);
        *g.plus = _small_btn(this, QStringLiteral("+"), g.tip, {});
        (*g.plus)->setAccessibleName(QString::fromUtf8(g.name) + QStringLiteral(" up"));
        box->addWidget(*g.plus);
        block->addLayout(box);
        live_row->add_layout(block);
    }
    auto* last_div = new QHBoxLayout;
    last_div->addSpacing(8);
    last_div->addWidget(_vdiv());
    live_row->add_layout(last_div);
    live_row->add_stretch();

    // The false asks for the label of the display being off, matching a checkable button that
    // starts unchecked.
    _ui.screens.btn_display = make_button(host_logic::display_button_text(false), QStringLiteral("showbtn"),
                              QStringLiteral("Show the next-up singers + QR code full screen (Ctrl+D)"));
    _ui.screens.btn_display->setCheckable(true);
    _ui.screens.btn_display->setMinimumWidth(175);
    // Only created here and not added to either row; _build_rotation_panel() puts it at the head
    // of the rotation panel.
    _ui.requests.btn_requests = make_button(QStringLiteral("📥 Requests"), QString(),
                               QStringLiteral("Requests from your Google Form sign-up - one click adds them (Ctrl+I)"));
    _ui.transport.btn_next = make_button(QStringLiteral("Next Singer ⏭"), QStringLiteral("showbtn"),
                           QStringLiteral("Start the next singer in the rotation now (Ctrl+N)"));
    auto* show_buttons = new QHBoxLayout;
    show_buttons->addWidget(_ui.transport.btn_next);
    show_buttons->addWidget(_ui.screens.btn_display);
    live_row->add_layout(show_buttons, WrapRow::KeepRight);
    outer->addLayout(live_row);

    // After the resize: the block heights pass sizes the block (and its dock) for its lines.
    new WidthWatch(controls, [this, controls] {
        // With a delay of 0 the check runs from the event loop, after the current resize has been
        // dealt with, so it doesn't change heights in the middle of a layout pass.
        _ctx.later(0, controls, "build_controls", [this, controls] {
            // The block may not be in use yet, or may no longer be the window's current one, by
            // the time the delayed call runs.
            if (!_ui.layout.pads_block || _ui.layout.controls_block != controls) return;
            // Heights are redone only when the block's height differs from what its width needs.
            // If it stands at 80 pixels and needs 118 after wrapping, the pass runs; once the two
            // agree, another resize at that width stops here, which keeps the pass from setting
            // itself off again.
            if (controls->heightForWidth(controls->width()) != controls->height()) _layout->apply_block_heights();
        });
    });
    return controls;
}

}  // namespace velmora::ui

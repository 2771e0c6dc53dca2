// The host window's docks: the six blocks around the library, their first arrangement, the
// layout lock and the preview surface check.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/log.h"
#include "velmora/config/settings.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/widgets/waveform.h"

#include <QAction>
#include <QDockWidget>
#include <QStackedWidget>
#include <QTimer>

namespace velmora::ui {

// Builds the window's six docks around a central library stack and later switches them between
// movable and locked. _build_docks fills `docks` by key, and set_layout_locked walks the same
// table, so the keys are shared between the two. The arrangement kept in _default_layout is taken
// last, once splits, sizes and block heights are in place. When the preview dock floats or docks
// again, a delayed check compares the video surface's window id with the one its player holds, and
// moves the player if they differ.
VELMORA_LOGGER(lcDocks, "velmora.ui.main_window")

void MainWindow::_build_docks(QWidget* controls, QWidget* pads) {
    setDockNestingEnabled(true);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);

    struct Row {
        const char* key;
        const char* title;
        QWidget* widget;
        Qt::DockWidgetArea area;
    };
    const Row rows[] = {
        {"controls", "Controls", controls, Qt::TopDockWidgetArea},
        {"rotation", "Singer Rotation", _rot_panel, Qt::RightDockWidgetArea},
        {"preview", "Video Preview", _preview_panel, Qt::RightDockWidgetArea},
        {"queue", "Singer Queue", _queue_panel, Qt::RightDockWidgetArea},
        {"waveform", "Waveform", wave, Qt::BottomDockWidgetArea},
        {"soundboard", "Soundboard + Memes", pads, Qt::BottomDockWidgetArea},
    };
    docks.clear();
    for (const Row& r : rows) {
        auto* dock = new QDockWidget(QString::fromUtf8(r.title), this);
        // saveState records each dock under its object name, so changing a key makes layouts saved
        // earlier lose that dock's place.
        dock->setObjectName(QStringLiteral("dock_") + QString::fromUtf8(r.key));
        dock->setWidget(r.widget);
        addDockWidget(r.area, dock);
        docks.insert(QString::fromUtf8(r.key), dock);
    }
    // An empty widget in place of the title bar takes the bar away; set_layout_locked keeps it so
    // for this dock even when unlocked.
    docks[QStringLiteral("waveform")]->setTitleBarWidget(new QWidget);

    _center = new QStackedWidget;
    _center->addWidget(_lib_panel);
    setCentralWidget(_center);

    // Each key must match a row above: operator[] on a missing key would insert a null dock and
    // hand it to the splits.
    QDockWidget* rot = docks[QStringLiteral("rotation")];
    QDockWidget* pre = docks[QStringLiteral("preview")];
    QDockWidget* que = docks[QStringLiteral("queue")];
    QDockWidget* wav = docks[QStringLiteral("waveform")];
    QDockWidget* snd = docks[QStringLiteral("soundboard")];
    // The order shapes the right side: rotation stands left of preview, then only preview's half
    // is divided, which puts the queue below it and leaves rotation at full height.
    splitDockWidget(rot, pre, Qt::Horizontal);
    splitDockWidget(pre, que, Qt::Vertical);
    splitDockWidget(wav, snd, Qt::Vertical);
    resizeDocks({rot, pre}, {340, 480}, Qt::Horizontal);
    resizeDocks({pre, que}, {300, 320}, Qt::Vertical);
    resizeDocks({wav, snd}, {64, 90}, Qt::Vertical);

    // The 300 ms wait lets the window change settle before the ids are compared; `this` as context
    // drops the call if the window is destroyed meanwhile.
    connect(pre, &QDockWidget::topLevelChanged, this,
            [this](bool) { QTimer::singleShot(300, this, [this] { _check_preview_surface(); }); });

    _controls_w = controls;
    _pads_w = pads;
    controls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pads->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    wave->setMinimumHeight(34);
    _preview_panel->setMinimumWidth(180);
    _apply_block_heights();
    _default_layout = saveState();
}

void MainWindow::set_layout_locked(bool locked) {
    const QDockWidget::DockWidgetFeatures features =
        locked ? QDockWidget::NoDockWidgetFeatures
               : (QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
    for (auto it = docks.cbegin(); it != docks.cend(); ++it) {
        QDockWidget* dock = it.value();
        dock->setFeatures(features);
        if (locked || it.key() == QStringLiteral("waveform")) {
            dock->setTitleBarWidget(new QWidget);
        } else {
            // Clearing the title bar widget restores the standard bar but does not delete the
            // replaced one, so it is fetched first and deleted afterwards; deleting null does
            // nothing.
            QWidget* old = dock->titleBarWidget();
            dock->setTitleBarWidget(nullptr);
            delete old;
        }
    }
    settings.set("layout_locked", locked);
    if (act_lock) act_lock->setChecked(locked);
    // Runs on the next turn of the event loop, after the title bars have changed; before
    // _build_docks there are no pads and nothing to size.
    if (_pads_w) QTimer::singleShot(0, this, [this] { _apply_block_heights(); });
}

void MainWindow::_check_preview_surface() {
    mpvplayer::MpvProcess* player = nullptr;
    for (const auto& [name, p] : engine->mirrors)
        if (name == QStringLiteral("preview")) player = p;
    // A player without a window id has nothing to compare, and the dereference below relies on
    // this return.
    if (!player || !player->wid().has_value()) return;
    const auto now = static_cast<qint64>(preview_video->wid());
    if (*player->wid() == now) return;
    qCInfo(lcDocks) << "Preview window changed; re-attaching preview player";
    player->move_to_window(now);
}

}  // namespace velmora::ui

#pragma once
// The host window's layout: the six docks around the library and their first arrangement, the
// layout lock and reset, the heights of the fixed blocks and the widths of the live texts that
// follow the text size (settled before the first frame), keeping the window, its floating
// panels and the singer screens where the host can see them, and bringing back the saved
// layout. The blocks and widgets it arranges are the window's (made by _build_ui before it); this
// class is handed them whole with the rest it uses of the window (WindowLayout::Host). The keep-on-screen
// safety net's 3 s timer is the window's (its timer table).
//
// GUI thread only.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/base/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QDockWidget;
class QFrame;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace velmora::config { class Settings; }

namespace velmora::ui {

struct HostHooks;
class LibraryView;
class OutputWindow;
class Soundboard;
class WaveformWidget;

class WindowLayout : public HostObject {
    Q_OBJECT
public:
    // What the layout uses of the host window. The references name the window's own objects,
    // made before the layout, which outlive it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The window's named widgets, complete: the panels and blocks the docks hold and the
        // central stack, the waveform strip, the texts and buttons that change during a show,
        // sized for their widest value, the library table, whose columns the saved layout brings
        // back, and the View menu's lock action (null until the menus are made).
        const HostWidgets& ui;
        // The pads and their stop-effects button (the soundboard block's).
        Soundboard& soundboard;
    };

    explicit WindowLayout(Host host, QObject* parent = nullptr);

    // ---- docks and block heights (window_layout.cpp) ------------------------------------------
    // Makes the six docks around the library in their first arrangement and keeps it as the
    // built-in layout.
    void build_docks();
    // The docks by key ("controls", "rotation", "preview", "queue", "waveform", "soundboard");
    // empty before build_docks.
    const QHash<QString, QDockWidget*>& docks() const { return _docks; }
    // Sizes the fixed blocks (pads, controls, waveform, their docks) from the font height and
    // measures the live texts again.
    void apply_block_heights();
    // Gives the controls and soundboard blocks a smaller text size on a short screen.
    void style_blocks(int pt);
    // Gives every text that changes during a show room for its widest value; guarded ("fix live
    // widths").
    void fix_live_widths();
    // Called at the start of each block-height pass (a seam for diagnostics and tests).
    std::function<void()> on_block_heights_pass;
    // Settles the block heights once, as the window is first shown, so that its first frame is
    // drawn with them (the window's showEvent).
    void settle_first_frame();
    void set_layout_locked(bool locked);
    // Places the lock entry in `view` (the View menu, which the menus build); its toggle locks.
    void place_lock_entry(QMenu* view);
    void reset_layout();

    // ---- keeping on screen (on_screen.cpp) -----------------------------------------------------
    void refit_to_screen();
    int host_screen_index();
    int safe_screen(int idx);
    void free_host_screen(const QString& why = QString());
    // The 3 s safety net: a singer screen off the host's monitor, the window and its floating
    // panels back inside their monitors.
    void keep_on_screen();

    // ---- the saved layout (layout_memory.cpp) --------------------------------------------------
    void restore_geometry();

Q_SIGNALS:
    // Section `i`'s page should be shown (the reset goes back to the library, 0).
    void section_wanted(int i);
    // The preview dock may have a new native window (it floated, docked or the layout was
    // reset): the preview player should follow it.
    void preview_surface_moved();
    // The library table's columns should be widened to their titles (a saved header came back)
    // or fitted to the table's width (there was none).
    void columns_widen_wanted();
    void columns_fit_wanted();

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<WindowLayout>;
    // The docks' first arrangement, as saved by build_docks.
    const QByteArray& default_layout() const { return _default_layout; }
    // True while the widths pass runs the nested block-height pass; the setter enters the widths
    // pass as if from inside it.
    bool in_block_heights() const { return _in_block_heights; }
    void set_in_block_heights(bool on) { _in_block_heights = on; }

    Host _host;
    QHash<QString, QDockWidget*> _docks;
    QByteArray _default_layout;
    // Wall-clock seconds of the safety net's last re-fit of a maximized window (0: never).
    double _last_onscreen_fix = 0.0;
    // True only while fix_live_widths runs the nested block-height pass.
    bool _in_block_heights = false;
    bool _blocks_settled = false;  // the block heights were settled for the first frame
};

}  // namespace velmora::ui

#pragma once
// The Background Music window: a tab of the host window or a window of its own, from which the
// host runs the music between singers.
//
// Least form until the window itself is built: it styles itself from the host's theme (and
// follows the Settings preview), holds the waveform lanes, and offers the calls the host window
// makes, which do nothing yet. GUI thread only.

#include "velmora/base/json.h"
#include "velmora/bgm/track_data.h"
#include "velmora/ui/bgm_window/style.h"

#include <QDialog>

#include <functional>
#include <optional>

class QSlider;
class QVBoxLayout;

namespace velmora::bgm {
class BackgroundMusic;
}

namespace velmora::ui::bgm_window {

class ZoomWaves;

class BgmWindow : public QDialog {
    Q_OBJECT
public:
    // Stores the engine's options (a copy); the host window's settings writer.
    using OnSave = std::function<void(const json::Json& opt)>;

    // `theme`: the host theme's colours (null: none). Building calls no engine setter and no
    // `on_save`.
    explicit BgmWindow(bgm::BackgroundMusic* bgm, QWidget* parent = nullptr, OnSave on_save = {},
                       const json::Json& theme = nullptr);

    // The one empty span list every window hands for "no spans".
    static const bgm::Spans& NO_SPANS() { return bgm::empty_spans(); }

    bgm::BackgroundMusic* bgm;
    // Never empty: a no-op when none was given.
    OnSave on_save;
    // Opens the host's feedback form; set by the host window, may stay empty.
    std::function<void()> feedback;
    // Moves the window between the host window and a window of its own; set by the host window.
    std::function<void()> on_dock;
    // The number boxes' arrow pictures (up, down), made once; none when they could not be
    // written (the boxes then have no arrow pictures).
    std::optional<ArrowFiles> _arrows;
    // The two waveform lanes.
    ZoomWaves* zoom;
    // Empty column at the right of the lanes for the host window's screens preview.
    QVBoxLayout* preview_slot;
    // The window sits inside the host window as a tab.
    bool _embedded = false;
    // "Music vol", 0 to 100: the host's own moves set the engine's volume and save the options.
    QSlider* vol;

    // Recolours the window with a theme (the palette, the style sheet with the same arrow
    // pictures, the lanes' pictures drawn again). An error passes to the caller.
    virtual void apply_theme(const json::Json& theme);
    void set_embedded(bool on);
    // The window is the active window, or stopped being it less than 0.8 s ago.
    virtual bool was_in_front();
    // Most of the window lies under other windows (never on this system).
    virtual bool covered();
    void refresh(bool force_wave = false);

protected:
    void changeEvent(QEvent* e) override;

private:
    // When (monotonic seconds) the window last stopped being the active window; none yet.
    std::optional<double> _left_front_at;
};

}  // namespace velmora::ui::bgm_window

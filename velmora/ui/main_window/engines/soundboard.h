#pragma once
// The host window's soundboard: the eighteen pads (F1..F9 on the soundboard row, Shift+F1..F9
// on the memes row) and the stop button, each pad's entry in the settings, the right-click menu
// that edits it, and firing it: a sound on the effects player, a video clip over every audience
// screen. Texts and decisions come from host_logic_pads.h. The window makes it with its soundboard
// block and hands it only what it uses (Soundboard::Host).
//
// GUI thread only.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/base/json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QMenu;
class QPushButton;
class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::playback { class PlaybackEngine; }

namespace velmora::ui {

class OutputWindow;

// A pad: its bank ("soundboard" or "memes") and its index 0 to 8; equal when both are.
using PadRef = std::pair<QString, int>;

class Soundboard : public HostObject {
    Q_OBJECT
public:
    // What the soundboard uses of the host window; the objects named outlive the soundboard.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
    };

    // The host window owns it and gives no parent; `parent` is for tests that make one alone.
    Soundboard(Host host, QObject* parent);

    // Makes the soundboard block: the two rows of nine pads and the stop button beside them, in a
    // grid (labels not yet set: update_pad_labels). Called once.
    QWidget* build_block();
    const QList<QPushButton*>& pad_buttons() const { return _pad_buttons; }
    const QList<QPushButton*>& meme_buttons() const { return _meme_buttons; }
    QPushButton* btn_fx_stop() const { return _btn_fx_stop; }

    // ---- the entries --------------------------------------------------------------------------
    // Sets every pad's text and tool tip from its entry.
    void update_pad_labels();
    // A copy of the pad's entry (an empty one when none is stored).
    json::Json pad_entry(const QString& bank, int n);
    // Stores the pad's entry, writes the settings and shows it.
    void save_pad(const QString& bank, int n, const json::Json& entry);
    // The right-click menu of a pad, filled but not yet shown (pad_menu runs it).
    QMenu* build_pad_menu(const QString& bank, int n);
    // Sets the named fields of a pad's entry (a JSON object of field name to value) and stores it.
    void set_pad(const QString& bank, int n, const json::Json& changes = json::Json::object());
    // Gives a pad's new level to what it plays now: the effects player, the screens showing its clip.
    void apply_live_pad_volume(const QString& bank, int n);

    // ---- firing -------------------------------------------------------------------------------
    // Lights the button for a quarter second, keeping its size.
    void flash(QPushButton* b);
    void play_pad(int n);
    void play_meme(int n);
    // A sound still counts as running, or a clip plays on a screen.
    bool effects_running();
    void stop_all_effects();
    // The effects player ended its file for `reason`: unless another sound replaced it ("stop"),
    // no sound counts as running any more.
    void effects_player_ended(const QString& reason);

    // What tests read of the pads: the pad whose clip loops on the screens, the pad playing
    // through the effects player and the one whose clip plays on the screens.
    const std::optional<PadRef>& looping() const { return _looping; }
    const std::optional<PadRef>& live_sfx() const { return _live_sfx; }
    const std::optional<PadRef>& live_fx() const { return _live_fx; }
    // The looping pad as the pads would set it (the screens' page decision clears it when it
    // stops the clips).
    void set_looping(const std::optional<PadRef>& pad) { _looping = pad; }

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<Soundboard>;
    // Until when (seconds since the epoch) an effect counts as running, and the last stop of all
    // effects (monotonic seconds).
    void set_sfx_until(double when) { _sfx_until = when; }
    void set_fx_stopped_at(double when) { _fx_stopped_at = when; }

    QString _pad_text(const QString& prefix, const json::Json& e, int width);
    void pad_menu(const QString& bank, int n);
    void _rename_pad(const QString& bank, int n);
    void _pick_pad_sound(const QString& bank, int n);
    void assign_pad(const QString& bank, int n);
    int _pad_volume(const json::Json& e);
    void _fire_pad(const QString& bank, int n, QPushButton* button, const QString& key);
    void _play_clip(const QString& path, int volume = 100, bool loop = false);
    playback::PlaybackEngine* engine() const { return &_host.ctx.engine; }
    void status(const QString& text) const {
        _host.ctx.status(text);
    }

    Host _host;
    QList<QPushButton*> _pad_buttons;
    QList<QPushButton*> _meme_buttons;
    QPushButton* _btn_fx_stop = nullptr;
    // Until when (seconds since the epoch) a sound effect counts as running; 0: none.
    double _sfx_until = 0.0;
    // Monotonic seconds of the last stop of all effects (a clip waits 0.25 s after it).
    double _fx_stopped_at = 0.0;
    // The pad whose looping clip runs on the screens, or none.
    std::optional<PadRef> _looping;
    // The pad playing now through the effects player, and the one whose clip plays now on the
    // screens.
    std::optional<PadRef> _live_sfx;
    std::optional<PadRef> _live_fx;
};

}  // namespace velmora::ui

#pragma once
// What the background music reads of the karaoke engine. The karaoke engine implements this;
// every member has a default so that a partial engine still works.
//
// The names differ from the karaoke engine's own attributes (its `loaded`, `paused`,
// `audio_device` and `audio_buffer` are plain fields), so that one class can be both.

#include "velmora/base/json.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

namespace velmora::bgm {

class KaraokeView {
public:
    virtual ~KaraokeView() = default;
    // A karaoke song is loaded (also while paused and while it fades out).
    virtual bool karaoke_loaded() const { return false; }
    // The loaded karaoke song is paused.
    virtual bool karaoke_paused() const { return false; }
    // The karaoke fade-out is under way.
    virtual bool fade_running() const { return false; }
    // The karaoke output's mpv sound device ("auto" when none was chosen).
    virtual QString karaoke_device() const { return QStringLiteral("auto"); }
    // The karaoke player's audio buffer in seconds; a number, or a text holding one (none: the
    // setting's default).
    virtual json::Json karaoke_buffer() const { return nullptr; }
    // Fades the karaoke song out over the seconds, then stops it.
    virtual void fade_stop(double seconds) { (void)seconds; }
    // The object that announces the karaoke engine's changes (none: it announces nothing).
    virtual QObject* state_source() { return nullptr; }
    // Runs `step` on `context`'s thread, for as long as both live, each time what the music
    // reads here changes (a song loaded, paused or resumed, stopped or ended; a fade-out started
    // or over). The implementer connects its own signal with the compile-checked form. The
    // default announces nothing and gives an empty connection: the music's step then runs on
    // its timer only.
    virtual QMetaObject::Connection on_state_changed(QObject* context, std::function<void()> step) {
        (void)context;
        (void)step;
        return {};
    }
};

}  // namespace velmora::bgm

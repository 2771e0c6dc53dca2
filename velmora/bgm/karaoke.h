#pragma once
// What the background music reads of the karaoke engine. The karaoke engine implements this;
// every member has a default so that a partial engine still works.

#include "velmora/base/json.h"

#include <QObject>
#include <QString>

namespace velmora::bgm {

class KaraokeView {
public:
    virtual ~KaraokeView() = default;
    // A karaoke song is loaded (also while paused and while it fades out).
    virtual bool loaded() const { return false; }
    // The loaded karaoke song is paused.
    virtual bool paused() const { return false; }
    // The karaoke fade-out is under way.
    virtual bool fade_running() const { return false; }
    // The karaoke output's mpv sound device ("auto" when none was chosen).
    virtual QString audio_device() const { return QStringLiteral("auto"); }
    // The karaoke player's audio buffer in seconds; a number, or a text holding one.
    virtual json::Json audio_buffer() const { return 0.5; }
    // Fades the karaoke song out over the seconds, then stops it.
    virtual void fade_stop(double seconds) { (void)seconds; }
    // The object whose signal state_changed() runs the background music's step at once
    // (none: the step only runs on its timer).
    virtual QObject* state_source() { return nullptr; }
};

}  // namespace velmora::bgm

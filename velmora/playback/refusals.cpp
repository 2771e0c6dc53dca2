/*
 * Words the platform's reason for blocked video as the tail of a "Can't play" message;
 * play_prepared refuses a video song when the text isn't empty.
 */
#include "velmora/playback/refusals.h"

namespace velmora::playback {

QString video_missing(platform::VideoBlock why, const QString& host_plugin) {
    switch (why) {
    case platform::VideoBlock::None: break;
    case platform::VideoBlock::HostPlugin:
        return QStringLiteral("video songs need XWayland, and QT_QPA_PLATFORM=%1 keeps Velmora Host off it - start "
                              "Velmora Host without that setting")
            .arg(host_plugin);
    case platform::VideoBlock::NoXWayland:
        return QStringLiteral("video songs need XWayland, which this Wayland session doesn't have - install the "
                              "xwayland package and log in again");
    }
    // None ends here: the empty text is the caller's sign that video can play, so a blocking
    // reason needs its own sentence above.
    return {};
}

QString video_missing() { return video_missing(platform::video_block(), platform::session_env().qt_qpa_platform); }

}  // namespace velmora::playback

/*
 * Pins the exact sentence a host reads when a video song is refused, one check per cause, by
 * calling video_missing directly without an engine or player.
 */
#include "velmora/playback/refusals.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using platform::VideoBlock;

TEST(PlaybackRefusals, AVideoSongRefusedOnWaylandSaysWhatIsMissing) {
    // Nothing blocking video yields an empty text, not a sentence.
    EXPECT_EQ(playback::video_missing(VideoBlock::None, QString()), QString());
    EXPECT_EQ(playback::video_missing(VideoBlock::NoXWayland, QString()),
              QStringLiteral("video songs need XWayland, which this Wayland session doesn't have - install the xwayland "
                             "package and log in again"));
    // The second argument is quoted back in the sentence: "wayland" becomes
    // QT_QPA_PLATFORM=wayland.
    EXPECT_EQ(playback::video_missing(VideoBlock::HostPlugin, QStringLiteral("wayland")),
              QStringLiteral("video songs need XWayland, and QT_QPA_PLATFORM=wayland keeps Velmora Host off it - start "
                             "Velmora Host without that setting"));
}

}  // namespace VELMORA_UNITY_ID

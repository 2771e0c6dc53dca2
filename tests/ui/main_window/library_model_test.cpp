// Web-address paths: an old web song left in a queue.

#include "velmora/ui/main_window/show/library_model.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using velmora::ui::is_web_path;

TEST(SongDrag, WebPaths) {
    const std::pair<const char*, bool> cases[] = {
        {"  HTTPS://example.com/song", true}, {"http://x", true},         {"\thttps://x\n", true},
        {"C:/Karaoke/a.zip", false},          {"/home/k/http://a", false}, {"", false},
        {"ftp://example.com/a.mp3", false},   {"file:///a.mp3", false},    {"https:/x", false},
    };
    for (const auto& [path, want] : cases) EXPECT_EQ(is_web_path(QString::fromUtf8(path)), want) << path;
    // The "" row gives an empty but non-null QString, so a null one is checked separately.
    EXPECT_FALSE(is_web_path(QString()));
}
}  // namespace VELMORA_UNITY_ID

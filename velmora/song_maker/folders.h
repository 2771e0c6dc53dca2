#pragma once
// The folders the Song Maker looks at: where bought songs land (watched), the host's own music
// (searched for a copy and indexed) and the karaoke library (left out of the own-music index).
// Each call reads the settings and the disk afresh; nothing is kept.

#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::config { class Settings; }

namespace velmora::song_maker {

// Home's "Downloads", "Music" and "Song Downloads" where they exist, then the existing folders of
// songmaker_watch in stored order (exact duplicates of an earlier entry left out).
QStringList watch_folders(const config::Settings& settings);
// Home's "Music" where it exists, then the existing folders of songmaker_music, as above.
QStringList music_folders(const config::Settings& settings);
// The non-empty entries of library_folders, as stored.
QStringList library_roots(const config::Settings& settings);
// Starts bringing the own-music index up to date over music_folders, skipping the library roots,
// on the index's own thread ("music-index"); `then` runs there afterwards. False, and nothing
// started, while a refresh runs.
bool index_music_async(const config::Settings& settings, bool force = false, std::function<void()> then = {});

}  // namespace velmora::song_maker

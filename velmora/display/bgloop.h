#pragma once
// Moving-background frames for the UP NEXT screen: the host's choice (a built-in loop, a loop
// archive of JPEG frames, a still picture or a video of the host's own) turned into encoded
// pictures and a frame rate. Nothing is decoded here; the screen decodes one frame at a time.
//
// A video is converted once by ffmpeg into a frame folder below the cache folder
// (CACHE_DIR/bgloop/<16 hex digits>, numbered JPEG files and a "done" marker holding "ok");
// later loads only read that folder again.
//
// `load` blocks (for minutes while a video converts) and keeps no state: run it on a worker
// thread. `is_image` may be called from any thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace velmora::display {

// Encoded pictures in play order and their rate; an empty list means no moving background.
struct Frames {
    QList<QByteArray> frames;
    double fps = 30.0;
};

// The built-in loops, in the order the Settings dialog lists them: name (as stored in
// "break_video" and the base name of the archive in ASSETS_DIR/backgrounds) and label.
const std::vector<std::pair<QString, QString>>& BUILT_IN();
// How much the UP NEXT screen darkens a built-in loop by default, in percent; nothing for a
// name that is not one of BUILT_IN. The Settings dialog puts it into its Darken box when the
// host selects that loop.
std::optional<int> built_in_dim(const QString& name);
// Still-picture name endings, lower case.
const QStringList& IMAGE_EXTS();
// The most frames read back from a converted video (20 seconds at 30 per second).
inline constexpr int MAX_FRAMES = 600;
// The most frame bytes taken from one loop archive; later frames are dropped with a warning.
inline constexpr qint64 MAX_ARCHIVE_FRAME_BYTES = 256LL * 1024 * 1024;
// How long one conversion may run before it is stopped.
inline constexpr int CONVERT_TIMEOUT_MS = 300 * 1000;

// The frames for a "break_video" choice. `ffmpeg` is the converter's path, empty when there is
// none. Empty choice: no frames at 30. A choice that is no built-in name and no existing file
// logs "Background video not found: <choice>" and gives no frames at 30. Throws on a missing or
// damaged archive, an unreadable file, a video without ffmpeg (UserError) or a failed
// conversion; never returns part of a result.
Frames load(const QString& choice, const QString& ffmpeg = QString());

// True when `path` ends (letter case ignored) with one of IMAGE_EXTS.
bool is_image(const QString& path);

// The frames of one loop archive: its ".jpg" members (letter case ignored, anywhere in the
// archive) in code order of their stored names, at the rate in a top-level "loop.json"
// ({"fps": ...}, else 30).
Frames _from_zip(const QString& path);

// The frames of one video through its frame folder below `frames_root` (by default
// CACHE_DIR/bgloop), converting it first when that folder is not complete.
Frames _from_video(const QString& path, const QString& ffmpeg, const QString& frames_root = QString());

// The frame folder's name for the video at `path`: 16 hex digits of the SHA-1 of
// "absolute path|size|whole-second mtime". Throws OSError when the file cannot be read.
QString _cache_key(const QString& path);

// The converter's arguments (after the program) for a video and a frame folder.
QStringList _ffmpeg_args(const QString& path, const QString& folder);

}  // namespace velmora::display

#pragma once
// The window's small shared pieces that need no window (frame.cpp): rich-text escaping, the
// video and song file types and a colour of the theme. The building blocks of its blocks and
// panels are in velmora/ui/widgets/blocks.h.

#include "velmora/base/json.h"

#include <QSet>
#include <QString>

namespace velmora::ui {

namespace detail {
// The 13 extensions that count as video (lower case, with the dot).
const QSet<QString>& VIDEO_EXTS();
// Every song file the rotation and queue take when dropped from outside the library: ten audio
// and archive types and every video type, 23 in all.
const QSet<QString>& SONG_FILE_EXTS();
}  // namespace detail

// True when the path's extension, in lower case, is a video type.
bool _is_video(const QString& path);

// Makes a text safe inside Qt rich text: "&", "<" and ">" become entities, ampersands first;
// nothing else changes. A null or empty text gives "".
QString _esc(const QString& s);

// The colour `key` of the colours in use, as its text ("" when the theme has none).
QString theme_colour(const json::Json& theme, const char* key);

}  // namespace velmora::ui

#pragma once
// The window's small shared pieces that need no window (song_files.cpp): the video and song
// file types. The building blocks of its blocks and panels are in velmora/ui/widgets/blocks.h.

#include "velmora/base/json.h"
#include "velmora/config/theme.h"
#include "velmora/ui/rich_text.h"  // _esc, which the window's texts use throughout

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

using config::theme_colour;  // the window's blocks read the colours in use through it

}  // namespace velmora::ui

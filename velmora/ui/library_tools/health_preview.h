#pragma once
// One still picture of a karaoke file for the hover preview, and the files that belong together
// (a CD+G song's lyric file and its audio partners). No widgets, no shared state: any thread.

#include "velmora/ui/library_tools/health_groups.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace velmora::ui::library_tools {

// A picture from about `at` seconds into the song at `path`: a zip is unpacked first; a .cdg is
// drawn by the CD+G decoder (at most half-way into its graphics, scaled into 384 x 276); any
// other file gives one frame 384 px wide from `ffmpeg`, tried at `at`, then 5 s, then 0 s, each
// run killed after 20 s (and then no further try). A null image when there is nothing to show;
// never throws. Blocking.
QImage preview_frame(const QString& path, const QString& ffmpeg, double at = PREVIEW_AT);

// `path` first, then, for a ".cdg" or CD+G audio file, each existing partner of the same stem in
// the same folder: ".cdg" then the CD+G audio extensions in their order (the file's own skipped),
// each tried in lower case and then in upper case; the first that exists is taken. Any other
// file: `path` alone.
QStringList _companions(const QString& path);

}  // namespace velmora::ui::library_tools

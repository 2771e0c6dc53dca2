#pragma once
// Decisions of the Settings dialog that need no widgets.

#include "velmora/base/json.h"

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

namespace velmora::ui::dialogs {

// A monitor as the system lists it.
struct ScreenRecord {
    QString name;
    QSize size;  // device-independent pixels
};

// ("Window (movable)", -1), then "Monitor N: name (WxH)" with the index counted from 0.
QList<QPair<QString, int>> screen_choices_from(const QList<ScreenRecord>& screens);

// An output as Save writes it.
struct OutputChoice {
    bool enabled = false;
    int screen = -1;
};

// True when two outputs in use are set to the same monitor (windows never clash).
bool duplicate_monitor(const QList<OutputChoice>& outputs);

// The pad entry Save stores for a row: a copy of `old` (a stored entry; anything but an object
// counts as an empty one) with `label` and `path` set as given. A path that differs from the
// stored one (exact text) is a new file: its `sound` goes and its `volume` becomes 100. Every
// other field, `loop` included, stays. `old` itself is never changed.
json::Json _merge_pad(const json::Json& old, const QString& label, const QString& path);

// The index of the tab whose label, with "&&" read as "&", equals `start_tab` exactly;
// 0 when `start_tab` is empty or matches none.
int start_tab_index(const QStringList& labels, const QString& start_tab);

// The shown form of a folder: separators of the platform, doubled ones and "."/".." folded.
QString normalise_folder(const QString& path);

// The file-name part of a stored path: everything after the last "/" or "\\" (the whole text
// when there is neither), whichever system wrote the path.
QString file_part(const QString& path);

// The folder a path box's browse opens in: the folder part of `text` by this system's path
// rules (everything before the last separator, trailing separators dropped unless the folder is
// the root); "" for a bare file name or an empty text.
QString browse_start_folder(const QString& text);

// The label a chosen file gives an empty label box: its name without folder and without its
// last extension (a name whose dots all lead it has none), cut to 18 characters counted as
// code points.
QString label_from_file(const QString& path);
inline constexpr int LABEL_FROM_FILE_MAX = 18;

// `data[key]` of a record (a pad, an output), or `fallback` when the key is missing.
json::Json value_or(const json::Json& data, const char* key, const json::Json& fallback);

}  // namespace velmora::ui::dialogs

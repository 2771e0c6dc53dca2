#pragma once
// The Song Maker's file side for the make-a-song dialog: spotting a newly bought song in the
// watched folders, finding a copy the host already owns, and the drafts of unfinished songs.
// Nothing here touches a widget.

#include "velmora/base/json.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::config { class Settings; }

namespace velmora::song_maker {

// The clock of the listing cache and the drafts (seconds since the epoch); empty restores the
// real one. For tests.
void set_files_clock(std::function<double()> clock);
double _files_now();

namespace detail {
// A name's lower-cased extension from its last dot ("" when none; leading dots begin none).
QString lower_ext(const QString& name);
// `folder` joined with `name` by one "/".
QString join(const QString& folder, const QString& name);
// The last component of a listed path, as text.
QString name_of(const std::filesystem::path& p);
// A folder text as a path to list.
std::filesystem::path fs_path(const QString& folder);
}  // namespace detail

// ---- download watcher ------------------------------------------------------------------------
struct NewAudio {
    QString path;  // the root as passed, then the folder and file names
    double when;   // the later of the modification time and the birth (else status-change) time
    qint64 size;
    bool operator==(const NewAudio&) const = default;
};
// True for a download in progress or an in-between file ("x.part", "x.f251.webm", "~x.mp3").
bool _temp_name(const QString& name);
// The audio and video files that arrived in `folders` (their sub-folders changed since `since`
// less 5 s, at most `max_depth` levels down) since `since`, larger than 200000 bytes, newest
// first (equal times in walk order). Files are only listed and measured; links to folders are
// never followed. Never raises for file-system trouble.
std::vector<NewAudio> find_new_audio(const QStringList& folders, double since, int max_depth = 6);

// ---- owned-copy search -----------------------------------------------------------------------
using Scored = std::vector<std::pair<double, QString>>;
// How well a path ("/" separated) names the song: 0 to 1, from the file name and the two folder
// names above it.
double name_score(const QString& path, const QString& artist, const QString& title);
// The music files under `folder` (own-music formats, no karaoke names, no temporary names),
// remembered per folder text for 900 s. Safe from several threads; hands out a copy.
QStringList _list_music(const QString& folder, int max_depth = 10, int max_files = 400000);
// For tests: forget every remembered listing.
void _clear_owned_cache();
// The plain walk: files whose names match the song strongly, best first.
Scored _find_owned_walk(const QStringList& folders, const QString& artist, const QString& title, int limit = 4);
// Copies of the song the host owns, best first: the own-music index (brought up to date first
// when no refresh runs and no song plays), or the plain walk when the index fails. Blocks; call
// it on a worker thread.
Scored find_owned(const QStringList& folders, const QString& artist, const QString& title, int limit = 4,
                  const config::Settings* settings = nullptr);

// ---- drafts ----------------------------------------------------------------------------------
// DATA_DIR/song_maker_drafts.json
QString _drafts_path();
// "<folded artist>|<folded title>"
QString draft_key(const QString& artist, const QString& title);
// The live drafts (saved within DRAFT_DAYS) in file order; {} for a missing or damaged file.
json::Json load_drafts();
// Writes the 12 newest drafts; a failure is logged, never raised.
void _write_drafts(const json::Json& data);
// Stores `d` (with "saved" set to now) under its key, moving it away from `old_key`; returns the key.
QString save_draft(const json::Json& d, const QString& old_key = {});
// Removes the draft under `key`; writes nothing when there is none.
void delete_draft(const QString& key);
// The draft for this song: the newest when no song is given, else the one under its key, else
// the only one with that title.
std::optional<std::pair<QString, json::Json>> find_draft(const QString& artist, const QString& title);

}  // namespace velmora::song_maker

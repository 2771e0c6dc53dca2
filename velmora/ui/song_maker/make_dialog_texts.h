#pragma once
// The make-a-song dialog's texts and choices that need no window: which new download the watch
// takes, the owned-music line, the resume banner's time and the draft rules, the music folder
// form. Plain values in, text or a choice out.

#include "velmora/base/json.h"
#include "velmora/song_maker/files.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::ui::song_maker {

// ---- download watch --------------------------------------------------------------------------
// One tick's choice among the new files (newest first): records each file's size in `sizes`,
// lets only files whose size repeats the previous tick's compete, scores them by name (+0.05 for
// the newest time, +0.02 for a pure audio file) and gives the winner when it differs from
// `current` and either reaches 0.4 or is the only new file; "" otherwise.
QString watch_choice(const std::vector<velmora::song_maker::NewAudio>& found, QHash<QString, qint64>& sizes,
                     const QString& artist, const QString& title, const QString& current);

// ---- owned-music check -----------------------------------------------------------------------
// The folders' names for the line: each folder's last component (the whole path when that is
// empty, as for a drive root), joined by ", ". Not escaped.
QString owned_folder_names(const QStringList& folders);
// The line while a search runs: "Indexing ... for the first time" when the cached count is
// exactly 0, else "Checking your music (...)". `names` is already escaped.
QString owned_searching_text(const QString& names, int quick_count);
// The line when a search found nothing: `n` songs counted so far (negative reads as 0).
QString owned_none_text(int n, bool indexing);
// The line for matches (best first; not empty): the best file's name, "(+k more)", its folder.
QString owned_found_text(const velmora::song_maker::Scored& res);
// The hint shown when there are no music folders to search.
QString owned_hint_text();
// A match's menu entry: file name, "   —   ", folder; an "&" in them is doubled, so the menu shows
// it instead of taking it as a shortcut mark.
QString owned_menu_text(const QString& path);
// The name (last component) and the folder (the rest) of a path, either separator.
QString path_name(const QString& path);
QString path_folder(const QString& path);

// ---- drafts ------------------------------------------------------------------------------------
// Whether a form's draft is worth keeping: lyrics that are not blank, a song file, the by-ear
// tick, or (in a dialog opened without a song) a song name.
bool draft_has_content(const json::Json& d, bool blank_open);
// A stored number, or a text that holds one; nothing for any other kind.
std::optional<double> number_of(const json::Json& v);
// The banner's time: "9:05 PM" on the same local day as `now`, else "Mar 5, 9:05 PM".
QString resume_time_text(double saved, double now);
// The banner's text: the time, the action links and the other drafts' links (already made).
QString resume_banner_text(const QString& time_text, bool blank_open, const QStringList& other_links);
// One other-draft link: "draft:<n>" with the title escaped.
QString other_draft_link(int n, const QString& title);

// ---- music folders -------------------------------------------------------------------------
// A picked folder in normal form: the platform's separators, doubled separators and "." and ".."
// resolved as text.
QString music_folder_form(const QString& path);

}  // namespace velmora::ui::song_maker

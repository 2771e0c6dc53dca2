#pragma once
// Moving problem files out of the library: what to move, where each file goes and the texts
// the host reads on the way. Plain values in, plain values out; only the existence and size of
// files are read from disk. The run itself (the dialogs, the loop and the mover) is in
// health_move_run.cpp; the move log in move_log.h.

#include "velmora/ui/library_tools/health_groups.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::ui::library_tools {

// The library folders of the setting `library_folders`: each non-empty entry made absolute,
// cleaned, and stripped of trailing separators; in the setting's order.
QStringList library_folder_list(const QStringList& setting);

// The form in which paths are compared: the cleaned absolute path (case-sensitive here).
QString comparison_form(const QString& path);

// True when `folder` is a library folder or lies below one: by the cleaned paths, and by the
// paths with every link resolved (so a link that leads into the library counts as inside).
bool inside_library(const QString& folder, const QStringList& roots);

// The copies to move of the "dupes" group: per song (same normalised artist and title and the
// same size on disk now) every copy but the one with the shortest path, or the selected copies
// (all selected: all but that one). A copy whose size can't be read is left out.
QStringList dupes_candidates(const QList<HealthRecord>& items, const QStringList& selected);

// What a run moves before partners are added, and how the confirmation names it.
struct MoveChoice {
    QStringList candidates;
    QString description;
};
MoveChoice move_choice(const HealthGroup& group, const QList<HealthRecord>& items, const QStringList& selected);

// Candidates without repeats, empty texts and paths that are not there (file or folder).
QStringList present_candidates(const QStringList& candidates);

// Every candidate followed by its CD+G partners (`_companions`), each path once, in order.
QStringList with_partners(const QStringList& candidates);

// The name `path` takes below the chosen folder: its path relative to the first library folder
// that holds it, else its own file name. Empty when no safe relative name comes out (absolute,
// or climbing out with ".."): such a file is not moved.
QString relative_name(const QString& path, const QStringList& roots);

// `dest` when nothing is there, else the first "stem (n).ext", n = 2, 3, ..., that is free.
// Dots that start the name begin no extension (".hidden" -> ".hidden (2)").
QString free_name(const QString& dest, const std::function<bool(const QString&)>& taken);
// Whether anything is at `path` (a dangling link included).
bool path_taken(const QString& path);

// ---- the mover (health_move_run.cpp) ------------------------------------------------------

// Faults a test can inject into move_file.
struct MoveFaults {
    bool fail_copy = false;    // the copy to another volume fails half-way
    bool keep_source = false;  // the source can't be removed after the copy
};

// Moves the file `src` to `dest`, never replacing anything at `dest`. Same volume: one rename.
// Another volume: a copy into "<dest>.velmora-part" with the source's times and mode, renamed
// into place, then the source removed. Throws OSError on any failure, and then `src` is where
// it was and neither `dest` nor a part file is left by this call. Any thread.
void move_file(const QString& src, const QString& dest, const MoveFaults& faults = {});

// ---- texts ------------------------------------------------------------------------------

inline const QString MOVE_TITLE = QStringLiteral("Move to a folder");
inline const QString MOVE_CAPTION = QStringLiteral("Choose a folder OUTSIDE your karaoke library for these files");
inline const QString NOTHING_TO_MOVE = QStringLiteral("Nothing to move - those files aren't there anymore.");
inline const QString INSIDE_LIBRARY =
    QStringLiteral("That folder is inside your karaoke library, so the program would still see the files. "
                   "Pick (or make) a folder outside it, like one next to your karaoke folder.");
inline const QString LOG_FAILED =
    QStringLiteral("The list of moved files couldn't be saved there, so this can't be undone automatically.");

// The question before a run of `count` files into `folder`; `script` is the undo script's name.
QString confirm_text(const QString& description, qsizetype count, const QString& folder, const QString& script);
// The report after a run.
QString report_text(qsizetype moved, const QString& folder, qsizetype failed, bool log_failed);

}  // namespace velmora::ui::library_tools

#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Singer and queue actions, queueing, dropped files, song book (host_logic_queueing.cpp).

#include "velmora/base/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::ui::host_logic {

// One song of a queueing that already waits in a queue, as the doubles question describes it:
// its title and path, the other singers who have it queued (in the order given) and whether
// it already stands in this singer's own queue.
struct DoubleFacts {
    QString title;
    QString path;
    QStringList others;
    bool own = false;
};
enum class AnswerRole { Accept, Action, Reject };
struct AnswerButton {
    QString text;
    AnswerRole role = AnswerRole::Accept;
};
// The "Already in a queue" box: title, text, informative lines, buttons in order ("Add
// anyway", maybe "Add only the N new one(s)", "Don't add" or "Cancel") and the default one.
struct DoublesQuestion {
    QString title;
    QString text;
    QString informative;
    QList<AnswerButton> buttons;
    int default_button = 0;      // index into buttons; never "Add anyway"
    int only_new_button = -1;    // index of "Add only the N new one(s)", -1 when not offered
};
// How a song is named in the question: its title, else the last part of its path, else
// "This song".
QString doubles_song_name(const QString& title, const QString& path);
// "A", "A and B", "A, B and C", "A, B, C and 2 more".
QString doubles_who(const QStringList& names);
// The question for `songs` songs of which `doubles` already wait somewhere; `own_name` is the
// singer's saved name ("This singer" when empty).
DoublesQuestion doubles_question(qsizetype songs, const QList<DoubleFacts>& doubles, const QString& own_name);
// "'Title' is already queued for A, B" (queueing that asks nothing).
QString already_queued_note(const QString& title, const QStringList& names);
// "'Title' was already sung tonight by A, B".
QString sung_tonight_note(const QString& title, const QStringList& names);
// "Added 2 song(s) to Ann's queue", with " (their saved key/tempo was applied)" when a saved
// key and tempo was used, and "⚠ <notes joined by '; '>  —  " in front when there are notes.
QString queued_status(qsizetype added, const QString& singer_name, bool pref_applied, const QStringList& notes);
// The status line when the host declined the doubles question.
QString nothing_added_status();

// The question before removing a singer who still has `count` songs queued.
QString remove_question(const QString& name, qint64 count);

// A queued song's key and tempo after a step: the key (none counts as 0) plus `key_step`,
// held within -limit..+limit; the tempo (none or 0 counts as 100) plus `tempo_step`, held
// within 50..150.
struct KeyTempoStep {
    int key = 0;
    int tempo = 100;
    bool operator==(const KeyTempoStep&) const = default;
};
KeyTempoStep step_item(std::optional<qint64> key, std::optional<qint64> tempo, int key_step, int tempo_step,
                       int limit);

// A dropped file that is not in the library, named from its file name: the artist, title and
// disc id the default pattern finds in the name without its extension (the title falls back to
// that name), with the path as given.
struct FileSong {
    QString path;
    QString artist;
    QString title;
    QString discid;
    bool operator==(const FileSong&) const = default;
};
FileSong song_from_file_name(const QString& path);
// The status line of a drop from which nothing could be taken.
QString no_karaoke_files_status();

// One line of the song book file (CSV, CR LF at the end): artist, title, disc id, category and
// the length as minutes:seconds (empty when missing, 0 or negative). Text fields go through the
// history export's field quoting with its formula guard.
QByteArray songbook_row(const QString& artist, const QString& title, const QString& discid, const QString& category,
                        std::optional<double> duration);
// The header line: Artist,Title,DiscID,Category,Length and CR LF.
QByteArray songbook_header();

}  // namespace velmora::ui::host_logic

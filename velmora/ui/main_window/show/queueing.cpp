// Queueing songs for a singer, the one door every added song goes through (QueueControl): the
// check for songs already waiting in a queue (with the host's question), notes on songs sung
// tonight, the singer's saved key and tempo, a key change left by a request's note; the question
// which singer when an action names none; and songs dropped on the rotation list, among them
// those made from files dropped on the lists, found on the "drop-files" worker.

#include "velmora/base/run_then.h"
#include "velmora/ui/main_window/show/queueing.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/base/text.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/library/song_rows.h"
#include "velmora/library/tags.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/main_window/show/host_logic_queueing.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_search.h"
#include "velmora/ui/main_window/show/host_logic_look_ahead.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/queue_doubles.h"
#include "velmora/ui/main_window/show_selection.h"
#include "velmora/ui/widgets/tooltip.h"

#include <SQLiteCpp/Statement.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <memory>
#include <utility>

// Adds songs to singers' queues and tells the host what came of it. The menu and drop handlers
// first settle which singer is meant, asking if need be, and then hand over to queue_songs, which
// looks for doubles, adds the rows and writes the status line. Dropped files go a longer way:
// read_dropped_files reads them on a worker over a connection of its own, and the files_read
// signal brings plain values back for _on_files_read to pass on. Inside queue_songs the lookups of
// waiting and already sung songs come before the first add_song, so the songs being added are not
// found as their own doubles.
VELMORA_LOGGER(lcQueueing, "velmora.ui.main_window")

namespace velmora::ui {

namespace {

db::SongRecord file_song(const host_logic::FileSong& f) {
    return db::SongRecord{f.path, f.artist, f.title, f.discid, std::nullopt};
}

// The library's row of a file, compared without letter case (a seek on the NOCASE path index).
std::optional<library::SongRow> library_row(SQLite::Database& con, const QString& path) {
    // Built by appending: GCC 12 warns falsely (-Warray-bounds) on a chain of + on std::string.
    std::string sql = "SELECT ";
    sql.append(library::SONG_ROW_COLUMNS).append(" FROM songs WHERE path=? COLLATE NOCASE LIMIT 1");
    SQLite::Statement st(con, sql);
    st.bind(1, path.toStdString());
    // No row is an ordinary result: the file is simply not in the library, and songs_from_files
    // then names the song from its file name.
    if (!st.executeStep()) return std::nullopt;
    return library::read_song_row(st);
}

// False for a folder as well, so a directory that happens to end in ".cdg" is not taken for the
// graphics half of a pair.
bool is_file(const QString& path) { return QFileInfo(path).isFile(); }

}  // namespace

DroppedSongs songs_from_files(SQLite::Database& con, const QStringList& paths) {
    DroppedSongs out;
    QSet<QString> taken;
    const QString cdg = QStringLiteral(".cdg");
    // Each path is a copy because the loop may swap it for the path of the CD+G file beside it.
    for (QString path : paths) {
        QString ext = text::file_ext(path).toLower();
        if (!detail::SONG_FILE_EXTS().contains(ext)) {
            ++out.skipped;
            continue;
        }
        // A file with a CD+G file of its name beside it is that karaoke pair.
        if (ext != cdg) {
            // Cuts the extension, dot included: "Song.mp3" has 8 characters and ".mp3" 4, which
            // leaves "Song" and the candidates "Song.cdg" and "Song.CDG". Both spellings are tried
            // for file systems that tell letter case apart.
            const QString stem = path.left(path.size() - text::file_ext(path).size());
            for (const QString& candidate : {stem + cdg, stem + QStringLiteral(".CDG")}) {
                if (is_file(candidate)) {
                    path = candidate;
                    ext = cdg;
                    break;
                }
            }
        }
        // Stands after the swap above, so it tests a CD+G file that was dropped itself as well as
        // one found beside another file.
        if (ext == cdg && !library::sibling_audio(path)) {
            ++out.skipped;
            continue;
        }
        // The duplicate test needs the final path. When "Song.mp3" and "Song.cdg" are dropped
        // together, both have become "Song.cdg" by now and give one song. The folded form serves
        // the comparison only; the record keeps the path's own letter case.
        const QString clean = QDir::toNativeSeparators(QDir::cleanPath(path));
        const QString folded = clean.toLower();
        // A repeated file is left out without raising `skipped`, which counts files of no use.
        if (taken.contains(folded)) continue;
        taken.insert(folded);

        std::optional<library::SongRow> row;
        // The try covers a single file: after a failed lookup `row` stays empty, this song takes
        // its names from the file name, and the loop goes on with the next.
        try {
            row = library_row(con, clean);
        } catch (...) {
            log::exception(lcQueueing(), QStringLiteral("library lookup for a dropped file"));
        }
        out.songs << (row ? song_record(*row) : file_song(host_logic::song_from_file_name(clean)));
    }
    return out;
}

// Looks up each song in the queues and keeps those with at least one hit, in the order of `songs`.
// The list is compared with the queues, not with itself, so a song listed twice is no double on
// that account. `index` records the position so that _ask_about_doubles can leave out exactly
// these entries.
QList<QueueDouble> QueueControl::_queue_doubles(qint64 sid, const SongList& songs) {
    QList<QueueDouble> doubles;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const QList<db::SingerRef> refs = _host.ctx.sdb.queued_with_ids(songs[i], sid);
        if (refs.isEmpty()) continue;
        QueueDouble d;
        d.song = songs[i];
        d.index = i;
        for (const db::SingerRef& r : refs) {
            if (r.id == sid)
                d.own = true;
            else
                d.others << r.name;
        }
        doubles << d;
    }
    return doubles;
}

// Returns the songs to add: the whole list, the list without the doubles, or no value when the
// host backs out. The wording and the set of buttons come from doubles_question; this method shows
// them and turns the click into a list.
std::optional<SongList> QueueControl::_ask_about_doubles(qint64 sid, const SongList& songs,
                                                         const QList<QueueDouble>& doubles) {
    QList<host_logic::DoubleFacts> facts;
    for (const QueueDouble& d : doubles) facts << host_logic::DoubleFacts{d.song.title, d.song.path, d.others, d.own};
    const host_logic::DoublesQuestion q = host_logic::doubles_question(songs.size(), facts, _host.ctx.sdb.singer_name(sid));

    // Titles and names come from tags, file names and phones: shown as plain text.
    QMessageBox box(&_host.ctx.window);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(q.title);
    box.setText(q.text);
    box.setInformativeText(q.informative);
    make_plain(box);
    // Kept in the order of q.buttons, since default_button and only_new_button are positions in
    // that list and the first button stands for adding everything.
    QList<QPushButton*> buttons;
    for (const host_logic::AnswerButton& b : q.buttons) {
        const QMessageBox::ButtonRole role = b.role == host_logic::AnswerRole::Accept ? QMessageBox::AcceptRole
                                             : b.role == host_logic::AnswerRole::Action ? QMessageBox::ActionRole
                                                                                          : QMessageBox::RejectRole;
        buttons << box.addButton(b.text, role);
    }
    box.setDefaultButton(buttons[q.default_button]);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == buttons[0]) return songs;
    // A negative only_new_button means that this answer was not offered; testing it first keeps it
    // from being used as an index.
    if (clicked && q.only_new_button >= 0 && clicked == buttons[q.only_new_button]) {
        // Leaves songs out by position, not by comparing records: with songs A, B, C and a double
        // at index 1, the result is A, C.
        QSet<qsizetype> repeated;
        for (const QueueDouble& d : doubles) repeated.insert(d.index);
        SongList fresh;
        for (qsizetype i = 0; i < songs.size(); ++i)
            if (!repeated.contains(i)) fresh << songs[i];
        return fresh;
    }
    // Any other button, or none, counts as backing out.
    return std::nullopt;
}

// Returns how many songs were added, 0 when the host backs out of the question, and no value after
// a failure, which is reported here and goes no further. With `ask` false the doubles are added
// without a question and named in the status line instead.
std::optional<int> QueueControl::queue_songs(qint64 sid, const SongList& songs, bool ask) try {
    QStringList notes;
    const QList<QueueDouble> doubles = _queue_doubles(sid, songs);
    SongList adding = songs;
    if (!doubles.isEmpty() && ask) {
        std::optional<SongList> answer = _ask_about_doubles(sid, songs, doubles);
        // Backing out returns before anything is changed: no song is added and the selected singer
        // stays.
        if (!answer) {
            _host.ctx.status(host_logic::nothing_added_status());
            return 0;
        }
        adding = std::move(*answer);
    } else if (!doubles.isEmpty()) {
        const QString own = _host.ctx.sdb.singer_name(sid);
        for (const QueueDouble& d : doubles) {
            QStringList names = d.others;
            if (d.own) names << own;
            notes << host_logic::already_queued_note(d.song.title, names);
        }
    }

    const QString since = _host.ctx.show.night_started();
    for (const db::SongRecord& rec : adding) {
        const QStringList sang = _host.ctx.sdb.sung_since(rec, since);
        if (!sang.isEmpty()) notes << host_logic::sung_tonight_note(rec.title, sang);
    }
    for (const db::SongRecord& rec : adding) {
        _host.ctx.show.add_song(sid, rec);
        // A missing length and a length of 0 both count as unknown, and the library is asked to
        // find it.
        if (!rec.duration || *rec.duration == 0) _host.ctx.library.request_duration(rec.path);
    }
    _host.selection.select(sid);

    // Comes after the adding loop because the key is written to the last row of the queue, which
    // has to be the new song by then. apply_key_to_last sets its own status line and asks for the
    // refresh, so this branch returns at once.
    if (const std::optional<int> note_key = _host.selection.take_note_key(sid, adding.size())) {
        apply_key_to_last(sid, *note_key);
        return 1;
    }

    bool pref_applied = false;
    // Only finds out whether the status line should mention saved settings. One hit is enough, and
    // no queue row is changed here.
    for (const db::SongRecord& rec : adding) {
        if (_host.ctx.sdb.get_pref(sid, rec)) {
            pref_applied = true;
            break;
        }
    }
    _host.ctx.status(host_logic::queued_status(adding.size(), _host.ctx.sdb.singer_name(sid), pref_applied, notes));
    _host.ctx.refresh_wanted();
    return int(adding.size());
} catch (...) {
    _host.ctx.report_failure("queue_songs", std::current_exception());
    return std::nullopt;
}

// Relies on the newest song standing last in the singer's queue, so it must run straight after the
// adding. An empty queue is left alone without a message.
void QueueControl::apply_key_to_last(qint64 sid, int semitones) {
    const QList<db::QueueRow> queue = _host.ctx.sdb.queue(sid);
    if (queue.isEmpty()) return;
    db::QueueItemUpdate change;
    change.key = semitones;
    _host.ctx.sdb.update_queue_item(queue.back().id, change);
    _host.ctx.status(host_logic::key_note_status(semitones, _host.ctx.sdb.singer_name(sid)));
    _host.ctx.refresh_wanted();
}

// Gives the id of the singer typed or picked, who is then also the selected one. No value comes
// back when the dialog is cancelled, the name is blank or add_singer yields no id; the selection
// then stays as it was.
std::optional<qint64> QueueControl::ask_singer() {
    // Built by hand rather than with getItem: an editable box makes its first name current, so
    // Enter would pick a saved singer the host never chose. The box opens with none current and
    // an empty line.
    QInputDialog box(&_host.ctx.window);
    box.setWindowTitle(QStringLiteral("Singer"));
    box.setLabelText(QStringLiteral("Singer name (new or existing):"));
    box.setComboBoxItems(_host.ctx.sdb.singer_names());
    box.setComboBoxEditable(true);
    if (auto* names = box.findChild<QComboBox*>()) {
        names->setCurrentIndex(-1);
        names->clearEditText();
    }
    // Empties the dialog's own value too, since textValue() below is what gets read, not the combo
    // box.
    box.setTextValue(QString());
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    const QString name = box.textValue();
    if (text::strip(name).isEmpty()) return std::nullopt;
    const std::optional<qint64> sid = _host.ctx.show.add_singer(name);
    if (sid) _host.selection.select(sid);
    return sid;
}

// Uses the selected singer and asks only when there is none; a cancelled question queues nothing.
void QueueControl::queue_for_selected(const SongList& songs) {
    const std::optional<qint64> sid = _host.selection.singer() ? _host.selection.singer() : ask_singer();
    if (sid) queue_songs(*sid, songs);
}

// Asks even when a singer is selected, unlike queue_for_selected.
void QueueControl::queue_new_singer(const SongList& songs) {
    if (const std::optional<qint64> sid = ask_singer()) queue_songs(*sid, songs);
}

void QueueControl::on_songs_dropped_on_singer(qint64 sid, const SongList& songs) try {
    // Tested before the singer is settled, so a drop without songs does not bring up the question.
    if (songs.isEmpty()) return;
    std::optional<qint64> target = sid;
    // A negative id names no singer, so the host is asked for one.
    if (sid < 0) target = ask_singer();
    if (!target) return;
    queue_songs(*target, songs);
} catch (...) {
    _host.ctx.report_failure("on_songs_dropped_on_singer", std::current_exception());
}

// The database's file name is read here, on the GUI thread, and handed to the worker by value. If
// reading it fails, the empty name leads to the same direct path as a database without a file.
void QueueControl::read_dropped_files(const QStringList& paths, FileDrop target, qint64 sid) {
    const QString file = [this] {
        try {
            return _host.ctx.sdb.file();
        } catch (...) {
            return QString();
        }
    }();
    // A database without a file (tests) is only reachable through the window's own connection.
    if (file.isEmpty()) {
        const DroppedSongs found = songs_from_files(_host.ctx.sdb, paths);
        _on_files_read(int(target), sid, found.songs, found.skipped);
        return;
    }
    // A worker that ends after the queue control (the window's) has gone emits nothing.
    threads::run_then<DroppedSongs>(
        QStringLiteral("drop-files"), this,
        [file, paths] {
            // The worker's part captures only the file name and the paths, not `this`, so it
            // shares nothing with the queue control while it runs.
            DroppedSongs found;
            try {
                const std::unique_ptr<SQLite::Database> con = db::connect(file);
                found = songs_from_files(*con, paths);
            } catch (...) {
                // Only opening the database can fail here: the drop then gives nothing.
                log::exception(lcQueueing(), QStringLiteral("dropped files"));
            }
            return found;
        },
        [this, target, sid](DroppedSongs found) { Q_EMIT files_read(int(target), sid, found.songs, found.skipped); });
}

// Both ways of reading files end here, on the GUI thread. The message appears only when nothing
// was usable: of three files with one skipped, the other two are queued without it. The target
// travels as an int through the signal and is compared as one.
void QueueControl::_on_files_read(int target, qint64 sid, const SongList& songs, int skipped) {
    if (songs.isEmpty() && skipped > 0) _host.ctx.status(host_logic::no_karaoke_files_status());
    if (target == int(FileDrop::Rotation))
        on_songs_dropped_on_singer(sid, songs);
    else
        on_songs_dropped_on_queue(songs);
}

DroppedSongs songs_from_files(const db::ShowDB& sdb, const QStringList& paths) { return songs_from_files(sdb.con(), paths); }

}  // namespace velmora::ui

/*
 * Takes the form from a press of Make it to a started job. _make first has the folders listed
 * again if the song file vanished, _make_with_file settles the output folder and the singer,
 * _reach asks the studio on a worker, and _reached starts the job or explains why not. update_pass
 * derives the labels and the button from the form and from the flags _asking and _relisting, so it
 * is called after these change. _generation and a QPointer tell a late answer that its dialog has
 * closed or gone.
 */
#include "velmora/ui/song_maker/make_dialog.h"

#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/song_maker/files.h"
#include "velmora/song_maker/folders.h"
#include "velmora/song_maker/frame.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/song_maker/studio.h"
#include "velmora/ui/rich_text.h"
#include "velmora/ui/song_maker/song_maker.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace velmora::ui::song_maker {

namespace sm = velmora::song_maker;

namespace {

VELMORA_LOGGER(lcMake, "velmora.ui.song_maker")

const QString GREY = QStringLiteral("#9aa3b2");

bool is_file(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// The path's last component and the folder that holds it, as written.
std::pair<QString, QString> split_path(const QString& path) {
    // "/music/new/song.mp3" gives "song.mp3" and "/music/new"; a path without a separator is all
    // name with an empty folder. On Windows the later of the two kinds of slash counts.
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
#endif
    if (cut < 0) return {path, QString()};
    return {path.mid(cut + 1), path.left(cut)};
}

}  // namespace

QString MakeSongDialog::_out_folder() const {
    return host.settings.get(config::setting::SongmakerFolder);
}

void MakeSongDialog::update_pass() {
    if (!file.isEmpty()) {
        const auto [name, folder] = split_path(file);
        // The label is rich text, so names go through _esc; a file name with "<" or "&" would
        // otherwise be read as markup.
        lbl_file->setText(QStringLiteral("✔ <b>") + _esc(name) + QStringLiteral("</b><br><span style='color:") + GREY +
                          QStringLiteral("'>") + _esc(folder) + QStringLiteral("</span>"));
    } else {
        QStringList names;
        for (const QString& f : sm::watch_folders(host.settings)) names << _esc(split_path(f).first);
        lbl_file->setText(QStringLiteral("Waiting for the download... (watching ") + names.join(QStringLiteral(", ")) +
                          QStringLiteral(")"));
    }
    lbl_file->setTextFormat(Qt::RichText);

    const QString out = _out_folder();
    lbl_out->setText(out.isEmpty() ? QStringLiteral("You'll pick where new songs go the first time.")
                                   : QStringLiteral("Saves to: ") + out);

    const bool ear = cb_ear->isChecked();
    // Ticking the box stands in for lyrics. The text field is then only disabled, and its text is
    // kept.
    const bool lyrics_ok = !ed_lyrics->toPlainText().trimmed().isEmpty() || ear;
    ed_lyrics->setEnabled(!ear);
    const bool has_title = !song().second.isEmpty();
    const bool ready = !file.isEmpty() && lyrics_ok && has_title;

    // _saved_file is unset on the first pass, which therefore only records the file. Later passes
    // start the autosave when the file differs from the recorded one, not on each refresh.
    if (_saved_file && *_saved_file != file) _autosave->start();
    _saved_file = file;

    // Off while the studio is being asked: a second press would ask again inside the first.
    btn_make->setEnabled(ready && !_asking && !_relisting);
    // With neither title nor file the tooltip reads "Needs: the song name, the song file".
    QStringList needs;
    if (!has_title) needs << QStringLiteral("the song name");
    if (file.isEmpty()) needs << QStringLiteral("the song file");
    if (!lyrics_ok) needs << QStringLiteral("lyrics (or tick 'No time')");
    btn_make->setToolTip(ready ? QString() : QStringLiteral("Needs: ") + needs.join(QStringLiteral(", ")));
}

void MakeSongDialog::_make() {
    const auto [artist, title] = song();
    log::info(lcMake(), QStringLiteral("song maker: Make it clicked for '%1 - %2' (file: %3)")
                            .arg(artist, title, file.isEmpty() ? QStringLiteral("none") : file));
    if (!file.isEmpty() && !is_file(file)) {
        // The file went: Make it goes on once the folders are listed again, on a worker.
        _relisting = true;
        update_pass();
        QPointer<MakeSongDialog> self(this);
        // By the time this callback runs, on_listing has let go of the vanished file and may have
        // taken a new download instead, so _make_with_file tests the file again.
        scan([self] {
            if (!self) return;
            self->_relisting = false;
            self->update_pass();
            self->_make_with_file();
        });
        return;
    }
    _make_with_file();
}

void MakeSongDialog::_make_with_file() {
    const auto [artist, title] = song();
    if (!is_file(file)) {
        plain_box(this, QMessageBox::Warning, QStringLiteral("Song file"),
                  QStringLiteral("That file isn't there anymore. If your download app turned it into another format, "
                                 "click Pick file... and choose the finished song."));
        return;
    }
    // The dialog can be destroyed while a nested box is open, so self is tested before a member is
    // touched again.
    QPointer<MakeSongDialog> self(this);
    const QString out = ensure_out_folder(*win, this);
    if (!self || out.isEmpty()) return;

    sm::SongMaker& maker = get_maker(*win);
    // Asked only when no singer is entered. Yes fills the field, which _reached reads later; No
    // goes on with it blank; Cancel stops before the studio is asked.
    if (ed_singer->text().simplified().isEmpty()) {
        const QString who = maker.requested_by(artist, title);
        if (!who.isEmpty()) {
            const int answer = plain_box(this, QMessageBox::Question, QStringLiteral("Who's it for?"),
                                         who + QStringLiteral(" asked for this song.\n\nPut it in ") + who +
                                             QStringLiteral("'s queue when it's ready?"),
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            if (!self) return;
            if (answer == QMessageBox::Cancel) return;
            if (answer == QMessageBox::Yes) ed_singer->setText(who);
        }
    }

    // The studio is asked on a worker; the job starts once it answers (nothing when the dialog
    // closed meanwhile).
    _reach([this, artist = artist, title = title, out](const Reach& reach) { _reached(reach, artist, title, out); });
}

void MakeSongDialog::_reached(const Reach& reach, const QString& artist, const QString& title, const QString& out) {
    if (!reach.refused.isEmpty()) {
        // A studio address the clients refuse (studio_url naming another computer): its reason.
        log::info(lcMake(), QStringLiteral("song maker: Studio not reachable (%1)").arg(reach.refused));
        plain_box(this, QMessageBox::Warning, QStringLiteral("Velmora Studio"), reach.refused);
        return;
    }
    if (!reach.alive) {
        log::info(lcMake(), QStringLiteral("song maker: Studio not reachable (%1)")
                                .arg(reach.cloud ? QStringLiteral("cloud") : reach.base));
        if (reach.cloud) {
            plain_box(this, QMessageBox::Warning, QStringLiteral("Velmora Studio"),
                      reach.last_error.isEmpty()
                          ? QStringLiteral("Can't reach Velmora Studio right now. Try again in a minute.")
                          : reach.last_error);
        } else {
            offer_start_studio(this);
        }
        return;
    }

    sm::SongMaker& maker = get_maker(*win);
    // Artist, title and folder are the values from the press, while the file, lyrics and singer
    // are read from the form now.
    auto job = std::make_shared<sm::Job>(artist, title, file, ed_lyrics->toPlainText().trimmed(), cb_ear->isChecked(),
                                         ed_singer->text().simplified(), out);
    maker.start(job);
    host.say(QStringLiteral("🎵 Making '") + job->label() +
                QStringLiteral("' - you'll get a notice when it's ready (Show > Song Maker)."));
    timer->stop();
    _autosave->stop();
    try {
        // A form that was never saved has no key, so the key is worked out from the song. A
        // failure is only logged, because the job has already started.
        sm::delete_draft(!_draft_key.isEmpty() ? _draft_key : sm::draft_key(artist, title));
    } catch (...) {
        log::exception(lcMake(), QStringLiteral("song maker draft cleanup failed"), std::current_exception());
    }
    // Must be set before accept(), which calls done(); done() would otherwise save the draft
    // again.
    _made = true;
    accept();
}

// Calls then at once if the studio is refused, without a worker, wait cursor or studio_answered
// signal. Otherwise then runs when the worker's answer arrives, provided the dialog is still open.
void MakeSongDialog::_reach(std::function<void(const Reach&)> then) {
    std::shared_ptr<sm::Studio> studio;
    try {
        studio = get_maker(*win).studio();
    } catch (const sm::StudioError& e) {
        Reach r;
        r.refused = e.message();
        then(r);
        return;
    }
    Reach asked;
    asked.cloud = studio->cloud();
    asked.base = studio->base;

    QPointer<MakeSongDialog> self(this);
    // done() raises the number, so an answer asked for under 4 is dropped once the dialog has
    // moved on to 5, even if the object still exists.
    const int generation = _generation;
    _asking = true;
    btn_make->setEnabled(false);
    // Override cursors form a stack, so this needs exactly one restore. _asking records that it is
    // owed: the answer, done() or the destructor pays it, whichever comes first.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The answer comes back even when the dialog has gone, so that the late one is logged.
    threads::run_then<Reach>(
        QStringLiteral("StudioAlive"), QCoreApplication::instance(),
        [studio, asked] {
            Reach out = asked;
            try {
                out.alive = studio->alive();
                // cloud() is what makes the cast valid.
                if (studio->cloud()) out.last_error = static_cast<sm::CloudStudio&>(*studio).last_error;
            } catch (...) {
                // Not an answer the clients know (a page that is not the studio's, say): unreachable.
                log::exception(lcMake(), QStringLiteral("studio reachability test failed"), std::current_exception());
            }
            return out;
        },
        [self, generation, then = std::move(then)](Reach reach) {
            if (!self || self->_generation != generation) {
                log::info(lcMake(), QStringLiteral("song maker: the studio answered after the dialog closed"));
                return;
            }
            // Cleared before update_pass, which would otherwise keep the button off; the cursor is
            // restored before then() can open a message box.
            self->_asking = false;
            QApplication::restoreOverrideCursor();
            self->update_pass();
            try {
                then(reach);
            } catch (...) {
                // then() may have ended the dialog, so self is tested again. The signal goes out
                // on failure too, before the exception travels on.
                if (self) Q_EMIT self->studio_answered();
                throw;
            }
            if (self) Q_EMIT self->studio_answered();
        });
}

// Covers a dialog destroyed while asking without passing through done().
MakeSongDialog::~MakeSongDialog() {
    if (_asking) QApplication::restoreOverrideCursor();
}

void MakeSongDialog::done(int r) {
    timer->stop();
    _autosave->stop();
    // A dialog closed without starting a job keeps its form as a draft.
    if (!_made) save_draft();
    ++_generation;
    if (_asking) {
        _asking = false;
        QApplication::restoreOverrideCursor();
    }
    QDialog::done(r);
}

void MakeSongDialog::show_credits(std::optional<double> n) {
    const QString link = QStringLiteral("&nbsp; <a href='") + sm::BUY_CREDITS_URL + QStringLiteral("' style='color:") +
                         GREY + QStringLiteral("'>Buy more</a>");
    if (!n) {
        lbl_credits->setText(QStringLiteral("<span style='color:") + GREY +
                             QStringLiteral("'>🎟 Couldn't check your song credits right now</span>") + link);
    } else {
        // Exactly 2 credits already gets the second colour, while 2.5 still gets the first.
        const QString colour = *n > 2 ? QStringLiteral("#f0b429") : QStringLiteral("#ff7a6b");
        lbl_credits->setText(QStringLiteral("<span style='color:") + colour + QStringLiteral(";font-weight:600'>🎟 ") +
                             QString::number(*n, 'g', 6) + QStringLiteral(" song credit") +
                             (*n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" left</span>") + link);
    }
    lbl_credits->show();
}

}  // namespace velmora::ui::song_maker

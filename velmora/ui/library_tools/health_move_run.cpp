// Moving problem files out of the library: the mover, and the window's "Move to a folder..."
// run with its dialogs, its progress, the move log and the undo script.

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/library/manager.h"
#include "velmora/platform/files/undo_script.h"
#include "velmora/ui/library_tools/health_dialog.h"
#include "velmora/ui/library_tools/health_move.h"
#include "velmora/ui/library_tools/move_log.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/ui/guard.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>
#include <QTableWidget>
#include <QTimer>

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace velmora::ui::library_tools {

VELMORA_LOGGER(lcMove, "velmora.ui.library_tools")

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, int err) {
    throw OSError(QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(err))));
}

#ifndef _WIN32
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

// rename() that fails with EEXIST instead of replacing; -1 with errno set on failure.
int rename_noreplace(const QByteArray& from, const QByteArray& to) {
    // The kernel does the existence test and the rename in one step, so a file that appears at
    // `to` after free_name chose the name is not overwritten. A file system without support for
    // the flag answers EINVAL, which move_file reports as a failure.
    return int(::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE));
}

// Copies `src` into a new file `part` (which must not exist) with its mode and times.
void copy_into(const QByteArray& src, const QByteArray& part, const MoveFaults& faults) {
    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) fail(QStringLiteral("open"), QFile::decodeName(src), errno);
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int e = errno;
        ::close(in);
        fail(QStringLiteral("stat"), QFile::decodeName(src), e);
    }
    // O_EXCL makes an existing part file an error instead of overwriting it, and this path leaves
    // that file alone. Mode 0600 keeps the copy private to its owner until the real mode is set at
    // the end.
    const int out = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        // errno is saved first because close() may change it.
        const int e = errno;
        ::close(in);
        fail(QStringLiteral("create"), QFile::decodeName(part), e);
    }
    int err = 0;
    std::vector<char> buf(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        // The injected fault strikes after the first block was read but before it is written, so
        // copying an empty file does not trigger it.
        if (faults.fail_copy) {
            err = EIO;
            break;
        }
        // write() may accept less than it was given. If it takes 600000 of a 1048576 byte block,
        // `done` moves on and the next call offers the remaining 448576. The break on an error
        // leaves just this inner loop, hence the test of `err` after it.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            done += w;
        }
        if (err) break;
    }
    if (!err) {
        // Times are set after the last write, since writing would change the modification time
        // again. The mask 07777 drops the file type bits from st_mode. fsync comes before success
        // is reported because the caller removes the source next, and the data should be on disk
        // by then.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0 || ::fsync(out) != 0) err = errno;
    }
    ::close(in);
    // close() can still report a write error, so its result counts too, but an earlier error is
    // kept as the real cause.
    if (::close(out) != 0 && !err) err = errno;
    if (err) {
        ::unlink(part.constData());
        fail(QStringLiteral("copy to"), QFile::decodeName(part), err);
    }
}
#endif

}  // namespace

void move_file(const QString& src, const QString& dest, const MoveFaults& faults) {
#ifdef _WIN32
    // QFile::rename refuses an existing target, which keeps the promise not to replace anything.
    // It also copies by itself when a plain rename is not possible.
    if (faults.fail_copy || !QFile::rename(src, dest)) throw OSError(QStringLiteral("can't move ") + src);
#else
    const QByteArray s = QFile::encodeName(src), d = QFile::encodeName(dest);
    if (rename_noreplace(s, d) == 0) return;
    // Just "different file system" leads on to the copy. Anything else, such as a name taken
    // meanwhile (EEXIST) or missing permission, ends the move with the source untouched.
    if (errno != EXDEV) fail(QStringLiteral("rename to"), dest, errno);
    // Another volume: copy next to the destination, put it in place, then remove the source.
    const QByteArray part = d + ".velmora-part";
    copy_into(s, part, faults);
    if (rename_noreplace(part, d) != 0) {
        const int e = errno;
        ::unlink(part.constData());
        fail(QStringLiteral("rename to"), dest, e);
    }
    // If the source cannot be removed, the finished copy is taken away again, so the file does not
    // end up both in the library and outside it. With `keep_source` set, the unlink of the source
    // is not even tried.
    if (faults.keep_source || ::unlink(s.constData()) != 0) {
        const int e = faults.keep_source ? EACCES : errno;
        ::unlink(d.constData());
        fail(QStringLiteral("remove"), src, e);
    }
#endif
}

// One "Move to a folder..." run: what it moves and where, and how far it got. The files move
// one at a time on a "health-move" thread; the window carries on between them.
struct HealthDialog::MoveRun {
    explicit MoveRun(const QString& f) : folder(f), log(f) {}
    int row = 0;
    QString folder;
    // The slash matters for the prefix test on destinations: without it, "/out2/a" would pass as
    // being inside "/out".
    QString inside;  // the folder with a trailing "/"
    QStringList roots;
    QStringList moves;
    QPointer<QProgressDialog> progress;
    MoveLog log;
    // Once set, no more log entries are tried, no undo script is written, and the report says that
    // the run can't be undone automatically.
    bool log_failed = false;
    QList<MovedPair> moved;
    qsizetype failed = 0;
    qsizetype next = 0;  // the index in `moves` of the next file
};

// Asks all questions up front, then hands a MoveRun to _move_next. From there control circles:
// _move_next starts one file on a thread, _moved_one records the outcome and schedules _move_next
// again, until the list is done or Stop is pressed and _move_end cleans up. The lists and results
// are touched on the window's side; the thread gets just two paths.
void HealthDialog::move_out() {
    // A run in the middle of a check would hand its own result to the check's `_done`.
    if (_running || _moving) return;
    const int row = groups->currentRow();
    if (row < 0 || row >= HEALTH_GROUPS().size()) return;
    const HealthGroup group = HEALTH_GROUPS()[row];
    if (!MOVABLE_GROUPS().contains(group.key)) return;

    QStringList selected;
    QList<int> rows;
    for (const QModelIndex& ix : table->selectionModel()->selectedRows()) rows << ix.row();
    // The selection model gives rows in no promised order; sorting makes the files move in table
    // order.
    std::sort(rows.begin(), rows.end());
    for (int r : rows)
        if (const QTableWidgetItem* it = table->item(r, 2)) selected << it->text();

    const MoveChoice choice = move_choice(group, res.records(group.key), selected);
    const QStringList candidates = present_candidates(choice.candidates);
    if (candidates.isEmpty()) {
        QMessageBox::information(this, MOVE_TITLE, NOTHING_TO_MOVE);
        return;
    }

    const QStringList roots = library_folder_list(host.settings.get(config::setting::LibraryFolders));

    QString start_at;
    if (!roots.isEmpty()) {
        // The folder dialog opens beside the library, since a folder inside it is refused below:
        // "/home/u/Karaoke" starts at "/home/u". A library at "/" is its own parent, and then no
        // start folder is given.
        const QString parent = comparison_form(QFileInfo(roots.first()).path());
        if (!parent.isEmpty() && parent != roots.first()) start_at = parent;
    }
    QString folder = QFileDialog::getExistingDirectory(this, MOVE_CAPTION, start_at,
                                                       QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty()) return;
    folder = comparison_form(folder);
    if (inside_library(folder, roots)) {
        QMessageBox::warning(this, MOVE_TITLE, INSIDE_LIBRARY);
        return;
    }

    // Partners are added before the question is asked, so the number the user confirms includes
    // them.
    const QStringList moves = with_partners(candidates);
    const qsizetype n = moves.size();
    if (!plain_question(this, MOVE_TITLE, confirm_text(choice.description, n, folder, platform::undo_script_name())))
        return;

    // The run is shared because this method returns long before the move is over; the callbacks
    // keep it alive.
    auto run = std::make_shared<MoveRun>(folder);
    run->row = row;
    run->inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    run->roots = roots;
    run->moves = moves;
    auto* progress = new QProgressDialog(QStringLiteral("Moving files..."), QStringLiteral("Stop"), 0, int(n), this);
    progress->setWindowTitle(MOVE_TITLE);
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setMinimumDuration(300);
    run->progress = progress;
    // Blocks a second run until _move_end clears it, which is why the steps of a run have to end
    // there.
    _moving = true;
    _move_next(run);
}

void HealthDialog::_move_next(const std::shared_ptr<MoveRun>& run) {
    QProgressDialog& progress = *run->progress;
    const qsizetype n = run->moves.size();
    // This loop repeats just for files that fail before a thread is started. As soon as one is
    // handed over, the method returns and _moved_one brings control back.
    while (run->next < n) {
        // Stop takes effect between files. A move under way is finished, and what has been moved
        // so far stays moved and is logged.
        if (progress.wasCanceled()) break;
        progress.setValue(int(run->next));
        // The index advances before anything can fail, so a file that can't be moved is counted
        // once and not tried again.
        const QString path = run->moves[run->next++];
        QString dest;
        try {
            const QString rel = relative_name(path, run->roots);
            if (rel.isEmpty()) throw OSError(QStringLiteral("no safe name below the chosen folder"));
            dest = QDir::cleanPath(run->inside + rel);
            if (!dest.startsWith(run->inside)) throw OSError(QStringLiteral("the destination leaves the chosen folder"));
            if (!QDir().mkpath(QFileInfo(dest).path())) throw OSError(QStringLiteral("can't make the folder of ") + dest);
            // Picked right before the move, with no other file of the run in motion. If two
            // library folders both hold "rock/a.mp3", the second one finds the first in place and
            // becomes "rock/a (2).mp3".
            dest = free_name(dest, path_taken);
        } catch (...) {
            log::exception(lcMove(), QStringLiteral("move %1").arg(path));
            ++run->failed;
            continue;
        }
        threads::run_then<std::exception_ptr>(
            QStringLiteral("health-move"), this,
            [path, dest] {
                try {
                    move_file(path, dest);
                } catch (...) {
                    // An exception must not leave the thread's function, so it travels back as a
                    // value; a null pointer means the file was moved.
                    return std::current_exception();
                }
                return std::exception_ptr();
            },
            [this, run, path, dest](std::exception_ptr error) { _moved_one(run, path, dest, error); });
        return;
    }
    _move_end(run);
}

void HealthDialog::_moved_one(const std::shared_ptr<MoveRun>& run, const QString& path, const QString& dest,
                              std::exception_ptr error) {
    if (error) {
        log::exception(lcMove(), QStringLiteral("move %1").arg(path), error);
        ++run->failed;
    } else {
        // Recorded before the log is tried: the file has moved even if logging fails, and
        // _move_end must still drop it from the results.
        run->moved.append({path, dest});
        if (!run->log_failed) {
            try {
                run->log.add(path, dest);
            } catch (...) {
                log::exception(lcMove(), QStringLiteral("move log"));
                run->log_failed = true;
            }
        }
    }
    // The next file starts on a later turn of the event loop, so a Stop pressed meanwhile is seen.
    window_guard().later(0, this, "_move_next", [this, run] { _move_next(run); });
}

void HealthDialog::_move_end(const std::shared_ptr<MoveRun>& run) {
    const QString& folder = run->folder;
    const QList<MovedPair>& moved = run->moved;
    bool& log_failed = run->log_failed;
    const qsizetype failed = run->failed;
    const int row = run->row;
    run->progress->setValue(int(run->moves.size()));
    // Deleted at once rather than later, so the application-modal progress window is gone before
    // the closing question appears.
    delete run->progress.data();
    _moving = false;

    if (!moved.isEmpty() && !log_failed) {
        try {
            // The script is built from the log as read back from the folder, not from `moved`, so
            // it depends on what was really saved. A failure here counts as a failed log.
            platform::write_undo_script(folder, read_move_log(folder));
        } catch (...) {
            log::exception(lcMove(), QStringLiteral("move log"));
            log_failed = true;
        }
    }

    QSet<QString> gone;
    for (const MovedPair& m : moved) gone.insert(m.first);
    HealthResult kept;
    for (const QString& key : res.keys()) {
        // Entries whose key starts with "_" are carried over whole. The other groups lose the
        // records of moved files, while files that failed or were not reached stay listed.
        if (key.startsWith(QLatin1Char('_'))) {
            kept.add_all(key, res.records(key));
            continue;
        }
        QList<HealthRecord> left;
        for (const HealthRecord& r : res.records(key))
            if (!gone.contains(r.path)) left << r;
        kept.add_all(key, left);
    }
    show_result(kept);
    // Selects the group again after the results were replaced, so the user stays on the list the
    // move began from.
    groups->setCurrentRow(row);

    if (plain_question(this, MOVE_TITLE, report_text(moved.size(), folder, failed, log_failed))) {
        try {
            if (host.library) host.library->rescan_all();
        } catch (...) {
            log::exception(lcMove(), QStringLiteral("rescan after move"));
        }
    }
    Q_EMIT move_finished();
}

}  // namespace velmora::ui::library_tools

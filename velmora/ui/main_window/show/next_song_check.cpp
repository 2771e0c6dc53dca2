// The check of the next song's file while the current singer sings: what the worker tests, and
// what its result changes on the host's panels.

#include "velmora/ui/main_window/show/next_song_check.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/library/relocate.h"
#include "velmora/library/silence.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/host_logic_look_ahead.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_search.h"
#include "velmora/ui/main_window/show/turn_runner.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <utility>

namespace velmora::ui {

namespace {
VELMORA_LOGGER(lcNext, "velmora.ui.main_window")
}  // namespace

NextSongCheck::NextSongCheck(Host host) : _host(std::move(host)) {
    qRegisterMetaType<NextCheckKey>();
    qRegisterMetaType<db::QueueRow>();
    _host.ctx.connect(this, &NextSongCheck::next_checked_sig, this, "next_check_done",
                      [this](const NextCheckKey& key, const db::QueueRow& row, const QString& problem,
                             const QString& found) { next_check_done(key, row, problem, found); });
}

void NextSongCheck::next_up_shown(const show::NextUp& next) {
    _next_duration = host_logic::next_duration(next.singer, next.item);
}

void NextSongCheck::check_next_song() {
    try {
        if (_next_checking) return;
        const std::optional<db::QueueRow> row = _host.ctx.show.next_up().item;
        if (!row || is_web_path(row->path)) {
            if (_next_problem) {
                _next_problem.reset();
                _host.ctx.next_up_changed();
                _host.ctx.rotation_changed();
            }
            return;
        }
        const NextCheckKey key{row->id, row->path};
        if (_next_checked == key) return;
        _next_checking = true;

        // Everything the worker needs is taken here; its answer comes back through a relay of
        // the main thread, so a check that ends after the window has gone emits nothing.
        const bool measure = _host.ctx.settings.get(config::setting::SkipSilentStart);
        const QString ffmpeg_path = _host.ctx.ffmpeg;
        // A missing file is looked for in the library on the worker, over its own connection
        // (none for a database without a file: the result then says nowhere).
        QString db_file;
        try {
            db_file = _host.ctx.sdb.file();
        } catch (...) {
            db_file.clear();
        }
        struct Checked {
            QString problem, found;
        };
        threads::run_then<Checked>(
            QStringLiteral("NextSongCheck"), this,
            [key, row = *row, measure, ffmpeg_path, db_file] {
                Checked c;
                try {
                    c.problem = host_logic::next_song_file_problem(key.path);
                    if (c.problem == QLatin1String("missing") && !db_file.isEmpty()) {
                        try {
                            const std::unique_ptr<SQLite::Database> con = db::connect(db_file);
                            c.found = library::find_moved_song(row, *con).value_or(QString());
                            // Tested here, not where the answer is taken: the GUI thread
                            // touches no song file.
                            if (!c.found.isEmpty() && !QFileInfo(c.found).isFile()) c.found.clear();
                        } catch (...) {
                            log::exception(lcNext(), QStringLiteral("next song search"));
                        }
                    }
                    if (c.problem.isEmpty() && measure) {
                        try {
                            library::background_priority();
                            library::silence::measure(ffmpeg_path, key.path);
                        } catch (...) {
                            log::exception(lcNext(), QStringLiteral("silent start check"));
                        }
                    }
                } catch (...) {
                    // Nothing else is expected to fail; the file then counts as passed.
                    log::exception(lcNext(), QStringLiteral("next song check"));
                }
                return c;
            },
            [this, key, row = *row](Checked c) { Q_EMIT next_checked_sig(key, row, c.problem, c.found); });
    } catch (...) {
        _next_checking = false;
        log::exception(lcNext(), QStringLiteral("check next song"));
    }
}

void NextSongCheck::recheck() {
    _next_checked.reset();
    if (_next_checking) {
        // The check under way may have looked before the change: one more follows it.
        _again = true;
        return;
    }
    check_next_song();
}

void NextSongCheck::next_check_done(const NextCheckKey& key, const db::QueueRow& row, const QString& problem_in,
                                     const QString& found_path) {
    _next_checking = false;
    const auto again = qScopeGuard([this] {
        if (std::exchange(_again, false)) recheck();
    });
    try {
        QString problem = problem_in;
        if (problem == QLatin1String("missing")) {
            const std::optional<QString> where =
                found_path.isEmpty() ? std::nullopt : std::optional<QString>(found_path);
            const std::optional<db::QueueRow> found = _host.turns.relocate_if_missing(row, where);
            if (!found) throw Error(QStringLiteral("the queue entry could not be looked up again"));
            if (where && !found->path.isEmpty() && found->path != row.path) {
                log::info(lcNext(), QStringLiteral("Next song found at its new place"));
                _next_checked.reset();
                _host.ctx.next_up_changed();
                return;
            }
            problem = QString::fromLatin1(host_logic::NOT_FOUND_PROBLEM);
        }
        _next_checked = key;
        const std::optional<std::pair<qint64, QString>> old = _next_problem;
        if (problem.isEmpty())
            _next_problem.reset();
        else
            _next_problem = std::pair{row.id, problem};
        if (!problem.isEmpty()) {
            const QString name = _host.ctx.sdb.singer_name(row.singer_id);
            log::warning(lcNext(), QStringLiteral("Next song check: %1's '%2' - %3")
                                       .arg(log::plain(name), log::plain(row.title), problem));
            _host.ctx.status(QStringLiteral("\u26A0 Next up: ") + name + QStringLiteral("'s song '") + row.title +
                         QStringLiteral("' - ") + problem);
        }
        if (_next_problem != old) {
            _host.ctx.next_up_changed();
            _host.ctx.rotation_changed();
        }
    } catch (...) {
        log::exception(lcNext(), QStringLiteral("next song check result"));
    }
}

}  // namespace velmora::ui

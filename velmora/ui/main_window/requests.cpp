// Sign-up sheet requests, phone requests and the Song Maker launchers.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/base/run_then.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/library_search.h"

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/requests/intake.h"
#include "velmora/requests/sheet.h"
#include "velmora/requests/tables.h"
#include "velmora/requests/sheet_fetch.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/show/manager.h"
#include "velmora/ui/phone_requests/live_settings.h"
#include "velmora/ui/main_window/host_logic_look_ahead.h"
#include "velmora/ui/requests_inbox/link_dialog.h"
#include "velmora/ui/requests_inbox/requests_dialog.h"
#include "velmora/ui/song_maker/song_maker.h"

#include <QDateTime>
#include <QLineEdit>
#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <limits>

namespace velmora::ui {

namespace {
VELMORA_LOGGER(lcRequests, "velmora.ui.main_window")

QString requests_link(const config::Settings& settings) {
    return settings.get_string("requests_url").trimmed();
}

// The rows-seen count kept in the settings, as the whole number a run carries.
int stored_rows_seen(const config::Settings& settings) {
    const qint64 v = requests::rows_seen(settings["requests_rows_seen"]);
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The file of the main database connection; empty when it cannot be read.
QString database_file_or_empty(SQLite::Database& con) {
    try {
        return database_file(con);
    } catch (...) {
        // Unreadable: the empty answer below.
    }
    return {};
}

QList<requests::SignupRow> rows_of(const QList<QStringList>& cells) {
    QList<requests::SignupRow> rows;
    for (const QStringList& c : cells) {
        const auto at = [&c](qsizetype i) { return c.value(i); };
        rows << requests::SignupRow{at(0), at(1), at(2), at(3), at(4), at(5), at(6)};
    }
    return rows;
}
}  // namespace

void MainWindow::poll_requests() {
    const QString url = requests::csv_url(requests_link(settings));
    if (url.isEmpty()) {
        const QString form = settings.get_string("songbook_form_url").trimmed();
        const QString warning = QString::fromLatin1(host_logic::FORM_NOT_CONNECTED);
        if (!form.isEmpty() && requests_state.error != warning) {
            requests_state.error = warning;
            status(QStringLiteral("\u26A0 ") + warning);
            update_requests_badge();
        }
        return;
    }
    if (!_req_fetcher) {
        _req_fetcher = new requests::Fetcher(this);
        connect(_req_fetcher, &requests::Fetcher::done, this,
                threads::guard([this](const QString& text, const QString& err, const QString& fetched) {
                    _on_requests_fetched(text, err, fetched);
                }));
    }
    _req_fetcher->start(url);
}

void MainWindow::_on_requests_fetched(const QString& text, const QString& err, const QString& url) {
    // A sheet that arrives after the link changed is not the new sheet's first read.
    if (url != requests::csv_url(requests_link(settings))) return;
    if (!err.isEmpty()) {
        const QString recorded = host_logic::recorded_error(err);
        if (requests_state.error != recorded)
            log::warning(lcRequests(), QStringLiteral("requests fetch failed: ") + log::plain(err));
        requests_state.error = recorded;
        _requests_updated();
        return;
    }
    QList<requests::SignupRow> rows;
    try {
        rows = requests::parse_sheet(text);
    } catch (...) {
        log::exception(lcRequests(), QStringLiteral("requests import failed"));
        requests_state.error =
            QStringLiteral("Couldn't read the sheet (%1)").arg(error_type_name(std::current_exception()));
        _requests_updated();
        return;
    }
    // Only a stored batch moves last_ok and clears the error (see _on_requests_prepared).
    QList<QStringList> cells;
    for (const requests::SignupRow& r : rows) cells << r.values();
    if (_start_request_matching(cells)) return;
    _requests_updated();
}
bool MainWindow::_start_request_matching(const QList<QStringList>& cells) {
    if (_req_matching) return true;
    int seen = -1;
    try {
        seen = stored_rows_seen(settings);
    } catch (...) {
        log::exception(lcRequests(), QStringLiteral("requests import failed"));
        requests_state.error = QStringLiteral("Couldn't read the sheet (%1)").arg(error_type_name(std::current_exception()));
        return false;
    }
    const QStringList names = singer_names_tonight();
    const QString file = database_file_or_empty(sdb.con());
    if (file.isEmpty()) return false;
    qRegisterMetaType<QList<requests::PreparedRequest>>();
    connect(this, &MainWindow::_req_prepared, this, &MainWindow::_on_requests_prepared, Qt::UniqueConnection);
    _req_matching = true;

    // A run that ends after the window has gone emits nothing.
    struct Result {
        QList<requests::PreparedRequest> prepared;
        int n = -1;
        QString err;
    };
    threads::run_then<Result>(
        QStringLiteral("form-requests"), this,
        [rows = rows_of(cells), seen, names, file] {
            Result result;
            try {
                const std::unique_ptr<SQLite::Database> con = db::connect(file);
                auto [prepared, n] = requests::prepare_new(*con, seen, rows, names);
                result.prepared = std::move(prepared);
                result.n = n;
            } catch (...) {
                log::exception(lcRequests(), QStringLiteral("requests import failed"));
                result.err = QStringLiteral("Couldn't read the sheet (%1)").arg(error_type_name(std::current_exception()));
            }
            return result;
        },
        [this, seen](Result r) { Q_EMIT _req_prepared(QVariant::fromValue(r.prepared), r.n, seen, r.err); });
    return true;
}

void MainWindow::_on_requests_prepared(const QVariant& prepared, int n, int seen_at_start, const QString& err) {
    _req_matching = false;
    if (!err.isEmpty()) {
        requests_state.error = err;
    } else {
        try {
            if (stored_rows_seen(settings) == seen_at_start) {
                const int added = requests::store_new(sdb.con(), prepared.value<QList<requests::PreparedRequest>>());
                settings.set("requests_rows_seen", n);
                settings.save_async();
                requests_state.last_ok = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
                requests_state.error.clear();
                if (added != 0) {
                    const QList<requests::RequestRow> waiting = requests::pending(sdb.con());
                    std::optional<std::pair<QString, QString>> newest;
                    if (!waiting.isEmpty()) newest = std::pair{waiting.back().name, waiting.back().query};
                    status(host_logic::new_requests_status(added, newest));
                }
            }
        } catch (...) {
            log::exception(lcRequests(), QStringLiteral("requests import failed"));
            requests_state.error =
                QStringLiteral("Couldn't save the requests (%1)").arg(error_type_name(std::current_exception()));
        }
    }
    _requests_updated();
}
void MainWindow::_requests_updated() {
    update_requests_badge();
    if (_req_dialog && _req_dialog->isVisible()) _req_dialog->refresh();
}

void MainWindow::update_requests_badge() {
    if (!btn_requests) return;
    qint64 waiting = 0;
    try {
        waiting = requests::pending(sdb.con()).size();
    } catch (...) {
        waiting = 0;
    }
    const bool not_connected = settings.get_string("requests_url").isEmpty() &&
                               !settings.get_string("songbook_form_url").isEmpty();
    const host_logic::BadgeLook look = host_logic::badge_look(waiting, not_connected);
    btn_requests->setText(look.text);
    btn_requests->setToolTip(look.tooltip);
    btn_requests->setStyleSheet(look.style);
}

void MainWindow::open_requests() {
    if (requests_link(settings).isEmpty() && !(live && live->enabled())) {
        if (!setup_requests()) return;
    }
    if (!_req_dialog) _req_dialog = new requests_inbox::RequestsDialog(this);
    _req_dialog->refresh();
    _req_dialog->show();
    _req_dialog->raise();
    _req_dialog->activateWindow();
}

void MainWindow::open_live_settings() { phone_requests::open_settings(this, settings, live, *this); }

void MainWindow::live_refresh_inbox() {
    if (_req_dialog && _req_dialog->isVisible()) _req_dialog->refresh();
}

void MainWindow::refresh_songmaker_menu() {
    const bool on = song_maker::available(settings);
    for (QAction* a : _songmaker_actions)
        if (a) a->setVisible(on);
}

void MainWindow::open_studio_connect() { song_maker::open_connect(this); }

void MainWindow::_index_music() {
    try {
        song_maker::index_music_async(settings);
    } catch (...) {
        log::exception(lcRequests(), QStringLiteral("music index at startup"));
    }
}

void MainWindow::open_song_maker() { song_maker::open_make_dialog(this); }

void MainWindow::open_song_maker_jobs() { song_maker::open_jobs(this); }

bool MainWindow::setup_requests() {
    LinkDialog dlg(requests_link(settings), this);
    if (dlg.exec() != QDialog::Accepted) return false;
    const QString link = dlg.edit->text().trimmed();
    if (!link.isEmpty() && !requests::is_sheet_link(link)) {
        QMessageBox::warning(this, QStringLiteral("Google Form"), QStringLiteral("That doesn't look like a Google Sheets link."));
        return false;
    }
    if (link != settings.get_string("requests_url")) {
        settings.set("requests_url", json::from_qstring(link));
        settings.set("requests_rows_seen", -1);
        settings.save_async();
    }
    requests_state = RequestsState{};
    if (!link.isEmpty()) {
        status(QStringLiteral("Connected - checking your Google Form for requests..."));
        poll_requests();
    }
    update_requests_badge();
    return !link.isEmpty();
}
void MainWindow::apply_key_to_last(qint64 sid, int semitones) {
    const QList<db::QueueRow> queue = sdb.queue(sid);
    if (queue.isEmpty()) return;
    db::QueueItemUpdate change;
    change.key = semitones;
    sdb.update_queue_item(queue.back().id, change);
    status(host_logic::key_note_status(semitones, sdb.singer_name(sid)));
    refresh_all();
}

}  // namespace velmora::ui

// The sign-up sheet's requests: reading the sheet, matching and storing its new rows, the count
// on the Requests button, the link's setup, the Requests Inbox and how the sheet and the phone
// link stand for it (sheet_requests.h).

#include "velmora/ui/main_window/admin/sheet_requests.h"

#include "velmora/phone_requests/live_requests.h"
#include "velmora/ui/main_window/admin/phone_requests_host.h"

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/requests/intake.h"
#include "velmora/requests/sheet.h"
#include "velmora/requests/sheet_fetch.h"
#include "velmora/requests/tables.h"
#include "velmora/ui/main_window/show/host_logic_look_ahead.h"
#include "velmora/ui/main_window/show/library_search.h"
#include "velmora/ui/requests_inbox/link_dialog.h"
#include "velmora/ui/requests_inbox/requests_dialog.h"

#include <QDateTime>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace velmora::ui {

namespace {
// Turns the published sign-up sheet into stored requests. A poll downloads the sheet as CSV and
// parses it on the GUI thread, a worker matches the new rows with tonight's singers, and the GUI
// thread stores the result and moves the rows-seen count in the settings. That count also dates a
// run: a result is stored only if the count still equals the one the run started from. The last
// good read and last error are kept in _state, which the inbox's status line reads through
// request_links.
VELMORA_LOGGER(lcSheet, "velmora.ui.main_window")

QString requests_link(const config::Settings& settings) {
    return settings.get(config::setting::RequestsUrl).trimmed();
}

// The rows-seen count kept in the settings, as the whole number a run carries.
int stored_rows_seen(const config::Settings& settings) {
    // Clamped because a plain cast of a value outside int's range would give an unrelated number:
    // with a 32-bit int, 3000000000 becomes 2147483647. The -1 that setup_requests writes passes
    // through unchanged.
    const qint64 v = settings.get(config::setting::RequestsRowsSeen);
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The show database's file; empty when it cannot be read.
QString database_file_or_empty(const db::ShowDB& sdb) {
    try {
        return sdb.file();
    } catch (...) {
        // Unreadable: the empty answer below.
    }
    return {};
}

QList<requests::SignupRow> rows_of(const QList<QStringList>& cells) {
    QList<requests::SignupRow> rows;
    for (const QStringList& c : cells) {
        // QStringList::value gives an empty string past the end, so a short row is filled out
        // instead of read out of bounds: with three cells, fields 0 to 2 are set and 3 to 6 stay
        // empty.
        const auto at = [&c](qsizetype i) { return c.value(i); };
        rows << requests::SignupRow{at(0), at(1), at(2), at(3), at(4), at(5), at(6)};
    }
    return rows;
}
}  // namespace

SheetRequests::SheetRequests(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {
    _host.ctx.connect(this, &SheetRequests::req_prepared, this, "on_requests_prepared",
                      &SheetRequests::on_requests_prepared);
    // Being a child of this object, the fetcher is deleted with it.
    _req_fetcher = new requests::Fetcher(this);
    _host.ctx.connect(
        _req_fetcher, &requests::Fetcher::done, this, "on_requests_fetched",
        [this](const QString& text, const QString& err, const QString& url) { on_requests_fetched(text, err, url); });
}

void SheetRequests::poll_requests() {
    const config::Settings& settings = _host.ctx.settings;
    const QString url = requests::csv_url(requests_link(settings));
    if (url.isEmpty()) {
        const QString form = settings.get(config::setting::SongbookFormUrl).trimmed();
        const QString warning = QString::fromLatin1(host_logic::FORM_NOT_CONNECTED);
        // The recorded error doubles as the "already told" mark: the next poll finds the same text
        // in _state.error and stays quiet. Once another error or a reset replaces it, the warning
        // can show again.
        if (!form.isEmpty() && _state.error != warning) {
            _state.error = warning;
            _host.ctx.status(QStringLiteral("\u26A0 ") + warning);
            update_requests_badge();
        }
        return;
    }
    _req_fetcher->start(url);
}

void SheetRequests::on_requests_fetched(const QString& text, const QString& err, const QString& url) {
    // A sheet that arrives after the link changed is not the new sheet's first read.
    if (url != requests::csv_url(requests_link(_host.ctx.settings))) return;
    if (!err.isEmpty()) {
        // The error is compared in its recorded form, so a sheet that stays unreachable is logged
        // when the failure first appears or changes, not at every poll.
        const QString recorded = host_logic::recorded_error(err);
        if (_state.error != recorded)
            log::warning(lcSheet(), QStringLiteral("requests fetch failed: ") + log::plain(err));
        _state.error = recorded;
        requests_updated();
        return;
    }
    QList<requests::SignupRow> rows;
    // Rows that can't be parsed leave the rows-seen count alone, so a later poll meets the same
    // rows as still new.
    try {
        rows = requests::parse_sheet(text);
    } catch (...) {
        log::exception(lcSheet(), QStringLiteral("requests import failed"));
        _state.error = QStringLiteral("Couldn't read the sheet (%1)").arg(error_type_name(std::current_exception()));
        requests_updated();
        return;
    }
    // Only a stored batch moves last_ok and clears the error (see on_requests_prepared).
    QList<QStringList> cells;
    for (const requests::SignupRow& r : rows) cells << r.values();
    // True means a run is under way and on_requests_prepared will refresh the button and inbox
    // when it ends. On false no answer will come, so the refresh happens here.
    if (_start_request_matching(cells)) return;
    requests_updated();
}

bool SheetRequests::_start_request_matching(const QList<QStringList>& cells) {
    // The rows of this download are dropped while a run is under way; a later poll downloads the
    // sheet again and brings them back.
    if (_req_matching) return true;
    int seen = -1;
    try {
        seen = stored_rows_seen(_host.ctx.settings);
    } catch (...) {
        log::exception(lcSheet(), QStringLiteral("requests import failed"));
        _state.error = QStringLiteral("Couldn't read the sheet (%1)").arg(error_type_name(std::current_exception()));
        return false;
    }
    // The names and the file's path are taken here, on the GUI thread, so the worker gets its own
    // copies and never touches the rotation or the ShowDB object.
    const QStringList names = _host.singer_names();
    const QString file = database_file_or_empty(_host.ctx.sdb);
    if (file.isEmpty()) return false;
    qRegisterMetaType<QList<requests::PreparedRequest>>();
    // Only on_requests_prepared clears this in the running show, so each started run has to
    // answer. That is why the worker catches everything and returns the error as text.
    _req_matching = true;

    // A run that ends after the window has gone emits nothing.
    struct Result {
        QList<requests::PreparedRequest> prepared;
        int n = -1;
        QString err;
    };
    // The capture list is evaluated before the worker starts, so rows_of runs on the GUI thread.
    // The starting count travels with the answer for the comparison in on_requests_prepared.
    threads::run_then<Result>(
        QStringLiteral("form-requests"), this,
        [rows = rows_of(cells), seen, names, file] {
            Result result;
            try {
                // The worker opens a connection of its own, as the show's connection stays with
                // the GUI thread.
                const std::unique_ptr<SQLite::Database> con = db::connect(file);
                auto [prepared, n] = requests::prepare_new(*con, seen, rows, names);
                result.prepared = std::move(prepared);
                result.n = n;
            } catch (...) {
                log::exception(lcSheet(), QStringLiteral("requests import failed"));
                result.err = QStringLiteral("Couldn't read the sheet (%1)").arg(error_type_name(std::current_exception()));
            }
            return result;
        },
        [this, seen](Result r) { Q_EMIT req_prepared(QVariant::fromValue(r.prepared), r.n, seen, r.err); });
    return true;
}

void SheetRequests::on_requests_prepared(const QVariant& prepared, int n, int seen_at_start, const QString& err) {
    // Cleared before anything that can fail, so an error below never blocks the next run.
    _req_matching = false;
    config::Settings& settings = _host.ctx.settings;
    if (!err.isEmpty()) {
        _state.error = err;
    } else {
        try {
            // If a run started at 12 and the host has since set a new link, the stored count is
            // -1, not 12: the result is dropped and the rows are left to a later read.
            if (stored_rows_seen(settings) == seen_at_start) {
                // Stored before the count moves: if storing throws, the count stays and the same
                // rows are tried again. In the other order they would be skipped for good.
                const int added = requests::store_new(_host.ctx.sdb, prepared.value<QList<requests::PreparedRequest>>());
                settings.set(config::setting::RequestsRowsSeen, n);
                settings.save_async();
                // Milliseconds to seconds, fraction kept: 1700000000500 becomes 1700000000.5. A
                // read that adds nothing still counts as a good one.
                _state.last_ok = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
                _state.error.clear();
                if (added != 0) {
                    const QList<requests::RequestRow> waiting = requests::pending(_host.ctx.sdb);
                    std::optional<std::pair<QString, QString>> newest;
                    // Stays unset when nothing is waiting, as back() on an empty list is
                    // undefined.
                    if (!waiting.isEmpty()) newest = std::pair{waiting.back().name, waiting.back().query};
                    _host.ctx.status(host_logic::new_requests_status(added, newest));
                }
            }
        } catch (...) {
            log::exception(lcSheet(), QStringLiteral("requests import failed"));
            _state.error =
                QStringLiteral("Couldn't save the requests (%1)").arg(error_type_name(std::current_exception()));
        }
    }
    requests_updated();
}

void SheetRequests::requests_updated() {
    update_requests_badge();
    refresh_inbox();
}

void SheetRequests::refresh_inbox() {
    // A hidden inbox is left as it is; open_requests refreshes it before showing it again.
    if (_req_dialog && _req_dialog->isVisible()) _req_dialog->refresh_in_steps();
}

void SheetRequests::update_requests_badge() {
    QPushButton* button = _host.ui.btn_requests;
    if (!button) return;
    qint64 waiting = 0;
    try {
        // A failed count shows as zero waiting, so the button is still redrawn.
        waiting = requests::pending(_host.ctx.sdb).size();
    } catch (...) {
        waiting = 0;
    }
    const config::Settings& settings = _host.ctx.settings;
    const bool not_connected = settings.get(config::setting::RequestsUrl).isEmpty() &&
                               !settings.get(config::setting::SongbookFormUrl).isEmpty();
    const host_logic::BadgeLook look = host_logic::badge_look(waiting, not_connected);
    button->setText(look.text);
    button->setToolTip(look.tooltip);
    button->setStyleSheet(look.style);
}

void SheetRequests::open_requests() {
    const phone_requests::LiveRequests* phone = _host.phone.client();
    // The client may be null, so it is tested before it is asked. Either source is enough to open
    // the inbox.
    if (requests_link(_host.ctx.settings).isEmpty() && !(phone && phone->enabled())) {
        if (!setup_requests()) return;
    }
    // A new inbox has just read the requests; one made before reads them again.
    if (!_req_dialog) _req_dialog = _host.make_inbox();
    else _req_dialog->refresh_in_steps();
    _req_dialog->show();
    // Brings forward an inbox that is already open behind other windows.
    _req_dialog->raise();
    _req_dialog->activateWindow();
}

bool SheetRequests::setup_requests() {
    config::Settings& settings = _host.ctx.settings;
    LinkDialog dlg(requests_link(settings), &_host.ctx.window);
    if (dlg.exec() != QDialog::Accepted) return false;
    const QString link = dlg.edit->text().trimmed();
    // An empty link is accepted and disconnects the sheet. A refused one returns before the
    // settings or _state are touched.
    if (!link.isEmpty() && !requests::is_sheet_link(link)) {
        QMessageBox::warning(&_host.ctx.window, QStringLiteral("Google Form"),
                             QStringLiteral("That doesn't look like a Google Sheets link."));
        return false;
    }
    // Confirming the same link keeps its rows-seen count, so rows already taken in don't count as
    // new again.
    if (link != settings.get(config::setting::RequestsUrl)) {
        settings.set(config::setting::RequestsUrl, link);
        settings.set(config::setting::RequestsRowsSeen, -1);
        settings.save_async();
    }
    // Reset before the poll, so an error the poll records isn't wiped, and the old sheet's last
    // read and error don't stand for the new one.
    _state = RequestsState{};
    if (!link.isEmpty()) {
        _host.ctx.status(QStringLiteral("Connected - checking your Google Form for requests..."));
        poll_requests();
    }
    update_requests_badge();
    return !link.isEmpty();
}

requests_inbox::RequestLinks SheetRequests::request_links() const {
    requests_inbox::RequestLinks links;
    links.sheet_last_ok = _state.last_ok;
    links.sheet_error = _state.error;
    const phone_requests::LiveRequests* live = _host.phone.client();
    // While phone requests are off, the phone fields keep their defaults and an old client error
    // isn't passed on.
    if (live && live->enabled()) {
        links.phone_on = true;
        links.phone_error = live->state.error;
    }
    return links;
}

}  // namespace velmora::ui

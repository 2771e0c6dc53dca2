// Sign-up sheet requests, phone requests and the Song Maker launchers.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/requests/sheet.h"
#include "velmora/requests/sheet_fetch.h"
#include "velmora/ui/requests_inbox/link_dialog.h"

#include <QDateTime>
#include <QLineEdit>
#include <QMessageBox>

namespace velmora::ui {

namespace {
VELMORA_LOGGER(lcRequests, "velmora.ui.main_window")

QString requests_link(const config::Settings& settings) {
    return json::to_qstring(settings.get("requests_url", "")).trimmed();
}
}  // namespace

void MainWindow::poll_requests() {
    const QString url = requests::csv_url(requests_link(settings));
    if (url.isEmpty()) return;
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
        requests_state.error = err;
        log::warning(lcRequests(), QStringLiteral("requests fetch failed: ") + log::plain(err));
        update_requests_badge();
        return;
    }
    QList<requests::SignupRow> rows;
    try {
        rows = requests::parse_sheet(text);
    } catch (const std::exception& e) {
        log::exception(lcRequests(), QStringLiteral("requests import failed"), std::current_exception());
        requests_state.error = QStringLiteral("Couldn't read the sheet (%1)").arg(error_type_name(e));
        update_requests_badge();
        return;
    }
    requests_state.last_ok = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    requests_state.error.clear();
    QList<QStringList> cells;
    for (const requests::SignupRow& r : rows) cells << r.values();
    _start_request_matching(cells);
    update_requests_badge();
}
bool MainWindow::_start_request_matching(const QList<QStringList>&) { return false; }
void MainWindow::_on_requests_prepared(const QVariant&, int, int, const QString&) {}
void MainWindow::_requests_updated() {}
void MainWindow::update_requests_badge() {}
void MainWindow::open_requests() {}
void MainWindow::open_live_settings() {}
void MainWindow::refresh_songmaker_menu() {}
void MainWindow::open_studio_connect() {}
void MainWindow::_index_music() {}
void MainWindow::open_song_maker() {}
void MainWindow::open_song_maker_jobs() {}
bool MainWindow::setup_requests() {
    LinkDialog dlg(requests_link(settings), this);
    if (dlg.exec() != QDialog::Accepted) return false;
    const QString link = dlg.edit->text().trimmed();
    const QString sheets = QLatin1String(requests::SHEETS_HOST) + QStringLiteral("/spreadsheets");
    if (!link.isEmpty() && !link.contains(sheets)) {
        QMessageBox::warning(this, QStringLiteral("Google Form"), QStringLiteral("That doesn't look like a Google Sheets link."));
        return false;
    }
    if (link != json::to_qstring(settings.get("requests_url", ""))) {
        settings.set("requests_url", json::from_qstring(link));
        settings.set("requests_rows_seen", -1);
        settings.save();
    }
    requests_state = RequestsState{};
    if (!link.isEmpty()) {
        status(QStringLiteral("Connected - checking your Google Form for requests..."));
        poll_requests();
    }
    update_requests_badge();
    return !link.isEmpty();
}
void MainWindow::apply_key_to_last(qint64, int) {}

}  // namespace velmora::ui

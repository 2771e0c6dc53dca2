/*
 * Shows one update offer and, on request, downloads and checks the package on a worker thread. The
 * worker never touches the dialog: it shares only a relay object, which carries progress and the
 * result back, and an atomic flag, through which the dialog asks it to stop. The outcome is left
 * in result_action and path, which the caller reads once the dialog has closed. A failed download
 * leaves the dialog open with the buttons restored, so it can be tried again.
 */
#include "velmora/ui/update/update_dialog.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/update/download.h"
#include "velmora/update/feed.h"
#include "velmora/ui/guard.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

VELMORA_LOGGER(lcUpdateDialog, "velmora.updater")

namespace velmora::ui::dialogs {

namespace {
// The relay may be released last on the worker thread: it is then deleted on its own thread.
std::shared_ptr<DownloadRelay> make_relay() {
    return std::shared_ptr<DownloadRelay>(new DownloadRelay, [](DownloadRelay* r) { r->deleteLater(); });
}
}  // namespace

UpdateDialog::UpdateDialog(const json::Json& feed_, const QString& current, QWidget* parent, bool installs)
    : QDialog(parent), feed(feed_), _relay(make_relay()) {
    setWindowTitle(QStringLiteral("Update available"));
    setMinimumWidth(520);
    setMaximumWidth(760);

    auto* lay = new QVBoxLayout(this);
    const json::Json none;
    // feed is the const member here, not the parameter, so the reference stays valid. A feed
    // without a version falls back to null, which json_text shows as empty text.
    const json::Json& version = feed.is_object() && feed.contains("version") ? feed["version"] : none;
    auto* heading = new QLabel(update_heading(json_text(version), current));
    heading->setTextFormat(Qt::RichText);
    heading->setWordWrap(false);
    lay->addWidget(heading);

    const QString notes = update_notes(feed.is_object() && feed.contains("notes") ? feed["notes"] : none);
    if (!notes.isEmpty()) {
        auto* label = new QLabel(notes);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        // Long notes scroll inside 260 pixels instead of stretching the dialog. The label follows
        // the area's width and wraps, so no sideways scroll bar is needed.
        auto* area = new QScrollArea;
        area->setWidget(label);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setMaximumHeight(260);
        area->setAccessibleName(QStringLiteral("What's new"));
        lay->addWidget(area);
    }
    auto* keep = new QLabel(QStringLiteral("Your singers, song history and settings are kept. Velmora Host closes for a "
                                           "moment while it updates, then opens again."));
    keep->setWordWrap(true);
    lay->addWidget(keep);
    where = new QLabel(update_elsewhere_text(update_download_url(feed)));
    where->setTextFormat(Qt::RichText);
    where->setWordWrap(true);
    where->setOpenExternalLinks(true);
    where->setTextInteractionFlags(Qt::TextBrowserInteraction);
    lay->addWidget(where);

    // The bar stays hidden until _install() starts a download.
    bar = new QProgressBar;
    bar->hide();
    lay->addWidget(bar);
    msg = new QLabel(QString());
    msg->setTextFormat(Qt::PlainText);
    msg->setWordWrap(true);
    lay->addWidget(msg);

    auto* row = new QHBoxLayout;
    btn_skip = new QPushButton(QStringLiteral("Skip This Version"));
    btn_later = new QPushButton(QStringLiteral("Remind Me Later"));
    btn_install = new QPushButton(QStringLiteral("Install Now"));
    // Return goes to Install Now only when this copy can install; otherwise that button is hidden
    // below and Remind Me Later takes the default.
    btn_install->setDefault(installs);
    btn_later->setDefault(!installs);
    keep->setVisible(installs);
    where->setVisible(!installs);
    btn_install->setVisible(installs);
    row->addWidget(btn_skip);
    row->addStretch();
    row->addWidget(btn_later);
    row->addWidget(btn_install);
    lay->addLayout(row);

    window_guard().connect(btn_skip, &QPushButton::clicked, this, "skip", [this] { skip(); });
    window_guard().connect(btn_later, &QPushButton::clicked, this, "_later", [this] { _later(); });
    window_guard().connect(btn_install, &QPushButton::clicked, this, "_install", [this] { _install(); });
    window_guard().connect(_relay.get(), &DownloadRelay::progress, this, "_on_progress",
                           [this](qint64 d, qint64 t) { _on_progress(d, t); });
    window_guard().connect(_relay.get(), &DownloadRelay::finished, this, "on_finished",
                           [this](const QString& p, const QString& e) { on_finished(p, e); });
}

// The worker holds its own shared pointers to the flag and the relay, so both remain valid for it
// after the dialog is gone.
UpdateDialog::~UpdateDialog() { _cancel->store(true); }

// Sets no cancel request: _install() disables this button while a download runs, so a click here
// has none to stop.
void UpdateDialog::skip() {
    result_action = QStringLiteral("skip");
    accept();
}

// Also serves the button while it reads Cancel, so cancelling a download closes the dialog and
// counts as "later".
void UpdateDialog::_later() {
    _cancel->store(true);
    result_action = QStringLiteral("later");
    reject();
}

// Leaves result_action alone. Escape therefore reports its initial value, "later", and the caller
// keeps the offer.
void UpdateDialog::reject() {
    _cancel->store(true);
    QDialog::reject();
}

void UpdateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The default button starts with the focus too: the first button focused (Skip This Version,
    // when there are no notes to focus) would take Return for itself.
    if (!event->spontaneous()) (btn_install->isVisibleTo(this) ? btn_install : btn_later)->setFocus();
}

void UpdateDialog::closeEvent(QCloseEvent* event) {
    _cancel->store(true);
    QDialog::closeEvent(event);
}

void UpdateDialog::_install() {
    // Disabled so that a second click cannot start another download beside the first. Only the
    // later button stays usable, as Cancel.
    btn_install->setEnabled(false);
    btn_skip->setEnabled(false);
    btn_later->setText(QStringLiteral("Cancel"));
    // An empty range makes the bar show busy movement until _on_progress() learns a total.
    bar->setRange(0, 0);
    bar->show();
    msg->setText(QStringLiteral("Downloading the update..."));

    // Everything the worker needs is taken here, on the GUI thread.
    const json::Json record = feed.is_object() && feed.contains(update::FEED_ENTRY) ? feed[update::FEED_ENTRY] : json::Json();
    const QString offered = feed.is_object() && feed.contains("version") ? json_text(feed["version"]) : QString();
    std::shared_ptr<DownloadRelay> relay = _relay;
    std::shared_ptr<std::atomic<bool>> cancel = _cancel;
    // The lambda captures copies and never the dialog itself, which may be destroyed while the
    // worker runs.
    threads::start_thread(QStringLiteral("update-download"), [record, offered, relay, cancel] {
        QString got, err;
        try {
            const QString file = update::download_installer(
                record, [&relay](qint64 done, qint64 total) { Q_EMIT relay->progress(done, total); },
                [&cancel] { return cancel->load(); });
            // What the package is, before anything asks for the administrator's password.
            update::check_downloaded_package(file, offered);
            // Set only after both the download and the package check have returned. If either
            // throws, got stays empty and no path is handed over.
            got = file;
        } catch (const update::DownloadCancelled&) {
            // The host stopped it: no file and no error to show.
        } catch (const std::exception& e) {
            err = QString::fromStdString(e.what());
            // An empty error would look like a cancelled download to on_finished(), so a failure
            // is given some text.
            if (err.isEmpty()) err = QStringLiteral("The download failed.");
        } catch (...) {
            err = QStringLiteral("The download failed.");
        }
        // Reached after success, cancellation and failure alike, so the dialog can leave its
        // downloading state in each case.
        Q_EMIT relay->finished(got, err);
    }).detach();
}

void UpdateDialog::_on_progress(qint64 done, qint64 total) {
    const auto p = download_progress(done, total);
    // With no known total the bar and the text stay as _install() set them.
    if (!p) return;
    bar->setRange(0, 1000);
    bar->setValue(p->bar);
    msg->setText(p->message);
}

// Tells three results apart: a file closes the dialog as "installed", an error text is logged and
// shown, and neither means cancelled. A file that arrives after a cancel request takes the last
// route, and path stays unset.
void UpdateDialog::on_finished(const QString& got, const QString& err) {
    // A download that ended after the host had already said no is not handed over.
    if (!got.isEmpty() && !_cancel->load()) {
        // path and result_action are set before accept(), because the caller reads them as soon as
        // exec() returns.
        path = got;
        result_action = QStringLiteral("installed");
        msg->setText(QStringLiteral("Download checked and ready. Installing..."));
        accept();
        return;
    }
    // The refusal stays in the log too, for whoever helps the host later.
    if (!err.isEmpty()) log::warning(lcUpdateDialog(), QStringLiteral("Update not downloaded: ") + log::plain(err));
    bar->hide();
    // After a failure the cancel flag is still false, so Install Now can start a fresh download
    // with the same flag.
    btn_install->setEnabled(true);
    btn_skip->setEnabled(true);
    btn_later->setText(QStringLiteral("Remind Me Later"));
    msg->setText(err.isEmpty() ? QStringLiteral("Download cancelled.") : err);
}

}  // namespace velmora::ui::dialogs

#include "moc_update_dialog.cpp"

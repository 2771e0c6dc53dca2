/*
 * Builds and runs the modal Phone Requests dialog and, on OK, writes the host's answers into the
 * settings. Small text builders turn plain values into label and status text, while open_settings
 * lays out the controls, waits for the dialog to end and stores the result. The songbook's address
 * is read first, because with no page there is nothing for singers to open. Nothing is written
 * while the dialog is up, so Cancel leaves the settings as they were. After OK the order counts:
 * settings first, then the client that follows them, then the status line.
 */
#include "velmora/ui/phone_requests/live_settings.h"

#include "velmora/base/json.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/songbook/hosts.h"
#include "velmora/ui/application.h"
#include "velmora/ui/widgets/number_box.h"
#include "velmora/ui/guard.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora::ui::phone_requests {

namespace {

QString without_scheme(const QString& address) {
    const qsizetype at = address.indexOf(QStringLiteral("://"));
    return at < 0 ? address : address.mid(at + 3);
}

}  // namespace

QString explanation_html(const QString& page_address) {
    return QStringLiteral("Singers open <b>") + without_scheme(page_address).toHtmlEscaped() +
           QStringLiteral("</b>, tap a song, type their name and send it. Requests show up in your "
                          "<b>Requests Inbox</b> - nothing is queued until you click.<br><br>While they wait, "
                          "their phone shows how many singers are ahead of them.");
}

// A failure wins over an earlier success: with an error text present, last_ok and push are not
// looked at. A last_ok of 0.0 stands for no successful sync yet and gives an empty line.
QString connection_html(const QString& error, double last_ok, bool push) {
    if (!error.isEmpty())
        return QStringLiteral("<span style='color:#e08a3c'>\u26A0 ") + error.toHtmlEscaped() + QStringLiteral("</span>");
    if (last_ok != 0.0)
        return QStringLiteral("\u2714 Connected") + (push ? QStringLiteral(" \u00B7 phone alerts available") : QString());
    return QString();
}

QString saved_status(bool on) {
    return QStringLiteral("\U0001F4F1 Phone requests are ") +
           (on ? QStringLiteral("ON - singers can request from your songbook page") : QStringLiteral("off"));
}

void open_settings(QWidget* parent, config::Settings& settings, velmora::phone_requests::LiveRequests* client,
                   StatusTarget& status) {
    using namespace config;
    // Trimmed before the test, so an address made of blanks counts as missing and the page link
    // below is built without stray spaces.
    const QString slug = settings.get(setting::SongbookSlug).trimmed();
    if (!settings.get(setting::SongbookEnabled) || slug.isEmpty()) {
        QMessageBox::information(parent, QStringLiteral("Phone Requests"),
                                 QStringLiteral("Phone requests happen on your Online Songbook page, so turn that on "
                                                "first:\n\nLibrary > Online Songbook (for singers' phones)..."));
        return;
    }
    const QString page = songbook::PAGE_BASE + slug;

    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Phone Requests (beta)"));
    auto* v = new QVBoxLayout(&dlg);

    auto* explain = new QLabel(&dlg);
    explain->setWordWrap(true);
    explain->setTextFormat(Qt::RichText);
    explain->setText(explanation_html(page));
    v->addWidget(explain);

    auto* take = new QCheckBox(QStringLiteral("Take requests from singers' phones tonight"), &dlg);
    take->setChecked(settings.get(setting::LiveRequests));
    v->addWidget(take);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Singers who turn on alerts get one when they're"), &dlg));
    auto* notify = new WholeBox(&dlg);
    // The sentence around the box says what it is; a screen reader gets it in one name.
    notify->setAccessibleName(QStringLiteral("Alert singers this many singers before their turn"));
    // The range goes in before the value, so the saved number is held against the setting's own
    // limits and not against those a new box starts with.
    notify->setRange(setting::LiveNotifyAt.lo, setting::LiveNotifyAt.hi);
    notify->setValue(settings.get(setting::LiveNotifyAt));
    row->addWidget(notify);
    row->addWidget(new QLabel(QStringLiteral("singers away (and again when they're up next)."), &dlg));
    row->addStretch(1);
    v->addLayout(row);

    auto* note = new QLabel(
        QStringLiteral("Alerts are always the singer's choice - they're off unless the singer turns them on."), &dlg);
    note->setObjectName(QStringLiteral("muted"));
    note->setWordWrap(true);
    v->addWidget(note);

    auto* book_only = new QCheckBox(QStringLiteral("Only songs from my songbook (hide \"Request any song\")"), &dlg);
    book_only->setChecked(settings.get(setting::LiveBookOnly));
    v->addWidget(book_only);

    auto* conn = new QLabel(&dlg);
    conn->setObjectName(QStringLiteral("connection"));
    conn->setWordWrap(true);
    conn->setTextFormat(Qt::RichText);
    // Read once as the dialog opens; the line does not follow later syncs. With no client it stays
    // blank.
    if (client) conn->setText(connection_html(client->state.error, client->state.last_ok, client->state.push));
    v->addWidget(conn);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    // ActionRole makes the button emit neither accepted nor rejected, so opening the page leaves
    // the dialog up with its unsaved choices.
    QPushButton* open_page = buttons->addButton(QStringLiteral("Open my songbook page"), QDialogButtonBox::ActionRole);
    window_guard().connect(buttons, &QDialogButtonBox::accepted, &dlg, "accept", &QDialog::accept);
    window_guard().connect(buttons, &QDialogButtonBox::rejected, &dlg, "reject", &QDialog::reject);
    window_guard().connect(open_page, &QPushButton::clicked, &dlg, "open_settings",
                           [page] { QDesktopServices::openUrl(QUrl(page)); });
    v->addWidget(buttons);

    dlg.resize(620, 300);
    // Escape, Cancel and the close box end here, before anything is written. After OK the controls
    // can still be read, since they belong to dlg, which lives until this function returns.
    if (dlg.exec() != QDialog::Accepted) return;

    const bool on = take->isChecked();
    settings.set(setting::LiveRequests, on);
    settings.set(setting::LiveNotifyAt, notify->value());
    settings.set(setting::LiveBookOnly, book_only->isChecked());
    settings.save_async();
    // Comes after the new values are set, because the client takes its state from the settings;
    // applied earlier it would follow the old choice. The client is captured as a bare pointer, so
    // it has to outlive the call.
    if (client) threads::run_guarded([client] { client->apply(); });
    status.status(saved_status(on));
}

}  // namespace velmora::ui::phone_requests

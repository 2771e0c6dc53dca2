/*
 * Builds the dialog in which a published sheet link is entered or cleared, and wires its buttons
 * through window_guard(). OK and Disconnect both end in accept(), so after an accepted run the
 * text of `edit` tells them apart: empty means disconnect. Cancel rejects and leaves whatever was
 * typed in the field, so the result has to be checked before the text is read.
 */
#include "velmora/ui/requests_inbox/link_dialog.h"

#include "velmora/requests/sheet_fetch.h"
#include "velmora/ui/guard.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui {

LinkDialog::LinkDialog(const QString& current, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Connect your Google Form"));
    // Installed on the dialog, so widgets added to it become the dialog's children and are deleted
    // with it.
    auto* lay = new QVBoxLayout(this);
    // Fixed text of ours: the only label here that shows rich text.
    auto* help = new QLabel(QStringLiteral(
        "Requests from your existing Google Form show up in the Host - your QR code doesn't change.<br><br>"
        "<b>One-time setup:</b><ol><li>In Google Forms, open <b>Responses</b> and click <b>View in Sheets</b>.</li>"
        "<li>In the sheet: <b>File &gt; Share &gt; Publish to web</b>.</li>"
        "<li>Pick the <b>Form Responses 1</b> tab, click <b>Publish</b>, and paste the link below.</li></ol>"
        "Anyone with that link can see the responses, so don't post it anywhere."));
    help->setWordWrap(true);
    help->setTextFormat(Qt::RichText);
    lay->addWidget(help);
    edit = new QLineEdit(current);  // a line edit shows its text as plain text
    edit->setAccessibleName(QStringLiteral("Published sheet link"));
    edit->setPlaceholderText(
        QStringLiteral("https://%1/spreadsheets/d/e/.../pubhtml").arg(QLatin1String(requests::SHEETS_HOST)));
    lay->addWidget(edit);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // A button with ResetRole triggers neither accepted nor rejected of the box, hence its own
    // connection below.
    btn_off = box->addButton(QStringLiteral("Disconnect"), QDialogButtonBox::ResetRole);
    lay->addWidget(box);
    window_guard().connect(box, &QDialogButtonBox::accepted, this, "accept", &QDialog::accept);
    window_guard().connect(box, &QDialogButtonBox::rejected, this, "reject", &QDialog::reject);
    window_guard().connect(btn_off, &QPushButton::clicked, this, "LinkDialog", [this] {
        // Clearing comes before accept(), so the caller already finds the empty text when the
        // dialog finishes.
        edit->clear();
        accept();
    });
    // Tall enough for the wrapped help at the text size of the application's sheet.
    ensurePolished();
    // 300 is the least height: help needing 250 still gives 300, help needing 380 gives 380.
    resize(560, std::max(300, lay->totalHeightForWidth(560)));
}

}  // namespace velmora::ui

#include "moc_link_dialog.cpp"

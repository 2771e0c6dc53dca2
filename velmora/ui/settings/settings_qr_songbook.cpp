// "Use my songbook" on the Singer Display page: the QR code points at the host's songbook page,
// named by the Songbook page's address field as it reads now, else by the saved address.

#include "velmora/songbook/songbook.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"

#include <QLineEdit>
#include <QMessageBox>

namespace velmora::ui::dialogs {

void SettingsDialog::qr_use_songbook() {
    QString name = sb_slug ? sb_slug->text().trimmed().toLower() : QString();
    if (name.isEmpty()) {
        name = config::read_in(data, config::setting::SongbookSlug).trimmed().toLower();
    }
    if (name.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("QR code"),
                                 QStringLiteral("Set up your Online Songbook first (Songbook tab: pick a web address "
                                                "and click Save & Publish Now), then click this again."));
        return;
    }
    qr_url->setText(songbook::PAGE_BASE + name);
    const QString caption = qr_caption->text().trimmed();
    if (caption.isEmpty() || caption == QString::fromUtf8(config::setting::QrCaption.fallback))
        qr_caption->setText(QStringLiteral("Scan to find your song & sign up!"));
}

}  // namespace velmora::ui::dialogs

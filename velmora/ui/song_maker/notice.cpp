/*
 * Builds the "Song ready" box and shows it without blocking the caller. The text is escaped and
 * set as rich text, the buttons depend on whether there is an offer, and the box frees itself on
 * closing.
 */
#include "velmora/ui/song_maker/notice.h"

#include "velmora/base/threads.h"
#include "velmora/ui/rich_text.h"
#include "velmora/ui/guard.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmora::ui::song_maker {

QString ready_notice_text(const QString& label, const QString& extra) {
    return QStringLiteral("🎵 <b>") + _esc(label) + QStringLiteral("</b> is ready.<br>") + _esc(extra);
}

QMessageBox* show_ready_notice(QWidget* parent, const QString& label, const QString& extra, const QString& offer,
                               std::function<void()> take_offer) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Song ready"), ready_notice_text(label, extra),
                                QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::RichText);
    // With no offer no button is added, and Qt then supplies OK by itself.
    if (!offer.isEmpty()) {
        // A name's "&" would otherwise mark a shortcut letter.
        QString name = offer;
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QPushButton* add = box->addButton(QStringLiteral("Add to ") + name + QStringLiteral("'s queue"),
                                          QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Not now"), QMessageBox::RejectRole);
        window_guard().connect(add, &QPushButton::clicked, box, "show_ready_notice",
                               [take = std::move(take_offer)](bool) {
                             // An empty callback is allowed; the button then only closes the box.
                             if (take) take();
                         });
    }
    box->setWindowModality(Qt::NonModal);
    // Closing deletes the box, so a caller that keeps the returned pointer needs a guarded one
    // such as QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

}  // namespace velmora::ui::song_maker

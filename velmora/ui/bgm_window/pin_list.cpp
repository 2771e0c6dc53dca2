/*
 * Sorts every drag by one test, dropped_folders, which the enter, move and drop handlers share so
 * that they agree on what is taken. A drag with folders from outside is accepted as a copy and
 * ends in pinned signals; the list adds no row for it itself. Any other drag goes to the base
 * list, and its drop is followed by reordered.
 */
#include "velmora/ui/bgm_window/pin_list.h"

#include "velmora/base/threads.h"
#include "velmora/ui/guard.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace velmora::ui::bgm_window {

PinList::PinList(QWidget* parent) : QListWidget(parent) {
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setToolTip(QStringLiteral("Pinned folders: click to jump there. Right-click a folder below and choose Pin, or "
                              "drag one up here. Drag pins to reorder; right-click a pin to unpin it."));
}

QStringList PinList::dropped_folders(const QDropEvent* e) const {
    QStringList out;
    const QMimeData* mime = e->mimeData();
    if (e->source() == this || !mime || !mime->hasUrls()) return out;
    for (const QUrl& url : mime->urls()) {
        // Web links and plain files are skipped one by one, so a mixed drag still yields its
        // folders.
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir()) out << path;
    }
    return out;
}

void PinList::dragEnterEvent(QDragEnterEvent* e) {
    if (dropped_folders(e).isEmpty()) {
        QListWidget::dragEnterEvent(e);
        return;
    }
    // A copy, although the list's default is a move: a source told that its data was moved may
    // remove the original.
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

void PinList::dragMoveEvent(QDragMoveEvent* e) {
    if (dropped_folders(e).isEmpty()) {
        QListWidget::dragMoveEvent(e);
        return;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

void PinList::dropEvent(QDropEvent* e) {
    const QStringList folders = dropped_folders(e);
    if (folders.isEmpty()) {
        QListWidget::dropEvent(e);
        // Read the order once the move has completed.
        window_guard().later(0, this, "reordered", [this] { Q_EMIT reordered(); });
        return;
    }
    // Empty space gives an invalid index, whose row is -1, and so means the end of the list. With
    // three pins, the first folder dropped there is sent with row 3.
    const int row = indexAt(e->position().toPoint()).row();
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // Each pin refills the list, so the count is read again for every folder.
    for (const QString& f : folders) Q_EMIT pinned(f, row >= 0 ? row : count());
}

}  // namespace velmora::ui::bgm_window

#include "moc_pin_list.cpp"

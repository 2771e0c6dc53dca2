// The rotation and queue lists: which drags they take, the signal each drop becomes, and the
// rotation's whole-row wheel. The rows themselves are drawn by the rotation and queue passes.

#include "velmora/ui/main_window/lists.h"

#include "velmora/ui/main_window/library_model.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace velmora::ui {

namespace {

// One notch of a standard wheel, in the wheel's units (eighths of a degree).
constexpr int NOTCH = 120;

bool has_songs(const QDropEvent* e) { return e->mimeData() && e->mimeData()->hasFormat(SONG_MIME); }

// Song files from outside this list: none for the list's own drags, none when the drag carries
// library songs, and folders are skipped.
QStringList outside_files(const QDropEvent* e, const QWidget* self) {
    if (e->source() == self) return {};
    return _local_files(e->mimeData());
}

// The id of the row under `pos` (viewport coordinates), or -1 when no row is there.
qint64 sid_at(const QListWidget* list, const QPointF& pos) {
    const QListWidgetItem* item = list->itemAt(pos.toPoint());
    return item ? item->data(Qt::UserRole).toLongLong() : -1;
}

// A reorder is read by its receiver once the drop handling has returned to the event loop.
template <class List>
void order_changed_later(List* list) {
    QTimer::singleShot(0, list, [list] { Q_EMIT list->order_changed(); });
}

}  // namespace

RotationList::RotationList() {
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDropIndicatorShown(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void RotationList::wheelEvent(QWheelEvent* e) {
    _wheel_accum += e->angleDelta().y();
    // Whole notches only, cut towards zero; the remainder keeps its sign for the next event.
    const int steps = _wheel_accum / NOTCH;
    if (steps != 0) {
        _wheel_accum -= steps * NOTCH;
        verticalScrollBar()->setValue(verticalScrollBar()->value() - steps);
    }
    e->accept();
}

void RotationList::dragEnterEvent(QDragEnterEvent* e) {
    if (has_songs(e) || !outside_files(e, this).isEmpty()) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else if (e->source() == this) {
        QListWidget::dragEnterEvent(e);
    } else {
        e->ignore();
    }
}

void RotationList::dragMoveEvent(QDragMoveEvent* e) {
    if (has_songs(e) || !outside_files(e, this).isEmpty()) {
        // Hovering songs over a singer shows that singer's queue; empty space changes nothing.
        if (QListWidgetItem* item = itemAt(e->position().toPoint())) setCurrentItem(item);
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        QListWidget::dragMoveEvent(e);
    }
}

void RotationList::dropEvent(QDropEvent* e) {
    if (has_songs(e)) {
        const qint64 sid = sid_at(this, e->position());
        e->acceptProposedAction();
        Q_EMIT songs_dropped(sid, songs_from_mime(e->mimeData()));
        return;
    }
    if (const QStringList paths = outside_files(e, this); !paths.isEmpty()) {
        const qint64 sid = sid_at(this, e->position());
        e->setDropAction(Qt::CopyAction);
        e->accept();
        Q_EMIT files_dropped(sid, paths);
        return;
    }
    if (e->source() == this) {
        QListWidget::dropEvent(e);
        order_changed_later(this);
        return;
    }
    e->ignore();
}

QueueList::QueueList() {
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void QueueList::dragEnterEvent(QDragEnterEvent* e) {
    if (has_songs(e)) {
        e->acceptProposedAction();
    } else if (!outside_files(e, this).isEmpty()) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else if (e->source() == this) {
        QListWidget::dragEnterEvent(e);
    } else {
        e->ignore();
    }
}

void QueueList::dragMoveEvent(QDragMoveEvent* e) {
    if (has_songs(e)) {
        e->acceptProposedAction();
    } else if (!outside_files(e, this).isEmpty()) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        QListWidget::dragMoveEvent(e);
    }
}

void QueueList::dropEvent(QDropEvent* e) {
    if (has_songs(e)) {
        e->acceptProposedAction();
        Q_EMIT songs_dropped(songs_from_mime(e->mimeData()));
        return;
    }
    if (const QStringList paths = outside_files(e, this); !paths.isEmpty()) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
        Q_EMIT files_dropped(paths);
        return;
    }
    if (e->source() == this) {
        QListWidget::dropEvent(e);
        order_changed_later(this);
        return;
    }
    e->ignore();
}

}  // namespace velmora::ui

#include "moc_lists.cpp"

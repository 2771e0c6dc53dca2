// The playlist list: drops from outside, its own drag, removal with Delete and re-selection.

#include "velmora/ui/bgm_window/playlist_list.h"

#include "velmora/ui/bgm_window/module.h"

#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <set>

namespace velmora::ui::bgm_window {

namespace {

// Runs its action when the scope ends, however it ends.
struct OnExit {
    std::function<void()> run;
    ~OnExit() { run(); }
};

}  // namespace

Playlist::Playlist(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setAcceptDrops(true);
    setAlternatingRowColors(true);
    dragging = false;
}

bool Playlist::_outside(const QDropEvent* e) const {
    const QMimeData* md = e->mimeData();
    return md && md->hasUrls() && e->source() != this;
}

void Playlist::dragEnterEvent(QDragEnterEvent* e) {
    if (_outside(e)) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return;
    }
    if (e->source() == this) dragging = true;
    // In internal-move mode the base list takes only the list's own drag.
    QListWidget::dragEnterEvent(e);
}

void Playlist::dragMoveEvent(QDragMoveEvent* e) {
    if (_outside(e)) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return;
    }
    QListWidget::dragMoveEvent(e);
}

void Playlist::dragLeaveEvent(QDragLeaveEvent* e) { QListWidget::dragLeaveEvent(e); }

void Playlist::dropEvent(QDropEvent* e) {
    if (_outside(e)) {
        QStringList paths;
        for (const QUrl& u : e->mimeData()->urls())
            if (u.isLocalFile()) paths << u.toLocalFile();
        const int row = indexAt(e->position().toPoint()).row();
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // A drop on a row goes in before it; anywhere else, at the end.
        Q_EMIT dropped(paths, row >= 0 ? row : count());
        return;
    }
    QListWidget::dropEvent(e);
    dragging = false;
    // Told once the drop has returned to the event loop, never from inside it.
    QTimer::singleShot(0, this, [this] { Q_EMIT reordered(); });
}

void Playlist::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
        remove_selected();
        e->accept();
        return;
    }
    QListWidget::keyPressEvent(e);
}

void Playlist::remove_selected() {
    std::set<int, std::greater<>> rows;
    for (const QModelIndex& i : selectedIndexes()) rows.insert(i.row());
    if (rows.empty()) return;
    for (int r : rows) delete takeItem(r);
    keep_row = std::min(*rows.rbegin(), count() - 1);
    Q_EMIT reordered();
    reselect();
}

void Playlist::reselect() {
    const int r = keep_row;
    if (r < 0 || r >= count()) return;
    setCurrentRow(r);
    item(r)->setSelected(true);
    setFocus();
}

QStringList Playlist::paths() const {
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i) out << item(i)->data(ROLE).toString();
    return out;
}

QMimeData* Playlist::mimeData(const QList<QListWidgetItem*>& items) const {
    QMimeData* md = QListWidget::mimeData(items);
    if (!md) return nullptr;
    QList<QUrl> urls;
    for (const QListWidgetItem* it : items) {
        const QString path = it->data(ROLE).toString();
        if (!path.isEmpty()) urls << QUrl::fromLocalFile(path);
    }
    md->setUrls(urls);
    return md;
}

void Playlist::startDrag(Qt::DropActions) {
    const QList<QListWidgetItem*> items = selectedItems();
    if (items.isEmpty()) return;
    QMimeData* md = mimeData(items);
    if (!md) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(md);
    // The picture of the first row, hanging from the cursor where the row was picked up.
    const QRect rect = visualItemRect(items.first());
    const QPixmap pic = viewport()->grab(rect);
    if (!pic.isNull()) {
        drag->setPixmap(pic);
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    }
    dragging = true;
    const OnExit done{[this] { dragging = false; }};
    // What the target did is not looked at: nothing leaves the list, and a move inside it has
    // already been made by dropEvent.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

}  // namespace velmora::ui::bgm_window

#include "moc_playlist_list.cpp"
